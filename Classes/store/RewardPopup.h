// The reward list shown after a claim: opened on the given parent, or nothing (logged) for
// a list that shows nothing.
#pragma once

#include <vector>

#include "config/Records.h"

namespace engine {
class Node;
}

namespace rewardpopup {

// The list with the sliding character, added to parent at z. False when nothing opened.
bool open(engine::Node* parent, const std::vector<stRewardInfo>& rewards, int z = 0);

}  // namespace rewardpopup
