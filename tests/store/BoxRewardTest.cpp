/*
 * Checks the reward list dialog: how many rewards it keeps, which group of slots shows them, and
 * what it posts on closing. The length tests read the box straight from create() without showing
 * it. The closing test shows it, waits for it to slide in, confirms, and reads the object carried
 * by the CloseLayer post.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreTestEnv.h"
#include "config/Bridge.h"
#include "store/BoxReward.h"

namespace {

using storetest::reward;

class BoxRewardTest : public storetest::StoreTest {};

TEST_F(BoxRewardTest, AnEmptyListOpensNoDialog) { EXPECT_EQ(BoxReward::create({}, 0), nullptr); }

TEST_F(BoxRewardTest, EachLengthUsesItsOwnGroupAndALongerListIsCutToTheLargest) {
    // Each count equals its place in the list, so slot i reading X and i proves the order as well.
    const std::vector<stRewardInfo> seven = {reward("coin", 1), reward("dm", 2),     reward("light", 3), reward("colour", 4),
                                             reward("energy", 5), reward("f", 6), reward("vit", 7)};
    for (size_t n : {1u, 4u, 6u, 7u}) {
        SCOPED_TRACE(n);
        std::vector<stRewardInfo> list(seven.begin(), seven.begin() + static_cast<long>(n));
        BoxReward* box = BoxReward::create(list, 0);
        ASSERT_NE(box, nullptr);
        // Seven rewards become six and use group 6; shorter lists keep their length and the group
        // of that number.
        const size_t shown = n > 6 ? 6 : n;
        EXPECT_EQ(box->getRewards().size(), shown);
        for (size_t g = 1; g <= 6; ++g) EXPECT_EQ(visible(at(box, "itemBack/itemReward" + std::to_string(g))), g == shown);
        engine::Node* group = at(box, "itemBack/itemReward" + std::to_string(shown));
        for (size_t i = 1; i <= shown; ++i) {
            EXPECT_EQ(text(at(group, "num" + std::to_string(i))), "X" + std::to_string(i));
        }
    }
}

TEST_F(BoxRewardTest, OkTellsTheFirstRewardAndCloses) {
    gametest::PostLog closes("CloseLayer");
    BoxReward* box = show(BoxReward::create({reward("light", 1), reward("dm", 5)}, 0));
    engine::RefPtr<BoxReward> keep(box);  // to look at it once it has closed
    frames(30);  // the host slides in
    confirmReward();
    ASSERT_EQ(closes.count, 1);
    auto* carrier = dynamic_cast<PayInfo*>(closes.objects[0]);
    ASSERT_NE(carrier, nullptr);
    // Of the two rewards, only the first one's id travels with the post.
    EXPECT_EQ(carrier->text, "light");
    EXPECT_EQ(carrier->status, 1);
    EXPECT_EQ(carrier->payIndex, 0);
    EXPECT_EQ(box->getParent(), nullptr);
    EXPECT_EQ(find<BoxReward>(), nullptr);
}

}  // namespace
