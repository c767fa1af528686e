// The skill dialog: one row per skill of the skill table, each upgraded a level at a time
// for coins. Level play and the win dialog read the stored levels.
#pragma once

#include "config/Records.h"
#include "scene/DialogLayer.h"

class ItemEnhance;

class BoxEnhance : public DialogLayer {
public:
    static constexpr const char* kLayout = "res/box_enhance.csb";

    static BoxEnhance* create();
    bool init() override;

    void exitClick(engine::Ref* sender);
    // A copy of the role record, which nothing fills.
    stRoleInfo getInfo() const { return info; }
    // The row of a skill position, or null.
    ItemEnhance* getRow(int position) const;

protected:
    friend class engine::CreateAccess;
    BoxEnhance() = default;

private:
    stRoleInfo info;
};
