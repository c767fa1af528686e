// The story stage-entry dialog.
#include "scene/BoxStage.h"

#include <algorithm>
#include <map>
#include <new>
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

constexpr const char* kTag = "BoxStage";
constexpr const char* kLayout = "res/box_stage.csb";
constexpr int kSlots = 3;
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

BoxAni* addCharacter(Node* parent, const char* file, const Vec2& at, float scale, int z) {
    BoxAni* ani = BoxAni::create(file, at);
    if (ani == nullptr || parent == nullptr) return nullptr;
    ani->setScale(scale);
    parent->addChild(ani, z);
    // Enter once, then idle in a loop.
    ani->setAniInfo(0, 50, false, [ani] { ani->setAniInfo(100, 450, true, nullptr); });
    return ani;
}

}  // namespace

BoxStage* BoxStage::create(int chapterId, int stage) {
    auto* box = new (std::nothrow) BoxStage();
    if (box != nullptr && box->init(chapterId, stage)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

BoxStage::~BoxStage() { engine::NotificationCenter::instance().removeAllObservers(this); }

int BoxStage::getItemPrice(const std::string& itemId) {
    auto it = itemGoods().find(itemId);
    return it == itemGoods().end() ? 0 : Config::getGoods(it->second).payPrice;
}

int BoxStage::selectionCost(int& consumeF) { return startitems::selectionCost(getItemPrice, consumeF); }

bool BoxStage::init(int chapterId, int stage) {
    if (!engine::Layer::init()) return false;
    started = false;
    engine::NotificationCenter::instance().addObserver(this, "E_SDK_AD_CB",
                                                       [this](engine::Ref* object) { isAdReady(object); });

    Config::_checkItem.clear();
    chapter = chapterId;
    stageId = stage;
    levelInfo = Config::getLevel(stage);
    Config::getUser()->setFzRef(0);

    layout = engine::LayoutLoader::createNode(kLayout);
    if (layout == nullptr) return false;
    addChild(layout, 1);
    back = mapui::child(layout, "back");
    mapui::bind(mapui::child(back, "video"), [this](engine::Ref* sender) { showVideoAd(sender); });

    momo = addCharacter(mapui::child(layout, "cover"), "res/ani_kivra_momo_1.csb", Vec2(420.0f, 1360.0f), 0.6f, 0);

    timeline = mapui::playOpening(layout, kLayout, 50);

    mapui::bind(mapui::child(back, "exit"), [this](engine::Ref* sender) { onExitClick(sender); });
    mapui::bind(mapui::child(back, "start"), [this](engine::Ref* sender) { onStartClick(sender); });
    for (int slot = 0; slot < kSlots; ++slot) {
        mapui::bind(mapui::child(back, mapui::format("btn_%d", slot)),
                    [this, slot](engine::Ref* sender) { onItemClick(sender, slot); });
    }

    nini = addCharacter(this, "res/ani_kivra_nini_1.csb", Vec2(500.0f, 750.0f), 0.8f, 2);

    setLevelInfo(stage);
    updateView();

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
    mapui::setText(mapui::child(back, "level_num"), std::to_string(Config::getStageIndex(levelInfo.id) + 1));
    const int stars = std::min(user->getStageStar(levelInfo.id), 3);
    for (int i = 0; i < stars; ++i) mapui::setVisible(mapui::child(back, mapui::format("star_%d", i)), true);
    mapui::setVisible(mapui::child(back, mapui::format("type_%d", levelInfo.winType)), true);

    auto set = Config::_startItemConfig.find(levelInfo.winType);
    if (set == Config::_startItemConfig.end()) {
        engine::logError(kTag, "no start items for goal category %d", levelInfo.winType);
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
    if (slot < 0 || slot >= static_cast<int>(startItems.items.size()) || slot >= kSlots) return;
    mapui::playClick();
    startitems::toggleSlot(back, slot, startItems.items[static_cast<std::size_t>(slot)].item.idStr);
    if (Config::_isNewbie) changeNewbie(1);
}

void BoxStage::onStartClick(engine::Ref*) {
    if (Config::_isNewbie) mapui::setVisible(newbie, false);
    // The exit is already closing the dialog: a start now would be charged and never played.
    if (started || closing_) return;

    leaveCharacters();
    mapui::playClick();

    // A level that cannot start is refused before anything is taken.
    if (!NewGameLayer::canStart(chapter, stageId, kGameStory)) {
        engine::logError(kTag, "stage %d cannot start: nothing taken", stageId);
        return;
    }

    User* user = Config::getUser();
    int consumeF = 0;
    const int cost = selectionCost(consumeF);
    if (user->getVit() < kStartVit || user->getCoin() < cost) {
        ++refused_;
        engine::logInfo(kTag, "stage %d refused: stamina %d, coins %d for %d", stageId, user->getVit(),
                        user->getCoin(), cost);
        openShop(0);
        return;
    }

    started = true;
    for (int i = 0; i < consumeF; ++i) user->addItemNum("f", -1);
    user->setVit(user->getVit() - kStartVit);
    user->setCoin(user->getCoin() - cost);
    charge_.vit = kStartVit;
    charge_.coins = cost;
    charge_.usedF = consumeF;
    Config::saveUserData(true);
    engine::NotificationCenter::instance().post("UpdateTopInfo");
    countDailyStart();

    mapui::playSound("audio/Kivra2_tilixiaohao.mp3");
    Node* icon = mapui::child(back, "vit_icon");
    Node* start = mapui::child(back, "start");
    if (icon == nullptr || start == nullptr) {
        closeStageBoxToPlay();
        return;
    }
    icon->setVisible(true);
    icon->runAction(engine::Sequence::create(
        {engine::MoveTo::create(0.5f, start->getPosition() + Vec2(60.0f, 0.0f)), engine::ScaleTo::create(0.2f, 1.8f),
         engine::CallFunc::create([this] { closeStageBoxToPlay(); })}));
}

void BoxStage::countDailyStart() {
    engine::Settings& settings = engine::Settings::instance();
    int count = settings.getInt("PoltGameCount", 0);
    const bool ticketsGiven = settings.getBool("IsGetTodayTicket", false);
    if (count < kTicketStart) {
        count += 1;
        settings.setInt("PoltGameCount", count);
    }
    if (!ticketsGiven && count >= kTicketStart) {
        settings.setBool("IsGetTodayTicket", true);
        mapui::addSettingInt("WeekMatchTicket", kDailyTickets);
    }
}

void BoxStage::closeStageBoxToPlay() {
    if (timeline == nullptr) {
        fadeOutToStoryLevel();
        return;
    }
    timeline->gotoFrameAndPlay(100, 130, false);
    timeline->setLastFrameCallFunc([this] { fadeOutToStoryLevel(); });
}

void BoxStage::fadeOutToStoryLevel() {
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { startStoryLevel(); });
}

void BoxStage::startStoryLevel() {
    engine::Scene* scene = NewGameLayer::createScene(chapter, stageId, kGameStory);
    if (scene == nullptr) {
        startitems::refundAndReturnToMap(charge_, "stage " + std::to_string(stageId));
        return;
    }
    BoxChange::openScene(scene);
}

void BoxStage::onExitClick(engine::Ref*) {
    // A start already taken goes on to the level: its stamina and coins are spent.
    if (started || closing_) return;
    closing_ = true;
    mapui::playClick();
    leaveCharacters();
    if (timeline == nullptr) {
        closeStageBox();
        return;
    }
    timeline->gotoFrameAndPlay(100, 130, false);
    timeline->setLastFrameCallFunc([this] { closeStageBox(); });
}

void BoxStage::closeStageBox() {
    Config::getUser()->setRoleID(0);
    Config::saveUserData(true);
    removeFromParent();
}

void BoxStage::leaveCharacters() {
    for (BoxAni* ani : {momo, nini}) {
        if (ani == nullptr) continue;
        ani->setAniInfo(500, 550, false, [ani] { ani->setVisible(false); });
    }
}

void BoxStage::showVideoAd(engine::Ref*) {
    mapui::playClick();
    Config::showSDKAd(kActVideo);
}

void BoxStage::isAdReady(engine::Ref* object) {
    auto* boxed = dynamic_cast<engine::Integer*>(object);
    if (boxed == nullptr) return;
    Node* video = mapui::optionalChild(back, "video");
    if (boxed->getValue() == kAdWatched || boxed->getValue() == kAdNotReady) mapui::setVisible(video, false);
    if (boxed->getValue() == kAdReady) mapui::setVisible(video, true);
}

// ---- parts of later steps ----------------------------------------------------------

void BoxStage::changeNewbie(int step) {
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
    newbie->addTouchNode(hole.centre, 100.0f, hole.mess, false);
    newbie->updateView();
    newbie->setMess(Config::getNewbie(step).messStr, hole.mess);
    newbie->show(1);
}

void BoxStage::openShop(int tab) {
    if (BoxShop* shop = BoxShop::create(tab)) addChild(shop, kShopZ);
}
