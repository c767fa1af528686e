/*
 * Follows a real-money purchase from the shop's buy button, through a stored pending state, to a
 * single grant. The scripted platform answers with a chosen status, after a chosen number of
 * frames and a chosen number of times; some tests report through Config::onSdkPayCB themselves. A
 * report pays out only while a purchase with the same pay index is pending, and a refusal ends
 * that purchase. The diamonds start at 0, so their count shows directly what was granted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoreTestEnv.h"
#include "store/BoxFirstCharge.h"
#include "store/BoxShop.h"
#include "store/ItemShop.h"
#include "store/PaySettlement.h"

namespace {

constexpr const char* kPack = "101";  // 60 diamonds, pay index 2

class PaySettlementTest : public storetest::StoreTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StoreTest::SetUp());
        // Saved as well as set, so that a profile read back after a relaunch or restart also
        // starts from 0.
        setItem("dm", 0);
        Config::saveUserData(true);
        payIndex_ = Config::getGoods(kPack).payIndex;
    }

    BoxShop* openShop() {
        BoxShop* shop = show(BoxShop::create(BoxShop::kTabRecharge));
        frames(30);
        return shop;
    }
    // Calls the cell's handler directly, so the cell need not be scrolled into view. An unknown id
    // marks the test as failed but does not stop it.
    static void buy(BoxShop* shop, const std::string& id) {
        for (engine::Node* n : shop->getList()->getInnerContainer()->getChildren()) {
            auto* cell = dynamic_cast<ItemShop*>(n);
            if (cell != nullptr && cell->getInfo().idStr == id) return cell->buyClick(nullptr);
        }
        ADD_FAILURE() << "no cell " << id;
    }
    // The app killed and started again on the same data folder.
    void restart() {
        // Observers and scene go first, while the settings they may use are still open. The save
        // key has to be in place before initLoading() loads the stored data.
        engine::NotificationCenter::instance().clear();
        runner().reset();
        engine::Settings::instance().close();
        ASSERT_TRUE(engine::Settings::instance().open(dataDir()));
        Config::resetForTests();
        Config::_saveKey = BUBBLE_PROFILE_KEY;
        Config::initLoading();
    }

    int payIndex_ = 0;
};

TEST_F(PaySettlementTest, ARealMoneyPurchaseIsGrantedOnceSavedAndShownByTheShop) {
    standIn_.scriptPay(1, 1, 2);  // the platform answers twice
    gametest::PostLog top("UpdateTopInfo");
    BoxShop* shop = openShop();
    buy(shop, kPack);
    // Must be an ASSERT, since the next lines index the first call.
    ASSERT_EQ(standIn_.callsTo("showSDKPay").size(), 1u);
    EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKPay")[0].args[0]), Config::getGoods(kPack).payPrice);
    EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKPay")[0].args[1]), payIndex_);
    // No frame has passed since the press, so the purchase is recorded before an answer arrives
    // and nothing is granted yet.
    EXPECT_TRUE(PaySettlement::hasPending());
    EXPECT_EQ(user()->getItemNum("dm"), 0);

    frames(5);
    EXPECT_EQ(user()->getItemNum("dm"), 60);
    EXPECT_FALSE(PaySettlement::hasPending());
    EXPECT_EQ(shownRewards(), (std::vector<std::pair<std::string, int>>{{"dm", 60}}));
    EXPECT_EQ(count<BoxReward>(shop), 1);
    // Two answers, one post: the second finds no pending purchase.
    EXPECT_EQ(top.count, 1);
    EXPECT_EQ(relaunch()->getItemNum("dm"), 60);
}

TEST_F(PaySettlementTest, AReportAfterTheShopClosedStillSettles) {
    // The answer is due 80 frames after the purchase, so the shop is closed and gone before it
    // comes; the 60 frames stepped later carry the test past it.
    standIn_.scriptPay(1, 80, 1);
    BoxShop* shop = openShop();
    buy(shop, kPack);
    tap(at(shop, "back/exit"));
    seconds(1.0);
    ASSERT_EQ(find<BoxShop>(), nullptr);
    EXPECT_EQ(user()->getItemNum("dm"), 0);
    frames(60);
    EXPECT_EQ(user()->getItemNum("dm"), 60);
    EXPECT_EQ(find<BoxReward>(), nullptr);  // nobody to show it, nothing lost
}

TEST_F(PaySettlementTest, APendingPurchaseSurvivesARestart) {
    standIn_.scriptPay(1, 1, 0);  // no answer before the app dies
    buy(openShop(), kPack);
    frames(5);
    EXPECT_EQ(user()->getItemNum("dm"), 0);

    ASSERT_NO_FATAL_FAILURE(restart());
    // The memory of the old run is gone, so the pending purchase can only have come from the data
    // folder.
    EXPECT_TRUE(PaySettlement::hasPending());
    Config::onSdkPayCB(1, payIndex_);
    Config::onSdkPayCB(1, payIndex_);
    EXPECT_EQ(user()->getItemNum("dm"), 60);
    EXPECT_EQ(relaunch()->getItemNum("dm"), 60);
}

TEST_F(PaySettlementTest, ReportsWithoutAMatchingPurchaseGrantNothing) {
    // A social login completes with status 1, pay index 1; nothing was bought.
    Config::onSdkPayCB(1, 1);
    // The right pay index is not enough while no purchase is pending.
    Config::onSdkPayCB(1, payIndex_);
    EXPECT_EQ(user()->getItemNum("dm"), 0);

    // With a purchase pending, a login completion leaves it pending.
    standIn_.scriptPay(1, 1, 0);
    buy(openShop(), kPack);
    // Pay index 1 does not match the pack's 2.
    Config::onSdkPayCB(1, 1);
    EXPECT_EQ(user()->getItemNum("dm"), 0);
    EXPECT_TRUE(PaySettlement::hasPending());
    EXPECT_EQ(find<BoxReward>(), nullptr);
}

TEST_F(PaySettlementTest, ARefusedPaymentEndsThePurchaseWithNothing) {
    standIn_.scriptPay(0, 1, 1);
    buy(openShop(), kPack);
    frames(3);
    EXPECT_FALSE(PaySettlement::hasPending());
    Config::onSdkPayCB(1, payIndex_);  // too late: the purchase has ended
    EXPECT_EQ(user()->getItemNum("dm"), 0);
    EXPECT_EQ(find<BoxReward>(), nullptr);
}

TEST_F(PaySettlementTest, TheFirstPurchasePackIsGrantedOnceAndClosesWithItsList) {
    settings().setBool("IsFirstCharge", false);
    const int vit = user()->getVit();
    const int guides = user()->getItemNum("f");
    gametest::PostLog hidden("first_charge");
    BoxFirstCharge* box = show(BoxFirstCharge::create());
    frames(30);
    tap(at(box, "back/btn_ok"));
    frames(3);

    EXPECT_EQ(user()->getItemNum("dm"), 999);
    EXPECT_EQ(user()->getVit(), vit + 25);
    EXPECT_EQ(user()->getItemNum("f"), guides + 99);
    EXPECT_TRUE(settings().getBool("IsFirstCharge", false));
    EXPECT_EQ(hidden.count, 1);
    const std::vector<stRewardInfo>& goods = Config::getGoods("103").goods;
    // The reward list shows at most three entries: a pack of five goods would show 3.
    ASSERT_EQ(shownRewards().size(), std::min<size_t>(3, goods.size()));
    // The list sits beside the pack, not inside it, yet confirming it closes the pack too.
    EXPECT_EQ(find<BoxReward>()->getParent(), box->getParent());

    confirmReward();
    EXPECT_EQ(find<BoxFirstCharge>(), nullptr);

    // Paid again somehow: the one-time pack is not granted twice.
    allowError("first-purchase pack paid again");
    // Goes past the box straight to the settlement. The stored flag from the first purchase must
    // block the whole pack, so the diamonds stay at 999 and do not become 1998.
    PaySettlement::pay(Config::getGoods("103"));
    frames(3);
    EXPECT_EQ(user()->getItemNum("dm"), 999);
    EXPECT_EQ(hidden.count, 1);
    EXPECT_EQ(relaunch()->getItemNum("f"), guides + 99);
}

TEST_F(PaySettlementTest, AShopPaymentWhileThePackIsOpenGrantsOnlyTheDiamonds) {
    BoxFirstCharge* pack = show(BoxFirstCharge::create());
    BoxShop* shop = BoxShop::create(BoxShop::kTabRecharge);
    // Both boxes are in the scene when the report arrives; the pack must not take the shop's
    // payment for its own.
    pack->getParent()->addChild(shop);
    frames(30);
    buy(shop, kPack);
    frames(3);
    EXPECT_EQ(user()->getItemNum("dm"), 60);
    EXPECT_FALSE(settings().getBool("IsFirstCharge", false));
    EXPECT_EQ(count<BoxReward>(shop), 1);
    EXPECT_NE(find<BoxFirstCharge>(), nullptr);
}

}  // namespace
