// The seven-day sign-in: once a calendar day (the platform's day number) the next day of
// the streak is stamped and its rewards granted, a missed day or the day after day 7
// starting again at day 1. The claim comes 1.5 s after opening; a dialog closed before
// that claims on its destruction, without the reward list.
#pragma once

#include "scene/DialogLayer.h"

namespace engine {
class Timeline;
}

class BoxSign : public DialogLayer {
public:
    static constexpr const char* kLayout = "res/box_sign.csb";
    static constexpr int kDays = 7;

    static BoxSign* create();
    bool init() override;
    ~BoxSign() override;

    // Paints the day slots from the stored sign day.
    void updateInfo();
    // Stamps the day, grants its rewards and schedules the reward list.
    void collectSign(int day);
    // Bound to "okBtn" and "closeBtn" (no click sound).
    void exitClick(engine::Ref* sender);

    // The streak day that a claim today makes: the next one after a signed yesterday
    // (up to 7), else 1.
    static int nextSignDay(int today);

protected:
    friend class engine::CreateAccess;
    BoxSign() = default;

private:
    // 0.5 s after opening: the stamp character (hidden) and the host character.
    void createSignAnimations();
    // 1.5 s after opening.
    void autoClaimSign();
    void showSignReward();
    // Records today's claim; the streak day claimed, 0 when there is nothing to claim.
    static int recordTodaysClaim();
    // The day's rewards, as the sign-in pays them; saved with the claim that records them.
    static void grantDay(int day);

    engine::Node* signLayout = nullptr;        // under "itemBack"
    engine::Timeline* signTimeline = nullptr;  // run by the root
    engine::Node* host = nullptr;              // under "bg"
    engine::Node* stamp = nullptr;             // under "itemBack"
    int collectedDay = 0;
    bool opened = false;
    bool exiting = false;
};
