// One skill row of the skill dialog: the skill's icon, name, rate and stars at its level,
// and the upgrade to the next level for coins.
#pragma once

#include <map>
#include <string>

#include "config/Records.h"
#include "engine/Node.h"

class ItemEnhance : public engine::Node {
public:
    static constexpr const char* kLayout = "res/item_enhance.csb";

    // position: the skill's position 0..4 in the skill table. Null when the row layout
    // does not load.
    static ItemEnhance* create(int position);
    using engine::Node::init;
    virtual bool init(int position);

    void updateInfo(int position);
    // Bound by the dialog to the row's "enhance" button.
    void onEnchangeClick(engine::Ref* sender, int position);

    engine::Node* getBack() const { return back; }

    // "Skill<position + 1>", the stored level of a skill.
    static std::string settingKey(int position);
    static int storedLevel(int position);
    // The skill's levels in the table (L), 0 when it has none.
    static int levelCount(int position);
    // The level position c shown and upgraded from: the stored level (the bomb range's
    // minus 1), kept within the table.
    static int levelPosition(int position);

protected:
    friend class engine::CreateAccess;
    ItemEnhance() = default;

private:
    void openShop();

    engine::Node* back = nullptr;
};
