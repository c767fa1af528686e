// The map, its bars, the stage entry and the revive offer open the real shop and
// first-purchase pack where they ask for them.
#include <gtest/gtest.h>

#include "StoreTestEnv.h"
#include "scene/BoxBottom.h"
#include "scene/BoxRevive.h"
#include "scene/BoxStage.h"
#include "scene/BoxTop.h"
#include "scene/FormStage.h"
#include "store/BoxFirstCharge.h"
#include "store/BoxShop.h"

namespace {

class ShopOpenersTest : public storetest::StoreTest {
protected:
    // Today signed in: the sign-in does not open over the map by itself.
    FormStage* openMap() {
        user()->setSignState(Config::getTodayTime(), 1);
        FormStage* map = show(FormStage::create(1));
        frames(30);
        return map;
    }
    // Looks at direct children only, so a match also proves which node the shop was added to.
    // Gives the first shop found, or nullptr.
    static BoxShop* shopUnder(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren()) {
            if (auto* shop = dynamic_cast<BoxShop*>(child)) return shop;
        }
        return nullptr;
    }
};

TEST_F(ShopOpenersTest, TheTopBarOpensTheTabItsButtonNeedsOverTheMap) {
    FormStage* map = openMap();
    BoxTop* bar = find<BoxTop>(map);
    ASSERT_NE(bar, nullptr);
    tap(at(bar, "back/add_2"));
    BoxShop* shop = shopUnder(map);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getTab(), BoxShop::kTabRecharge);
    EXPECT_EQ(shop->getLocalZOrder(), 3);
    // Removed before the next opening, or shopUnder() would find this one again and the second tab
    // check would read the wrong shop.
    shop->removeFromParent();

    bar->buyClick(nullptr, 0);
    ASSERT_NE(shopUnder(map), nullptr);
    EXPECT_EQ(shopUnder(map)->getTab(), BoxShop::kTabDiamond);
}

TEST_F(ShopOpenersTest, TheBottomBarOpensTheShopAndThePackUntilThePackIsBought) {
    // The pack must count as not yet bought, or the bar would have no pack button to tap.
    settings().setBool("IsFirstCharge", false);
    FormStage* map = openMap();
    BoxBottom* bar = map->getBottom();
    ASSERT_NE(bar, nullptr);
    bar->btnClick(nullptr, 4);
    ASSERT_NE(shopUnder(bar), nullptr);
    EXPECT_EQ(shopUnder(bar)->getTab(), BoxShop::kTabDiamond);
    shopUnder(bar)->removeFromParent();

    tap(at(bar, "back/btn_7"));
    BoxFirstCharge* pack = find<BoxFirstCharge>(bar);
    ASSERT_NE(pack, nullptr);
    frames(30);
    tap(at(pack, "back/btn_ok"));
    frames(3);
    EXPECT_FALSE(visible(at(bar, "back/btn_7")));  // "first_charge" hid it
}

TEST_F(ShopOpenersTest, TheMapOffersThePackAtEveryThirdStageFromTheSixth) {
    const std::vector<int>& stages = Config::getChapters(1).stages;
    // Stars on the first five stages make the sixth the current one, which is where the offers
    // start.
    for (int j = 0; j < 5; ++j) user()->setStageStar(stages[static_cast<size_t>(j)], 1);
    settings().setBool("IsFirstCharge", false);
    EXPECT_NE(find<BoxFirstCharge>(openMap()), nullptr);
    // Same stage, but now the pack counts as bought, so the flag alone stops the offer.
    settings().setBool("IsFirstCharge", true);
    EXPECT_EQ(find<BoxFirstCharge>(openMap()), nullptr);
}

// The shop has to hang on the stage entry and not on the map, which is why shopUnder() is asked
// about the entry.
TEST_F(ShopOpenersTest, AStageEntryShortOfStaminaOpensTheDiamondTabInsideItself) {
    FormStage* map = openMap();
    BoxStage* entry = BoxStage::create(1, 1);
    ASSERT_NE(entry, nullptr);
    map->addChild(entry);
    frames(30);
    user()->setVit(0);  // after the top bar's first tick, which credits time away
    entry->onStartClick(nullptr);
    // The start is counted as refused, so the shop opens in place of the level.
    EXPECT_EQ(entry->refusedStarts(), 1);
    BoxShop* shop = shopUnder(entry);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getTab(), BoxShop::kTabDiamond);
    EXPECT_EQ(shop->getLocalZOrder(), 3);
}

TEST_F(ShopOpenersTest, ARevivePriceOutOfReachOpensTheRechargeTabOnTheLevel) {
    // With no diamonds the revive price is out of reach, so the press must lead to the shop.
    setItem("dm", 0);
    engine::Layer* level = show(engine::Layer::create());
    BoxRevive* offer = BoxRevive::create();
    ASSERT_NE(offer, nullptr);
    level->addChild(offer);
    frames(30);
    tap(at(offer, "back/btn_ok"));
    // The shop is added to the level next to the offer, not inside it.
    BoxShop* shop = shopUnder(level);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getTab(), BoxShop::kTabRecharge);
    // The offer stays open behind the shop, so the player can still take it after buying diamonds.
    EXPECT_EQ(offer->getParent(), level);
}

}  // namespace
