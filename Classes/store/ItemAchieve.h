// One achievement row of the task dialog: the next unclaimed level of the achievement,
// its counter toward that level's target, and the claim of the level's rewards.
#pragma once

#include <map>

#include "config/Records.h"
#include "store/TaskRow.h"

class ItemAchieve : public TaskRow {
public:
    static constexpr const char* kLayout = "res/item_achieve.csb";

    // id: the achievement's id. Null when the row layout does not load.
    static ItemAchieve* create(int id);
    using engine::Node::init;
    virtual bool init(int id);

    void updateInfo();
    void onSureClick(engine::Ref* sender, bool claim) override;

    // "Achieve_<id>Lv": the number of levels claimed.
    static std::string levelKey(int id);

protected:
    friend class engine::CreateAccess;
    ItemAchieve() = default;

private:
    void claim();
    const std::map<int, stAchieveInfo>* levels() const;
};
