// The story stage-entry dialog: the stage's number, stars and goal, three pre-level items
// for its goal category, and the start that takes 5 stamina and the items' coins, counts
// the day's story starts and opens the level through the mask.
#pragma once

#include <string>

#include "config/Records.h"
#include "engine/Fwd.h"
#include "scene/DialogLayer.h"
#include "scene/StartItemSlots.h"

class BoxNewbie;

class BoxStage : public DialogLayer {
public:
    // Stamina one story start takes.
    static constexpr int kStartVit = 5;

    static BoxStage* create(int chapter, int stageId);
    using engine::Layer::init;
    virtual bool init(int chapter, int stageId);
    virtual stLevelInfo getLevelInfo() const { return levelInfo; }
    virtual stRoleInfo getRole() const { return role; }

    void updateView();
    void setLevelInfo(int stageId);
    // Toggles slot 0..2.
    void onItemClick(engine::Ref* sender, int slot);
    void onStartClick(engine::Ref* sender);
    void onExitClick(engine::Ref* sender);
    void showVideoAd(engine::Ref* sender);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);
    // Tutorial steps 0 (pick an item) and 1 (start) on the overlay.
    void changeNewbie(int step);

    // The coin price of a pre-level item: its goods' pay price, 0 for an id without goods.
    static int getItemPrice(const std::string& itemId);
    // The coins the current selection costs; fills `consumeF` with the owned "f" to use.
    static int selectionCost(int& consumeF);

    bool isStarted() const { return started; }
    int getChapter() const { return chapter; }
    int getStageId() const { return stageId; }
    // Times a start was refused for want of stamina or coins.
    int refusedStarts() const { return refused_; }

protected:
    friend class engine::CreateAccess;
    BoxStage() = default;

private:
    void closeStageBoxToPlay();
    void fadeOutToStoryLevel();
    void startStoryLevel();
    // The dialog closed without a start: the chosen role is dropped.
    static void forgetRole();
    void countDailyStart();
    void openShop(int tab);

    stLevelInfo levelInfo;
    stRoleInfo role;
    stStartItemInfo startItems;
    bool started = false;
    int chapter = 0;
    int stageId = 0;
    // The tutorial overlay, while the tutorial runs.
    BoxNewbie* newbie = nullptr;
    int refused_ = 0;
    // What the accepted start took, given back when the level does not open.
    startitems::StartCharge charge_;
};
