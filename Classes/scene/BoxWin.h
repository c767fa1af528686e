// The result dialog of a won story level (mode 0) or an ended timed match (mode 1): all
// the level's bookkeeping at creation, then the stars and the coin count-down, and the
// way back to the chapter map.
#pragma once

#include "engine/Fwd.h"
#include "scene/DialogLayer.h"

class FormStage;

class BoxWin : public DialogLayer {
public:
    static BoxWin* create(int mode);
    using engine::Layer::init;
    virtual bool init(int mode);

    // The coin count-down tick, every 0.05 s from 2.7 s after creation.
    void schedule_coin(float dt);
    void onContinueClick(engine::Ref* sender, int mode);
    void continueAfterWin();
    void onShareClick(engine::Ref* sender);
    // "E_SDK_PAY_CB": a completed social login.
    void checkFbLogin(engine::Ref* object);
    // "E_SDK_INFO_CB": a successful share.
    void shareSuc(engine::Ref* object);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);
    void showVideoAd(engine::Ref* sender);

    int getMode() const { return mode; }
    int getCoinsEarned() const { return coinsEarned; }
    float getShownCoins() const { return shownCoins; }
    int getShownVit() const { return shownVit; }
    bool isLeaving() const { return leaving_; }

    static constexpr const char* kCoinTickKey = "BoxWin::schedule_coin";

protected:
    friend class engine::CreateAccess;
    BoxWin() = default;

private:
    void observePlatformResults();
    // Jar catches and the score go on the task counters; returns the score.
    int bookCatchesAndScore();
    // Coins from the score, credited at once and shown.
    void creditCoins(int score);
    // The stars one after another, each with its particles.
    void showStars(int stars);
    void startCoinCountDown();
    void bookFirstClear(int stage, int stars);
    void bookBestStars(int stage, int stars);
    void bookTasks(int score);
    void playWinSounds();
    // The timed match's week score and best score; no coins or stamina shown.
    void bookTimedMatch(int score);
    // The timed-match entry over the map, after a timed match.
    void openTimedMatch(FormStage* map);

    int coinsEarned = 0;
    float shownCoins = 0.0f;
    int shownVit = 0;
    int mode = 0;
    bool leaving_ = false;
};
