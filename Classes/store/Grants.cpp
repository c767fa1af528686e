/*
 * Turns rewards into changes of the profile and reports them to one optional watcher. The list
 * form of grant applies its rewards one by one through the single form, which changes the profile
 * without saving it. grantAndSave adds one save and the top bar's notice after the whole list. A
 * caller that changes more than rewards calls grant first and saveAndNotify at the end.
 */
#include "store/Grants.h"

#include <utility>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "model/User.h"

namespace grants {

stRewardInfo rewardOf(const std::string& id, int count) {
    stRewardInfo reward;
    reward.item = Config::getItem(id);
    if (reward.item.idStr.empty()) reward.item.idStr = id;
    reward.count = count;
    return reward;
}

namespace {

std::function<void(const stRewardInfo&)>& watcher() {
    // Starts empty, so grant makes no call until setWatcher has stored a function; a later
    // setWatcher replaces the earlier one.
    static std::function<void(const stRewardInfo&)> w;
    return w;
}

}  // namespace

void setWatcher(std::function<void(const stRewardInfo&)> w) { watcher() = std::move(w); }

void grant(const stRewardInfo& reward) {
    if (reward.item.idStr.empty()) {
        engine::logError("grants", "reward without an item id skipped (count %d)", reward.count);
        return;
    }
    User* user = Config::getUser();
    if (reward.item.idStr == "coin") {
        user->setCoin(Config::addSaturated(user->getCoin(), reward.count));
    } else if (reward.item.idStr == "vit") {
        user->addVit(reward.count);
    } else {
        // Diamonds have no branch of their own: they are counted as the item "dm".
        user->addItemNum(reward.item.idStr, reward.count);
    }
    engine::logDebug("grants", "granted %s x%d", reward.item.idStr.c_str(), reward.count);
    if (watcher()) watcher()(reward);
}

void grant(const std::vector<stRewardInfo>& rewards) {
    for (const stRewardInfo& reward : rewards) grant(reward);
}

void grantAndSave(const std::vector<stRewardInfo>& rewards) {
    grant(rewards);
    saveAndNotify();
}

void saveAndNotify() {
    Config::saveUserData(true);
    engine::NotificationCenter::instance().post("UpdateTopInfo");
}

}  // namespace grants
