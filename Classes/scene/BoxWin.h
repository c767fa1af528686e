// The result dialog of a won story level (mode 0) or an ended timed match (mode 1): all
// the level's bookkeeping at creation, then the stars and the coin count-down, and the
// way back to the chapter map.
#pragma once

#include "engine/Fwd.h"
#include "engine/Scene.h"

class FormStage;

class BoxWin : public engine::Layer {
public:
    static BoxWin* create(int mode);
    virtual bool init(int mode);
    ~BoxWin() override;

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
    engine::Node* getBack() const { return back; }
    bool isLeaving() const { return leaving_; }

    static constexpr const char* kCoinTickKey = "BoxWin::schedule_coin";

protected:
    BoxWin() = default;

private:
    void bookFirstClear(int stage, int stars);
    void bookBestStars(int stage, int stars);
    // The timed-match entry over the map, after a timed match.
    void openTimedMatch(FormStage* map);

    engine::Node* back = nullptr;
    int coinsEarned = 0;
    float shownCoins = 0.0f;
    int shownVit = 0;
    engine::Timeline* timeline = nullptr;
    int mode = 0;
    bool leaving_ = false;
};
