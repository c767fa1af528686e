/*
 * Fills the parts of a task row from a counter and its target and routes taps on "sure" to the
 * subclass. loadRow() has to succeed first, because the other display methods look up their nodes
 * under the panel it keeps in back. Rewards and the way to play go through the enclosing dialog,
 * found by walking up the parents.
 */
#include "store/TaskRow.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Widget.h"
#include "scene/MapUi.h"
#include "store/BoxTask.h"
#include "store/ListRows.h"
#include "store/BoxReward.h"

bool TaskRow::loadRow(const std::string& file) {
    back = listrows::loadInto(this, file);
    return back != nullptr;
}

// Progress 3 of 5 gives a bar at 60 and "3/5"; progress 7 of 5 is capped to a full bar and "5/5".
bool TaskRow::showProgress(int progress, int target) {
    const bool reached = progress >= target;
    float percent = 100.0f;
    // Guards the division; a target of zero or less keeps the full bar set above.
    if (target > 0) {
        percent = std::min(100.0f, 100.0f * static_cast<float>(progress) / static_cast<float>(target));
    } else {
        engine::logError("task", "row %d has a target of %d: shown complete", idx, target);
    }
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(mapui::child(back, "probar"))) bar->setPercent(percent);
    const int shown = reached ? target : progress;
    mapui::setText(mapui::child(back, "pro"), mapui::format("%d/%d", shown, target));

    Node* sure = mapui::child(back, "sure");
    setSurePicture(reached ? kClaimPicture : kGoPicture);
    // The handler keeps the value of reached from this call, so a changed counter needs another
    // showProgress() before a tap acts on it.
    mapui::bind(sure, [this, reached](engine::Ref* sender) { onSureClick(sender, reached); });
    mapui::setActive(sure, true);
    return reached;
}

void TaskRow::showDone() {
    setSurePicture(kDonePicture);
    mapui::setActive(mapui::child(back, "sure"), false);
}

void TaskRow::setSurePicture(const char* picture) {
    auto* button = dynamic_cast<engine::Button*>(mapui::child(back, "sure"));
    // Skips the load when the button already has the picture, as when a row is refreshed without a
    // change of state.
    if (button != nullptr && button->getNormalPicture().name != picture) button->loadTextureNormal(picture);
}

void TaskRow::showIcon(const std::string& name, const std::string& frame, float scale) {
    Node* icon = mapui::child(back, name);
    mapui::setFrame(icon, frame);
    if (icon != nullptr) icon->setScale(scale);
}

void TaskRow::showFirstCount(const std::vector<stRewardInfo>& rewards) {
    mapui::setText(mapui::child(back, "count"), mapui::format("X%d", rewards.empty() ? 0 : rewards.front().count));
}

void TaskRow::showRewards(const std::vector<stRewardInfo>& rewards) {
    BoxTask* box = dialog();
    if (box == nullptr) return;
    if (BoxReward* list = BoxReward::create(rewards, BoxReward::kWithCharacter)) box->getRoot()->addChild(list);
}

void TaskRow::goToPlay(bool selectAimGuide) {
    if (BoxTask* box = dialog()) box->goToCurrentStage(selectAimGuide);
}

// Null until the row sits somewhere below a BoxTask; showRewards() and goToPlay() then do nothing.
BoxTask* TaskRow::dialog() const { return listrows::enclosing<BoxTask>(this); }

int TaskRow::counter(int needType) { return mapui::settings().getInt(mapui::taskKey(needType), 0); }
