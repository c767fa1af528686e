// The bar at the top of the chapter map: stamina with its cap, coins and diamonds, the
// shop buttons, and the stamina regeneration that runs once a second while a map is shown.
#pragma once

#include "scene/DialogLayer.h"

class BoxTop : public DialogLayer {
public:
    static BoxTop* create();
    bool init() override;

    // "UpdateTopInfo" (payload not looked at); also run at creation.
    void updateInfo(engine::Ref* object);
    // button 0 stamina, 1 coins, 2 diamonds.
    void buyClick(engine::Ref* sender, int button);
    // The regeneration tick, scheduled every 1.0 s; dt is the timer's interval.
    void update(float dt) override;

    // Seconds left to the next stamina point; taken from "vit_cd" by the first bar of the
    // process and carried from bar to bar, never stored.
    static int _time_update;
    // Forgets the countdown, so the next bar starts it from "vit_cd" again (tests).
    static void resetCountdown();

    static constexpr const char* kTickKey = "BoxTop::update";

protected:
    friend class engine::CreateAccess;
    BoxTop() = default;

private:
    void openShop(int tab);

    static bool countdownReady_;
};
