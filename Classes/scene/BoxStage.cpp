// The story stage-entry dialog.
#include "scene/BoxStage.h"

#include <algorithm>
#include <map>
#include <string>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Timeline.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxAni.h"
#include "scene/BoxChange.h"
#include "scene/BoxNewbie.h"
#include "scene/MapUi.h"
#include "scene/StartItemSlots.h"
#include "store/BoxShop.h"

using engine::Node;
using engine::Vec2;

namespace {

// Prepares a story stage, takes its price and carries the player into the level. init() resets the
// shared selection, loads the stage's record and fills the view; taps on the slots then change the
// selection that selectionCost() prices. An accepted start charges and saves first, then runs a
// chain of callbacks: icon animation, closing timeline, mask, scene. The started flag and
// isClosing() keep start and exit from both taking effect, and charge_ remembers what was taken in
// case the scene cannot be made.
constexpr const char* kTag = "BoxStage";
constexpr const char* kLayout = "res/box_stage.csb";
constexpr int kSlots = 3;
constexpr int kLayoutZ = 1;
constexpr int kNiniZ = 2;  // over the layout
// Timeline ranges of the layout: the opening, and the closing before the level or the map.
constexpr int kOpenEnd = 50;
constexpr int kCloseStart = 100;
constexpr int kCloseEnd = 130;
// Above the layout and the character, but below the tutorial overlay, which is added at 5.
constexpr int kShopZ = 3;
// Story starts counted per day; the third one gives the day's tickets.
constexpr int kTicketStart = 3;
constexpr int kDailyTickets = 2;

// The goods that prices each pre-level item.
const std::map<std::string, std::string>& itemGoods() {
    static const std::map<std::string, std::string> goods = {
        {"f", "201"}, {"upball", "202"}, {"uptime", "203"}, {"flower", "204"}, {"shield", "205"}};
    return goods;
}

}  // namespace

BoxStage* BoxStage::create(int chapterId, int stage) { return engine::createAutoreleased<BoxStage>(chapterId, stage); }

// An id that is not in the table costs 0 instead of failing. "upball", for example, is looked up
// as goods "202" and costs that record's payPrice.
int BoxStage::getItemPrice(const std::string& itemId) {
    auto it = itemGoods().find(itemId);
    return it == itemGoods().end() ? 0 : Config::getGoods(it->second).payPrice;
}

// The shared helper does the sum; this dialog only supplies its own price lookup.
int BoxStage::selectionCost(int& consumeF) { return startitems::selectionCost(getItemPrice, consumeF); }

bool BoxStage::init(int chapterId, int stage) {
    if (!engine::Layer::init()) return false;
    started = false;
    observe("E_SDK_AD_CB", [this](engine::Ref* object) { isAdReady(object); });

    // Config outlives the dialog, so entries left by an earlier one are dropped before the slots
    // are shown.
    Config::_checkItem.clear();
    chapter = chapterId;
    stageId = stage;
    levelInfo = Config::getLevel(stage);
    Config::getUser()->setFzRef(0);

    if (!loadLayout(kLayout, kLayoutZ)) return false;
    bindButton("video", [this](engine::Ref* sender) { showVideoAd(sender); });

    addCharacter(mapui::child(getRoot(), "cover"), "res/ani_kivra_momo_1.csb", Vec2(420.0f, 1360.0f), 0.6f, 0);

    playOpening(kOpenEnd);

    bindButton("exit", [this](engine::Ref* sender) { onExitClick(sender); });
    bindButton("start", [this](engine::Ref* sender) { onStartClick(sender); });
    for (int slot = 0; slot < kSlots; ++slot) {
        bindButton(mapui::format("btn_%d", slot), [this, slot](engine::Ref* sender) { onItemClick(sender, slot); });
    }

    addCharacter(this, "res/ani_kivra_nini_1.csb", Vec2(500.0f, 750.0f), 0.8f, kNiniZ);

    // Must come before updateView(), which takes the number, stars, goal and item set from
    // levelInfo.
    setLevelInfo(stage);
    updateView();

    // The overlay is created last, once the buttons it points at are bound. If creation fails,
    // changeNewbie() finds a null pointer and does nothing.
    if (Config::_isNewbie) {
        newbie = BoxNewbie::create();
        if (newbie != nullptr) {
            addChild(newbie, 5);
            newbie->setVisible(true);
        }
        changeNewbie(0);
    }
    return true;
}

void BoxStage::setLevelInfo(int stage) { levelInfo = Config::getLevel(stage); }

