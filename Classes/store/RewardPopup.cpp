/*
 * Logs whether there is a reward list to show and how long it is, and returns false to the caller
 * either way.
 */
#include "store/RewardPopup.h"

#include "engine/Log.h"
#include "engine/Node.h"

namespace rewardpopup {

bool open(engine::Node* parent, const std::vector<stRewardInfo>& rewards, int /*z*/) {
    if (parent == nullptr || rewards.empty()) {
        engine::logInfo("rewards", "no reward list to show");
        return false;
    }
    engine::logInfo("rewards", "reward list of %zu rewards", rewards.size());
    return false;
}

}  // namespace rewardpopup
