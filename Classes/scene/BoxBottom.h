// The row of buttons at the bottom of the chapter map, with the claimable-task badge and
// the daily sign-in check.
#pragma once

#include "engine/Node.h"

class BoxBottom : public engine::Node {
public:
    // The argument is not used (the map passes 1).
    static BoxBottom* create(int unused);
    using engine::Node::init;
    virtual bool init(int unused);
    ~BoxBottom() override;

    // button 0..9.
    void btnClick(engine::Ref* sender, int button);
    // "UpdateBottomTips"; also run at creation.
    void checkTask(engine::Ref* object);
    // "first_charge": the pack was bought.
    void firstCharge(engine::Ref* object);
    // 0.5 s after creation.
    void openDailySign();

    engine::Node* getBack() const { return back; }

    // Tag of the single dialog of its kind on the bar (invitation, sign-in).
    static constexpr int kSingleDialogTag = 1003;
    // Z-order of the dialogs the bar opens.
    static constexpr int kDialogZ = 100;

protected:
    friend class engine::CreateAccess;
    BoxBottom() = default;

private:
    void openSkills();
    void openTasks();
    void openInvite();
    void openShop();
    void openSocialPages();
    void openFirstChargePack();
    void openTimedMatch();
    void openSignIn();

    engine::Node* back = nullptr;
};
