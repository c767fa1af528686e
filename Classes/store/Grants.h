// The one rule by which every reward that a dialog shows reaches the profile: "coin"
// adds to the coins, "vit" to the stamina, any other id to the item counts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/Records.h"

namespace grants {

// A reward of `count` of the item table's record for the id; an id the table lacks keeps
// just the id, so that the grant still reaches the profile.
stRewardInfo rewardOf(const std::string& id, int count);

void grant(const stRewardInfo& reward);
void grant(const std::vector<stRewardInfo>& rewards);

// Grants, saves the whole profile in the same step and tells the top bar.
void grantAndSave(const std::vector<stRewardInfo>& rewards);

// Saves the profile and posts "UpdateTopInfo": the end of every change of coins,
// diamonds, stamina or items made by a dialog.
void saveAndNotify();

// One watcher told of every grant made, for a host that reports them; null for none.
void setWatcher(std::function<void(const stRewardInfo&)> watcher);

}  // namespace grants
