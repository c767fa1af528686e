// The store dialogs' tests: the map test environment plus reward-list helpers.
#pragma once

#include <string>
#include <vector>

#include "MapTestEnv.h"
#include "config/Config.h"
#include "store/BoxReward.h"
#include "store/Grants.h"

namespace storetest {

inline stRewardInfo reward(const std::string& id, int count) { return grants::rewardOf(id, count); }

class StoreTest : public maptest::MapTest {
protected:
    static void setItem(const std::string& id, int n) { user()->addItemNum(id, n - user()->getItemNum(id)); }

    // The item ids and counts of the open reward list, or empty when none is open.
    static std::vector<std::pair<std::string, int>> shownRewards() {
        std::vector<std::pair<std::string, int>> out;
        if (BoxReward* box = find<BoxReward>()) {
            for (const stRewardInfo& r : box->getRewards()) out.emplace_back(r.item.idStr, r.count);
        }
        return out;
    }
    // Taps the open reward list's OK.
    static void confirmReward() {
        BoxReward* box = find<BoxReward>();
        ASSERT_NE(box, nullptr) << "no reward list open";
        tap(at(box, "itemBack/btn_ok"));
    }
};

}  // namespace storetest
