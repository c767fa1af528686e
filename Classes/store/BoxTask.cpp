// The task dialog.
#include "store/BoxTask.h"

#include <algorithm>
#include <map>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"
#include "store/ItemAchieve.h"
#include "store/ListRows.h"
#include "store/ItemTask.h"

namespace {

constexpr const char* kTag = "BoxTask";
constexpr const char* kActiveTab = "gres/img/santu/shop_icon_2.png";
constexpr const char* kOtherTab = "gres/img/santu/shop_icon_1.png";
constexpr float kTabScale = 0.8f;
constexpr float kDailyWidth = 200.0f;
constexpr float kDailyRowStep = 110.0f;
constexpr float kAchieveWidth = 185.0f;
constexpr float kAchieveRowStep = 100.0f;
// Where a row stands before it slides in.
constexpr float kRowX = 520.0f;
// The map under a stage-entry dialog opened at once.
constexpr int kMapZ = 1;
constexpr int kMapTag = 100;
// The stage-entry slot of the aim guide.
constexpr int kAimGuideSlot = 1;

void setTabPicture(engine::Node* button, bool active) {
    if (auto* b = dynamic_cast<engine::Button*>(button)) b->loadTextureNormal(active ? kActiveTab : kOtherTab);
}

}  // namespace

BoxTask* BoxTask::create(int tab) { return engine::createAutoreleased<BoxTask>(tab); }

bool BoxTask::init(int firstTab) {
    if (!engine::Layer::init()) return false;
    // Lets other code have the rows rebuilt after the stored progress has changed, without knowing
    // which tab is open.
    observe("UpdateTaskInfo", [this](engine::Ref* sender) { updateInfo(sender); });
    if (!loadLayout(kLayout)) return false;
    addCharacter(mapui::child(getRoot(), "cover"), "res/ani_kivra_momo_1.csb", engine::Vec2(420.0f, 1360.0f), 0.6f);
    playOpening(60, 100, 260);

    // Any value other than the achievement tab opens the daily one, so tab always holds one of the
    // two.
    tab = firstTab == kAchieveTab ? kAchieveTab : kDailyTab;
    bindButton("exit", [this](engine::Ref* sender) { exitClick(sender); });
    bindButton("daily", [this](engine::Ref* sender) { dailyClick(sender); });
    bindButton("achieve", [this](engine::Ref* sender) { achieveClick(sender); });
    for (const char* name : {"daily", "achieve"}) {
        if (engine::Node* button = mapui::child(getBack(), name)) button->setScale(kTabScale);
    }
    updateInfo(nullptr);
    return true;
}

bool BoxTask::resetDailyTasks(int today) {
    const int last = mapui::settings().getInt("LastDayOfEnterTask", 0);
    // Only a later day resets. With day 500 stored, 501 clears the tasks, while 500 or a clock set
    // back to 499 changes nothing. A day of 0 means that no date is available.
    if (today == 0 || today - last <= 0) return false;
    clearDailyTasks(today);
    engine::logInfo(kTag, "daily tasks reset for day %d", today);
    return true;
}

void BoxTask::clearDailyTasks(int today) {
    engine::Settings& settings = mapui::settings();
    // Progress and claimed flags are stored per needType, not per task, so tasks that share a type
    // share both values, and clearing them twice does no harm.
    for (const auto& entry : Config::_taskConfig) {
        settings.setInt(mapui::taskKey(entry.second.needType), 0);
        settings.setBool(ItemTask::finishKey(entry.second.needType), false);
    }
    // Without this stamp each rebuild of the daily tab would wipe the progress again.
    settings.setInt("LastDayOfEnterTask", today);
}

void BoxTask::updateInfo(engine::Ref*) {
    engine::Node* back = getBack();
    auto* list = dynamic_cast<engine::ScrollView*>(mapui::child(back, "sv"));
    if (list == nullptr) return;
    // The rows are rebuilt from nothing, so a task that was just claimed moves to its new place.
    list->getInnerContainer()->removeAllChildrenWithCleanup(true);
    setTabPicture(mapui::child(back, "daily"), tab == kDailyTab);
    setTabPicture(mapui::child(back, "achieve"), tab == kAchieveTab);
    if (tab == kDailyTab) {
        buildDailyRows(list);
    } else {
        buildAchieveRows(list);
    }
}

