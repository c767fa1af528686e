// The store dialogs' tests: the map test environment plus reward-list helpers.
#pragma once

#include <string>
#include <vector>

#include "MapTestEnv.h"
#include "config/Config.h"
#include "store/BoxReward.h"

namespace storetest {

inline stRewardInfo reward(const std::string& id, int count) {
    stRewardInfo r;
    r.item = Config::getItem(id);
    if (r.item.idStr.empty()) r.item.idStr = id;
    r.count = count;
    return r;
}

class StoreTest : public maptest::MapTest {
protected:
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
