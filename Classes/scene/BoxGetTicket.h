// The ticket dialog over the timed-match entry: the three ways to a ticket with today's
// progress. Three story starts in a day give two tickets, 99 diamonds buy one, and the
// first share of a day gives one.
#pragma once

#include "scene/DialogLayer.h"

class BoxGetTicket : public DialogLayer {
public:
    static constexpr int kTicketPrice = 99;
    // Story starts counted per day, and shares that earn a ticket.
    static constexpr int kPlayGoal = 3;
    static constexpr int kShareGoal = 1;

    static BoxGetTicket* create();
    bool init() override;

    // n 0 play stages, 1 buy, 2 share.
    void onBtnClick(engine::Ref* sender, int n);
    void onExitClick(engine::Ref* sender);
    // "E_SDK_INFO_CB": a successful share (type 5).
    void shareSuc(engine::Ref* object);

    bool isLeaving() const { return leaving_; }

protected:
    friend class engine::CreateAccess;
    BoxGetTicket() = default;

private:
    // 0.52 s after "play": the map of the current chapter with the current stage's entry.
    static void openCurrentStageBox();
    void buyTicket();
    void markDone(const char* button, const char* hiddenChild);
    void openShop(int tab);

    bool leaving_ = false;
};