void BoxTask::buildDailyRows(engine::ScrollView* list) {
    // Must come before any progress is read, or the rows would show yesterday's values.
    resetDailyTasks(Config::getTodayTime());
    // Keys 1..N; a key missing from the table is skipped.
    std::vector<int> keys;
    const int count = static_cast<int>(Config::_taskConfig.size());
    for (int key = 1; key <= count; ++key) {
        if (Config::_taskConfig.count(key) == 0) {
            engine::logError(kTag, "task key %d missing from the table: skipped", key);
            continue;
        }
        keys.push_back(key);
    }
    const int n = static_cast<int>(keys.size());
    const float height = kDailyRowStep * static_cast<float>(n);
    // Sized before the rows are placed, because placeRow measures down from the height of the
    // container.
    list->setInnerContainerSize(engine::Size(kDailyWidth, height));
    list->jumpToTop();
    // Unclaimed rows fill the list from the top in key order, claimed ones from the bottom.
    std::map<int, ItemTask::Progress> progressByType;  // each stored value read once
    int claimed = 0;
    for (int ordinal = 1; ordinal <= n; ++ordinal) {
        const int key = keys[static_cast<std::size_t>(ordinal - 1)];
        const int needType = Config::_taskConfig[key].needType;
        auto known = progressByType.find(needType);
        // Tasks of one type get the same snapshot, so they agree on progress and on whether they
        // are claimed.
        if (known == progressByType.end()) known = progressByType.emplace(needType, ItemTask::readProgress(needType)).first;
        ItemTask* row = ItemTask::create(key, known->second);
        // A row that could not be created leaves a gap, but the other rows still get distinct
        // slots.
        if (row == nullptr) continue;
        int slot = 0;
        if (known->second.claimed) {
            // With five tasks of which the second and fourth are claimed, the slots in key order
            // are 1, 5, 2, 4 and 3. Claimed rows therefore stand in reverse key order at the
            // bottom.
            slot = n - claimed;
            ++claimed;
        } else {
            slot = ordinal - claimed;
        }
        placeRow(list, row, slot);
    }
}

void BoxTask::buildAchieveRows(engine::ScrollView* list) {
    const int count = static_cast<int>(Config::_achieveConfig.size());
    // Counts skipped achievements as well, so a gap in the table leaves spare room at the bottom
    // of the list.
    const float height = kAchieveRowStep * static_cast<float>(count);
    list->setInnerContainerSize(engine::Size(kAchieveWidth, height));
    list->jumpToTop();
    int slot = 0;
    for (int id = 1; id <= count; ++id) {
        auto it = Config::_achieveConfig.find(id);
        if (it == Config::_achieveConfig.end() || it->second.empty()) {
            engine::logError(kTag, "achievement %d missing or without levels: skipped", id);
            continue;
        }
        ItemAchieve* row = ItemAchieve::create(id);
        if (row == nullptr) continue;
        // The slot advances only for a row that exists, so achievements stay packed from the top.
        placeRow(list, row, ++slot);
    }
}

void BoxTask::placeRow(engine::ScrollView* list, engine::Node* row, int slot) {
    // Read back from the container instead of passed in, so that rows hang from its actual top.
    const float height = list->getInnerContainer()->getContentSize().height;
    list->addChild(row);
    // rowsFromTop relies on this tag to find the visual order.
    row->setTag(slot);
    // Slots start at 1: in a container 330 high with rows of 110, slot 1 stands at y 220 and slot
    // 3 at 0.
    row->setPosition(engine::Vec2(kRowX, height - static_cast<float>(slot) * row->getContentSize().height));
    listrows::slideIn(row, slot);
}

std::vector<engine::Node*> BoxTask::rowsFromTop() const {
    std::vector<engine::Node*> rows;
    auto* list = dynamic_cast<engine::ScrollView*>(mapui::optionalChild(getBack(), "sv"));
    if (list == nullptr) return rows;
    for (engine::Node* row : list->getInnerContainer()->getChildren()) rows.push_back(row);
    // The children are in the order they were added, which on the daily tab is key order. Once a
    // task is claimed, that differs from the order on screen.
    std::sort(rows.begin(), rows.end(), [](engine::Node* a, engine::Node* b) { return a->getTag() < b->getTag(); });
    return rows;
}

void BoxTask::dailyClick(engine::Ref*) {
    mapui::playClick();
    tab = kDailyTab;
    updateInfo(nullptr);
}

void BoxTask::achieveClick(engine::Ref*) {
    mapui::playClick();
    // Must be set before updateInfo, which chooses the button pictures and the kind of rows by it.
    tab = kAchieveTab;
    updateInfo(nullptr);
}

void BoxTask::exitClick(engine::Ref*) {
    if (isClosing()) return;
    mapui::playClick();
    // The rows are hidden at once and do not wait for the closing timeline.
    mapui::setVisible(mapui::child(getBack(), "sv"), false);
    close(300, 350);
    leaveCharacters();
    engine::NotificationCenter::instance().post("UpdateBottomTips");
}

void BoxTask::goToCurrentStage(bool selectAimGuide) {
    // The flag is never reset, so repeated calls during the delay cannot open the scene twice.
    if (leaving) return;
    leaving = true;
    // The callback captures only the bool and not this, so it does not depend on the dialog still
    // existing when it runs.
    BoxChange::closeOver(getRoot(), BoxChange::kSceneDelay, [selectAimGuide] {
        // Read when the callback runs, so the map and the stage entry use the chapter and stage
        // current at that time.
        const int chapter = Config::getUser()->getCurChapters();
        engine::Scene* scene = engine::Scene::create();
        if (FormStage* map = FormStage::create(chapter)) {
            if (BoxStage* entry = BoxStage::create(chapter, Config::getCurStageID())) {
                map->addChild(entry);
                // Done after the entry has been added to the map, so the selection acts on a
                // dialog that already has its parent.
                if (selectAimGuide) entry->onItemClick(entry, kAimGuideSlot);
            }
            scene->addChild(map, kMapZ, kMapTag);
        }
        // Reached even if the map could not be created; the scene then opens empty.
        BoxChange::openScene(scene);
    });
}