void BoxStage::updateView() {
    User* user = Config::getUser();
    Node* back = getBack();
    // The index counts from 0 while the label counts from 1, so index 0 reads "1".
    mapui::setText(mapui::child(back, "level_num"), std::to_string(Config::getStageIndex(levelInfo.id) + 1));
    // The cap keeps the loop on star_0 to star_2; two stars switch on star_0 and star_1.
    const int stars = std::min(user->getStageStar(levelInfo.id), 3);
    for (int i = 0; i < stars; ++i) mapui::setVisible(mapui::child(back, mapui::format("star_%d", i)), true);
    mapui::setVisible(mapui::child(back, mapui::format("type_%d", levelInfo.winType)), true);

    auto set = Config::_startItemConfig.find(levelInfo.winType);
    if (set == Config::_startItemConfig.end()) {
        engine::logError(kTag, "no start items for goal category %d", levelInfo.winType);
        // An empty set leaves the slots without items, and onItemClick() then ignores taps on
        // them.
        startItems = stStartItemInfo();
    } else {
        startItems = set->second;
    }
    if (startItems.items.size() < static_cast<std::size_t>(kSlots)) {
        engine::logError(kTag, "goal category %d has %zu start items; the empty slots stay as laid out",
                         levelInfo.winType, startItems.items.size());
    }

    // Items other than "f" are charged even when owned, so their price shows.
    for (int slot = 0; slot < kSlots && slot < static_cast<int>(startItems.items.size()); ++slot) {
        const std::string& id = startItems.items[static_cast<std::size_t>(slot)].item.idStr;
        startitems::showSlot(back, slot, id, getItemPrice(id));
    }
}

void BoxStage::onItemClick(engine::Ref*, int slot) {
    // init() binds all three buttons whatever the size of the item set, so a tap can arrive for a
    // slot that has no item.
    if (slot < 0 || slot >= static_cast<int>(startItems.items.size()) || slot >= kSlots) return;
    mapui::playClick();
    startitems::toggleSlot(getBack(), slot, startItems.items[static_cast<std::size_t>(slot)].item.idStr);
    if (Config::_isNewbie) changeNewbie(1);
}

void BoxStage::onStartClick(engine::Ref*) {
    // A hidden overlay lets every touch through, so it no longer blocks the dialog even when the
    // start is refused below.
    if (Config::_isNewbie) mapui::setVisible(newbie, false);
    // The exit is already closing the dialog: a start now would be charged and never played.
    if (started || isClosing()) return;

    leaveCharacters();
    mapui::playClick();

    // A level that cannot start is refused before anything is taken.
    if (!NewGameLayer::canStart(chapter, stageId, kGameStory)) {
        engine::logError(kTag, "stage %d cannot start: nothing taken", stageId);
        return;
    }

    User* user = Config::getUser();
    int consumeF = 0;
    // Also fills consumeF, the number of owned "f" items that this start uses up.
    const int cost = selectionCost(consumeF);
    // Both limits are inclusive: 5 stamina and 300 coins pay for a selection costing 300, while 4
    // stamina is refused whatever the coins. A refusal takes nothing and leaves the dialog open
    // for another try.
    if (user->getVit() < kStartVit || user->getCoin() < cost) {
        ++refused_;
        engine::logInfo(kTag, "stage %d refused: stamina %d, coins %d for %d", stageId, user->getVit(),
                        user->getCoin(), cost);
        openShop(0);
        return;
    }

    // Set before the charge and the animations, so another tap on start or exit during them
    // returns early and nothing is taken twice.
    started = true;
    for (int i = 0; i < consumeF; ++i) user->addItemNum("f", -1);
    user->setVit(user->getVit() - kStartVit);
    user->setCoin(user->getCoin() - cost);
    // Records exactly what was taken, as startStoryLevel() hands this to the refund.
    charge_.vit = kStartVit;
    charge_.coins = cost;
    charge_.usedF = consumeF;
    // Saved before the animations, so the charge is already stored while they play.
    Config::saveUserData(true);
    engine::NotificationCenter::instance().post("UpdateTopInfo");
    countDailyStart();

    mapui::playSound("audio/Kivra2_tilixiaohao.mp3");
    Node* icon = mapui::child(getBack(), "vit_icon");
    Node* start = mapui::child(getBack(), "start");
    // The start is already paid for, so a missing icon or button skips the animation but still
    // goes on to the level.
    if (icon == nullptr || start == nullptr) {
        closeStageBoxToPlay();
        return;
    }
    icon->setVisible(true);
    // The steps run one after another: 0.5 s of moving, 0.2 s of growing, then the closing.
    icon->runAction(engine::Sequence::create(
        {engine::MoveTo::create(0.5f, start->getPosition() + Vec2(60.0f, 0.0f)), engine::ScaleTo::create(0.2f, 1.8f),
         engine::CallFunc::create([this] { closeStageBoxToPlay(); })}));
}

