/*
 * Buys power-ups through the dialog's own buttons and follows the diamonds, the item count and the
 * posts that let a paused level go on. The fixture opens the box and lets some frames pass before
 * a test taps it. A purchase at the exact price ends with the reward list, and confirming that
 * list closes the box and resumes the level. One diamond less opens the shop instead, and the
 * level waits until the box is closed by hand.
 */
#include <gtest/gtest.h>

#include "StoreTestEnv.h"
#include "store/BoxBuyItem.h"
#include "store/BoxShop.h"

namespace {

class BoxBuyItemTest : public storetest::StoreTest {
protected:
    BoxBuyItem* open(int kind) {
        BoxBuyItem* box = show(BoxBuyItem::create(kind));
        frames(30);
        return box;
    }
};

TEST_F(BoxBuyItemTest, OnlyTheThreePowerUpsAreSold) {
    allowError("no power-up of kind");
    // Kinds run from 0 to 2, so these are the nearest values outside.
    EXPECT_EQ(BoxBuyItem::create(-1), nullptr);
    EXPECT_EQ(BoxBuyItem::create(3), nullptr);
}

TEST_F(BoxBuyItemTest, AnExactBalanceBuysTheItemAndTheLevelResumesWhenItsListIsConfirmed) {
    struct Case {
        int kind;
        const char* item;
        const char* goods;
    };
    for (const Case& c : {Case{0, "light", "303"}, Case{1, "colour", "302"}, Case{2, "energy", "304"}}) {
        SCOPED_TRACE(c.item);
        const int price = Config::getGoods(c.goods).payPrice;
        // A price of 0 would make the exact balance prove nothing.
        ASSERT_GT(price, 0);
        setItem("dm", price);
        const int before = user()->getItemNum(c.item);
        // The logs listen before the box opens, so a post made while it opens would be counted as
        // well and break the counts checked below.
        gametest::PostLog resumes("CancelPause");
        gametest::PostLog items("UpdateItemInfo");
        gametest::PostLog top("UpdateTopInfo");
        // Cleared on each pass, so the single report expected below belongs to this purchase.
        standIn_.clearCalls();

        BoxBuyItem* box = open(c.kind);
        EXPECT_TRUE(visible(at(box, "back/item_" + std::to_string(c.kind))));
        EXPECT_EQ(text(at(box, "back/cost")), std::to_string(price));
        tap(at(box, "back/btn_ok"));

        EXPECT_EQ(user()->getItemNum("dm"), 0);
        EXPECT_EQ(user()->getItemNum(c.item), before + 1);
        EXPECT_EQ(text(at(box, "back/cur_dm_count")), "0");
        EXPECT_EQ(items.count, 1);
        EXPECT_EQ(top.count, 1);
        ASSERT_EQ(standIn_.callsTo("showSDKAd").size(), 1u);
        EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKAd")[0].args[0]), 1800 + c.kind);
        EXPECT_EQ(relaunch()->getItemNum(c.item), before + 1);  // saved with the purchase

        // Paused until the player has seen what was bought.
        EXPECT_EQ(resumes.count, 0);
        ASSERT_EQ(shownRewards().size(), 1u);
        EXPECT_EQ(shownRewards()[0].first, c.item);
        confirmReward();
        EXPECT_EQ(resumes.count, 1);
        EXPECT_EQ(find<BoxBuyItem>(), nullptr);
    }
}

TEST_F(BoxBuyItemTest, ShortOfDiamondsTheShopOpensAboveAndTheLevelStaysPausedUntilTheBoxCloses) {
    const int price = Config::getGoods("303").payPrice;
    const int lights = user()->getItemNum("light");
    setItem("dm", price - 1);
    gametest::PostLog resumes("CancelPause");
    BoxBuyItem* box = open(0);
    tap(at(box, "back/btn_ok"));

    EXPECT_EQ(user()->getItemNum("dm"), price - 1);
    EXPECT_EQ(user()->getItemNum("light"), lights);
    // Searched from the box down: the shop has to be its descendant.
    BoxShop* shop = find<BoxShop>(box);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getTab(), BoxShop::kTabRecharge);
    EXPECT_EQ(resumes.count, 0);

    // Diamonds bought in the shop: their list leaves the box open, still paused.
    frames(30);
    // Calls the shop's payment callback directly, with the reward a completed payment would bring.
    shop->onPayCB({storetest::reward("dm", 60)});
    confirmReward();
    EXPECT_NE(find<BoxBuyItem>(), nullptr);
    EXPECT_EQ(resumes.count, 0);

    // The shop covers the box: it closes first, the level still paused.
    tap(at(shop, "back/exit"));
    seconds(1.0);
    EXPECT_EQ(find<BoxShop>(), nullptr);
    EXPECT_EQ(resumes.count, 0);
    tap(at(box, "back/exit"));
    EXPECT_EQ(resumes.count, 1);
    EXPECT_EQ(find<BoxBuyItem>(), nullptr);
    EXPECT_EQ(find<BoxShop>(), nullptr);
}

}  // namespace
