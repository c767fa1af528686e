/*
 * Displays a list of rewards and reports when the player confirms it. init picks the layout group
 * that matches the number of rewards, cutting the list if no group is large enough, and
 * showRewards fills that group. The OK button posts "CloseLayer" and then removes the dialog;
 * nothing is granted here.
 */
#include "store/BoxReward.h"

#include <string>

#include "config/Bridge.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "scene/MapUi.h"

namespace {

constexpr const char* kTag = "BoxReward";
constexpr const char* kLayout = "res/box_reward.csb";
constexpr const char* kHost = "res/ani_kivra.csb";

}  // namespace

BoxReward* BoxReward::create(const std::vector<stRewardInfo>& rewards, int flag) {
    if (rewards.empty()) return nullptr;
    return engine::createAutoreleased<BoxReward>(rewards, flag);
}

bool BoxReward::init(const std::vector<stRewardInfo>& rewards, int flag) {
    if (!engine::Layer::init() || rewards.empty()) return false;
    if (!loadLayout(kLayout, 0, "itemBack")) return false;
    itemBack_ = getBack();

    rewards_ = rewards;
    // Must run after itemBack_ is set, because the groups are looked up beneath it.
    const int groups = largestGroup();
    if (groups == 0) {
        engine::logError(kTag, "\"%s\" has no \"itemReward%%d\" group", kLayout);
        return false;
    }
    if (static_cast<int>(rewards_.size()) > groups) {
        engine::logWarn(kTag, "%zu rewards, the layout shows at most %d: the list is cut", rewards_.size(), groups);
        rewards_.resize(static_cast<size_t>(groups));
    }
    bindButton("btn_ok", [this](engine::Ref* sender) { onReturnClick(sender); });
    showRewards();
    if (flag == kWithCharacter) addSlidingCharacter(kHost);
    return true;
}

int BoxReward::largestGroup() const {
    // Counting stops at the first gap: groups 1, 2 and 4 give 2.
    int n = 0;
    while (mapui::optionalChild(itemBack_, mapui::format("itemReward%d", n + 1)) != nullptr) ++n;
    return n;
}

void BoxReward::showRewards() {
    const int n = static_cast<int>(rewards_.size());
    // Each group is laid out for one exact count, so three rewards use "itemReward3" with item1 to
    // item3 and num1 to num3.
    engine::Node* group = mapui::child(itemBack_, mapui::format("itemReward%d", n));
    mapui::setVisible(group, true);
    for (int i = 0; i < n; ++i) {
        const stRewardInfo& reward = rewards_[static_cast<size_t>(i)];
        mapui::setFrame(mapui::child(group, mapui::format("item%d", i + 1)), reward.item.iconStr);
        mapui::setText(mapui::child(group, mapui::format("num%d", i + 1)), mapui::format("X%d", reward.count));
    }
}

void BoxReward::onReturnClick(engine::Ref*) {
    if (isClosing()) return;
    mapui::playClick();
    PayInfo* carrier = PayInfo::create();
    carrier->text = rewards_.empty() ? std::string() : rewards_.front().item.idStr;
    carrier->status = 1;
    // A listener may remove the node that holds this list during the post. The extra reference
    // keeps the object alive until close has returned.
    engine::RefPtr<BoxReward> keep(this);
    engine::NotificationCenter::instance().post("CloseLayer", carrier);
    close(0, 0);  // no timeline is played: removed at once
}