// Keeps the count and the ticket flag in the settings, so they outlive the dialog. The third start
// raises the count from 2 to 3 and adds two tickets; a fourth leaves the count at 3 and finds the
// flag set, so it adds none.
void BoxStage::countDailyStart() {
    engine::Settings& settings = engine::Settings::instance();
    int count = settings.getInt("PoltGameCount", 0);
    const bool ticketsGiven = settings.getBool("IsGetTodayTicket", false);
    if (count < kTicketStart) {
        count += 1;
        settings.setInt("PoltGameCount", count);
    }
    // Tested apart from the increment, so a count already at 3 with the flag unset still gives the
    // tickets.
    if (!ticketsGiven && count >= kTicketStart) {
        settings.setBool("IsGetTodayTicket", true);
        mapui::addSettingInt("WeekMatchTicket", kDailyTickets);
    }
}

// Plays the closing range and moves on from its last frame. Without a timeline no frame would ever
// call back, so it goes straight to the mask.
void BoxStage::closeStageBoxToPlay() {
    engine::Timeline* timeline = getTimeline();
    if (timeline == nullptr) {
        fadeOutToStoryLevel();
        return;
    }
    timeline->gotoFrameAndPlay(kCloseStart, kCloseEnd, false);
    timeline->setLastFrameCallFunc([this] { fadeOutToStoryLevel(); });
}

void BoxStage::fadeOutToStoryLevel() {
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { startStoryLevel(); });
}

void BoxStage::startStoryLevel() {
    engine::Scene* scene = NewGameLayer::createScene(chapter, stageId, kGameStory);
    // The stamina, coins and items are long spent by now, so a failed scene gives back charge_ and
    // returns to the map rather than leaving the player on a closed dialog.
    if (scene == nullptr) {
        startitems::refundAndReturnToMap(charge_, "stage " + std::to_string(stageId));
        return;
    }
    BoxChange::openScene(scene);
}

void BoxStage::onExitClick(engine::Ref*) {
    // A start already taken goes on to the level: its stamina and coins are spent.
    if (started || isClosing()) return;
    mapui::playClick();
    leaveCharacters();
    // forgetRole() is static and the callback captures nothing, so it does not depend on the
    // dialog still existing.
    close(kCloseStart, kCloseEnd, [] { forgetRole(); });
}

void BoxStage::forgetRole() {
    // Saved at once, so the cleared role also holds after a restart.
    Config::getUser()->setRoleID(0);
    Config::saveUserData(true);
}

void BoxStage::showVideoAd(engine::Ref*) {
    mapui::playClick();
    Config::showSDKAd(kActVideo);
}

void BoxStage::isAdReady(engine::Ref* object) { showVideoButtonFor(object); }

// ---- the dialogs it opens ------------------------------------------------------------

void BoxStage::changeNewbie(int step) {
    // Null when the tutorial was not running at init() or the overlay could not be created.
    if (newbie == nullptr) return;
    // Step 0 points at the middle item slot, step 1 at the start button.
    struct Hole {
        Vec2 centre;
        Vec2 mess;
    };
    static const Hole kHoles[] = {{Vec2(360.0f, 570.0f), Vec2(390.0f, 610.0f)},
                                  {Vec2(360.0f, 270.0f), Vec2(400.0f, 300.0f)}};
    if (step < 0 || step > 1) return;
    const Hole& hole = kHoles[step];
    if (step == 1) newbie->clear();
    // Must precede setMess(), which places the bubble from the position stored here and ignores
    // its own point. Radius 100 leaves a touchable square of side 100: for step 1 that is x 310 to
    // 410 and y 220 to 320.
    newbie->addTouchNode(hole.centre, 100.0f, hole.mess, false);
    newbie->updateView();
    newbie->setMess(Config::getNewbie(step).messStr, hole.mess);
    newbie->show(1);
}

void BoxStage::openShop(int tab) {
    // The shop is a child of this dialog, so it goes when the dialog is removed.
    if (BoxShop* shop = BoxShop::create(tab)) addChild(shop, kShopZ);
}
