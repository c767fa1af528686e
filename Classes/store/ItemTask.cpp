// A daily-task row.
#include "store/ItemTask.h"

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "scene/MapUi.h"
#include "store/Grants.h"

namespace {

constexpr const char* kTag = "ItemTask";
// The start item that a task paying aim guides selects on the way to play.
constexpr const char* kAimGuide = "f";

// The pointer leads into the table itself, and null means that the key is unknown.
const stTaskInfo* taskOf(int key) {
    auto it = Config::_taskConfig.find(key);
    return it == Config::_taskConfig.end() ? nullptr : &it->second;
}

}  // namespace

ItemTask* ItemTask::create(int key) { return engine::createAutoreleased<ItemTask>(key); }

ItemTask* ItemTask::create(int key, const Progress& progress) {
    return engine::createAutoreleased<ItemTask>(key, progress);
}

bool ItemTask::init(int key) {
    const stTaskInfo* task = taskOf(key);
    // An unknown key still yields a row, with a count of 0 and no claim; updateInfo then logs the
    // key and leaves the row unfilled.
    return init(key, task != nullptr ? readProgress(task->needType) : Progress());
}

bool ItemTask::init(int key, const Progress& progress) {
    if (!engine::Node::init() || !loadRow(kLayout)) return false;
    idx = key;
    updateInfo(progress);
    return true;
}

ItemTask::Progress ItemTask::readProgress(int needType) {
    // Counter and claim are both looked up by need type, not by task key, so two tasks with the
    // same need type would share them.
    return {counter(needType), mapui::settings().getBool(finishKey(needType), false)};
}

std::string ItemTask::finishKey(int needType) { return mapui::format("IsFinishTask_%d", needType); }

// Reads the stored progress afresh, while the overload below shows the progress it is given
// without checking it against the settings.
void ItemTask::updateInfo() {
    if (const stTaskInfo* task = taskOf(idx)) updateInfo(readProgress(task->needType));
}

void ItemTask::updateInfo(const Progress& progress) {
    const stTaskInfo* task = taskOf(idx);
    if (task == nullptr) {
        engine::logError(kTag, "no task %d in the table", idx);
        return;
    }
    showIcon("icon", task->iconStr, 0.6f);
    mapui::setText(mapui::child(back, "word"), task->desStr);
    showFirstCount(task->rewards);
    showProgress(progress.count, task->num);
    if (progress.claimed) showDone();
}

void ItemTask::onSureClick(engine::Ref*, bool claimIt) {
    mapui::playClick();
    if (claimIt) {
        claim();
        return;
    }
    bool aimGuide = false;
    if (const stTaskInfo* task = taskOf(idx)) {
        // One matching reward anywhere in the list is enough, and later rewards do not undo it.
        for (const stRewardInfo& reward : task->rewards) aimGuide = aimGuide || reward.item.idStr == kAimGuide;
    }
    goToPlay(aimGuide);
}

void ItemTask::claim() {
    const stTaskInfo* task = taskOf(idx);
    if (task == nullptr) return;
    const std::string finished = finishKey(task->needType);
    // A second tap, or a stale row: one claim a day, and only once the target is reached.
    if (mapui::settings().getBool(finished, false) || counter(task->needType) < task->num) {
        engine::logInfo(kTag, "task %d is not claimable now", idx);
        return;
    }
    // The dialog rebuilds its rows below, this one included.
    engine::RefPtr<ItemTask> keep(this);
    // A copy, so that granting and showing work from the same list whatever happens to the table
    // record in between.
    const std::vector<stRewardInfo> rewards = task->rewards;
    grants::grantAndSave(rewards);
    showRewards(rewards);
    showDone();
    mapui::settings().setBool(finished, true);
    Config::showSDKInfo(kReportDailyTask, mapui::format("%d", idx));
    // Posted after the claim is stored, because rows rebuilt in answer to it read that flag.
    // Posted earlier, they would show the task as still unclaimed. The reference held by keep lets
    // this method finish even if the rebuild drops the row.
    engine::NotificationCenter::instance().post("UpdateTaskInfo");
}
