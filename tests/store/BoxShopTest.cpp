/*
 * Tests the shop from its shelves to a finished purchase. Goods from the shared table are ordered
 * by their sort value and split between a diamond tab and a recharge tab, each of which fills one
 * list with cells. Buying from a diamond cell either takes the price, grants and saves the rewards
 * and lists them, or takes nothing and turns to the recharge tab. Tests that need other goods
 * change the table before they create the shop or the cell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreTestEnv.h"
#include "engine/Widget.h"
#include "store/BoxShop.h"
#include "store/ItemShop.h"

namespace {

using storetest::reward;

class BoxShopTest : public storetest::StoreTest {
protected:
    // The 30 frames let the shop finish sliding in before it is read or tapped.
    BoxShop* open(int tab) {
        BoxShop* shop = show(BoxShop::create(tab));
        frames(30);
        return shop;
    }
    // The cells of the open list, top to bottom.
    static std::vector<ItemShop*> cells(BoxShop* shop) {
        std::vector<ItemShop*> out;
        for (engine::Node* n : shop->getList()->getInnerContainer()->getChildren()) {
            if (auto* cell = dynamic_cast<ItemShop*>(n)) out.push_back(cell);
        }
        return out;
    }
    static std::vector<std::string> ids(BoxShop* shop) {
        std::vector<std::string> out;
        for (ItemShop* cell : cells(shop)) out.push_back(cell->getInfo().idStr);
        return out;
    }
    // Looks only at the tab that is open and gives null for goods not on it, so the right tab must
    // be open before the result is used.
    static ItemShop* cell(BoxShop* shop, const std::string& id) {
        for (ItemShop* c : cells(shop)) {
            if (c->getInfo().idStr == id) return c;
        }
        return nullptr;
    }
};

TEST_F(BoxShopTest, EachTabListsItsGoodsBySortUnderTheFirstAtTheContainerTop) {
    // Sample goods of types 1-4: 13, of which 4 are real-money goods.
    ASSERT_EQ(BoxShop::listedGoodsCount(), 13);
    BoxShop* shop = open(BoxShop::kTabDiamond);
    EXPECT_EQ(ids(shop), (std::vector<std::string>{"1", "2", "11", "12", "13", "14", "21", "15", "31"}));
    // The height counts all 13 listed goods, 1235 in total, although this tab holds nine cells.
    EXPECT_FLOAT_EQ(shop->getList()->getInnerContainerSize().height, 95.0f * 13);
    std::vector<ItemShop*> row = cells(shop);
    // Cells hang from the top, 95 apart: 1235 - 95 = 1140 for the first and 1045 for the second.
    EXPECT_FLOAT_EQ(row[0]->getPositionY(), 95.0f * 13 - 95.0f);
    EXPECT_FLOAT_EQ(row[1]->getPositionY(), 95.0f * 13 - 190.0f);
    EXPECT_FALSE(visible(at(shop, "back/pay_tips")));

    tap(at(shop, "back/recharge"));
    EXPECT_EQ(shop->getTab(), BoxShop::kTabRecharge);
    EXPECT_EQ(ids(shop), (std::vector<std::string>{"101", "102", "104", "105"}));
    // 30 per goods of types 1-4, never below the view; the cells hang 110 under its top.
    const float height = shop->getList()->getInnerContainerSize().height;
    EXPECT_FLOAT_EQ(height, std::max(30.0f * 13, shop->getList()->getContentSize().height));
    // With a container of 390, for example, the first recharge cell sits at 390 - 95 - 110 = 185.
    EXPECT_FLOAT_EQ(cells(shop)[0]->getPositionY(), height - 95.0f - 110.0f);
    EXPECT_TRUE(visible(at(shop, "back/pay_tips")));
}

TEST_F(BoxShopTest, OneSlotPerSortTheLaterIdWinsAndHiddenGoodsNeverShow) {
    Config::_goodsConfig["12"].sort = Config::_goodsConfig["11"].sort;   // "12" sorts after "11"
    Config::_goodsConfig["101"].sort = Config::_goodsConfig["1"].sort;   // a real-money goods takes slot 1
    Config::_goodsConfig["302"].sort = 999;                                // type 0 stays hidden
    const std::vector<std::string> order = BoxShop::shelfOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), "11"), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), "302"), 0);

    BoxShop* shop = open(BoxShop::kTabDiamond);
    // "11" lost its slot to "12", and "1" lost its slot to "101", which itself shows only on the
    // recharge tab.
    EXPECT_EQ(ids(shop), (std::vector<std::string>{"2", "12", "13", "14", "21", "15", "31"}));
    shop->rechargeClick(nullptr);
    EXPECT_EQ(ids(shop), (std::vector<std::string>{"101", "102", "104", "105"}));
}

TEST_F(BoxShopTest, CellsShowTheirPriceAmountAndExtras) {
    // Goods asked for on a tab that does not sell them give null instead of a cell.
    EXPECT_EQ(ItemShop::create("101", BoxShop::kTabDiamond), nullptr);
    EXPECT_EQ(ItemShop::create("21", BoxShop::kTabRecharge), nullptr);
    EXPECT_EQ(ItemShop::create("201", BoxShop::kTabDiamond), nullptr);

    ItemShop* stamina = ItemShop::create("1", BoxShop::kTabDiamond);  // pay_type 0: des_str + price
    EXPECT_EQ(text(at(stamina, "back/buy_btn/cost")), "10");
    EXPECT_EQ(text(at(stamina, "back/count")), "X5");
    EXPECT_FALSE(visible(at(stamina, "back/ex_back")));
    ItemShop* extra = ItemShop::create("15", BoxShop::kTabDiamond);
    EXPECT_TRUE(visible(at(extra, "back/ex_back")));
    EXPECT_EQ(text(at(extra, "back/ex_back/ex_num")), "X1");
    ItemShop* cash = ItemShop::create("101", BoxShop::kTabRecharge);
    EXPECT_EQ(text(at(cash, "back/buy_btn/cost")), "$0.99");
    EXPECT_EQ(text(at(cash, "back/count")), "X60");
    ItemShop* pack = ItemShop::create("21", BoxShop::kTabDiamond);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text(at(pack, "back/item_" + std::to_string(i) + "/count")), "X2");
    // The pack holds three rewards, so the fourth slot stays hidden.
    EXPECT_FALSE(visible(at(pack, "back/item_3")));
    // The price is kept in hundredths, so 199 reads $1.99. A new cell is created after the change
    // to pick it up.
    Config::_goodsConfig["101"].payPrice = 199;
    EXPECT_EQ(text(at(ItemShop::create("101", BoxShop::kTabRecharge), "back/buy_btn/cost")), "$1.99");
}

// Coins and stamina stand apart from the items because a purchase adds them to the user's balances
// only.
struct Purchase {
    const char* goods;
    int coins, vit;
    std::vector<std::pair<std::string, int>> items;  // item counts gained
    std::vector<std::pair<std::string, int>> shown;  // the reward list
};

TEST_F(BoxShopTest, EveryDiamondGoodsTakesItsExactPriceAndGrantsWhatItShows) {
    const std::vector<Purchase> purchases = {
        {"1", 0, 5, {}, {{"vit", 5}}},
        {"11", 1000, 0, {}, {{"coin", 1000}}},
        {"15", 1500, 0, {{"light", 1}}, {{"coin", 1500}, {"light", 1}}},
        {"21", 0, 0, {{"light", 2}, {"colour", 2}, {"energy", 2}}, {{"light", 2}, {"colour", 2}, {"energy", 2}}},
        {"31", 0, 20, {}, {{"vit", 20}}},
    };
    for (const Purchase& p : purchases) {
        SCOPED_TRACE(p.goods);
        const int price = Config::getGoods(p.goods).payPrice;
        // The user owns exactly the price, so a balance of 0 afterwards rules out both a higher
        // and a lower charge.
        setItem("dm", price);
        const int coins = user()->getCoin();
        const int vit = user()->getVit();
        std::vector<int> before;
        // Keeps the counts in the order of p.items, so the same index serves both lists after the
        // purchase.
        for (const auto& [id, n] : p.items) before.push_back(user()->getItemNum(id));
        gametest::PostLog top("UpdateTopInfo");
        standIn_.clearCalls();

        BoxShop* shop = open(BoxShop::kTabDiamond);
        // Calling the handler directly also reaches cells that are scrolled out of view; the touch
        // path has its own test.
        cell(shop, p.goods)->buyClick(nullptr);

        EXPECT_EQ(user()->getItemNum("dm"), 0);
        EXPECT_EQ(user()->getCoin(), coins + p.coins);
        EXPECT_EQ(user()->getVit(), vit + p.vit);
        for (size_t i = 0; i < p.items.size(); ++i) {
            EXPECT_EQ(user()->getItemNum(p.items[i].first), before[i] + p.items[i].second) << p.items[i].first;
        }
        // Unlike an invitation claim, a purchase does not also count coins and stamina as items.
        EXPECT_EQ(user()->getItemNum("coin"), 0);
        EXPECT_EQ(user()->getItemNum("vit"), 0);
        EXPECT_EQ(shownRewards(), p.shown);
        EXPECT_EQ(top.count, 1);
        EXPECT_EQ(reportsOf(kReportGoodsBought), 1);
        EXPECT_EQ(relaunch()->getCoin(), coins + p.coins);  // saved in the same step
        // user() is read after the relaunch here, so the payment is shown to be saved along with
        // the grant.
        EXPECT_EQ(user()->getItemNum("dm"), 0);
    }
}

TEST_F(BoxShopTest, OneDiamondShortTakesNothingAndShowsTheRechargeTab) {
    BoxShop* shop = open(BoxShop::kTabDiamond);
    for (const char* goods : {"1", "11", "15", "21", "31"}) {
        SCOPED_TRACE(goods);
        // The failed purchase of the round before left the recharge tab open, where cell() would
        // not find these goods.
        shop->diamondClick(nullptr);
        const int price = Config::getGoods(goods).payPrice;
        setItem("dm", price - 1);
        const int coins = user()->getCoin();
        const int vit = user()->getVit();
        cell(shop, goods)->buyClick(nullptr);
        EXPECT_EQ(user()->getItemNum("dm"), price - 1);
        EXPECT_EQ(user()->getCoin(), coins);
        EXPECT_EQ(user()->getVit(), vit);
        EXPECT_EQ(shop->getTab(), BoxShop::kTabRecharge);
        EXPECT_EQ(find<BoxReward>(), nullptr);
    }
}

TEST_F(BoxShopTest, AVisibleCellBuysThroughTheTouchPathAndExitCloses) {
    setItem("dm", 100);
    BoxShop* shop = open(BoxShop::kTabDiamond);
    tap(at(cell(shop, "1"), "back/buy_btn"));
    // Goods "1" costs 10, which leaves 90 of 100.
    EXPECT_EQ(user()->getItemNum("dm"), 90);
    confirmReward();
    tap(at(shop, "back/exit"));
    // The list is hidden at once, while the shop itself needs its closing time before it is gone.
    EXPECT_FALSE(visible(shop->getList()));
    seconds(1.0);
    EXPECT_EQ(find<BoxShop>(), nullptr);
}

TEST_F(BoxShopTest, GoodsWithoutRewardsAreNotSold) {
    allowError("have no rewards");
    // Without a refusal, the buyer would pay for this pack and receive nothing.
    Config::_goodsConfig["21"].goods.clear();
    setItem("dm", 100);
    BoxShop* shop = open(BoxShop::kTabDiamond);
    cell(shop, "21")->buyClick(nullptr);
    EXPECT_EQ(user()->getItemNum("dm"), 100);
    EXPECT_EQ(find<BoxReward>(), nullptr);
}

}  // namespace
