// The store's content: the shop and its two cell kinds, the first-purchase pack, the
// reward list and the item purchase, with the nodes they look up and the ranges they
// play; the goods the code names and the frames the goods and their rewards show.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ContentChecks.h"
#include "config/Config.h"
#include "engine/FileLayer.h"

namespace {

using namespace contenttest;

// Checks the store's layouts, timelines and goods table against what the store code uses. The
// expected nodes come from fixed lists and from the loaded goods table, so the content has to be
// opened before layoutTable runs; SetUpTestSuite does that once for the suite. Each test gathers
// its findings as text in one vector and asserts at the end that it is empty, so a single run
// reports all the faults it found instead of stopping at the first.
constexpr int kBuyKinds = 3;
constexpr int kRewardGroups = 4;  // at least: packs, tiers and days may hold that many

// Call this only once the config is loaded: with an empty goods table no pack slot would be asked
// for, and the pack layout would pass with its slots unchecked.
std::vector<LayoutSpec> layoutTable() {
    using K = Kind;
    std::vector<LayoutSpec> all = {
        {"res/box_shop.csb",
         {{"cover"}, {"back"}, {"back/exit", K::Widget}, {"back/diamond", K::Button}, {"back/recharge", K::Button},
          {"back/pay_tips"}, {"back/sv", K::ScrollView}}},
        {"res/item_shop_normal.csb",
         {{"back"}, {"back/icon", K::Sprite}, {"back/buy_btn", K::Widget}, {"back/buy_btn/cost", K::Label},
          {"back/buy_btn/dm_icon", K::Sprite}, {"back/count", K::Label}, {"back/ex_back"},
          {"back/ex_back/ex_num", K::Label}}},
        {"res/box_first_charge.csb", {{"back"}, {"back/exit", K::Widget}, {"back/btn_ok", K::Widget}}},
        {"res/ani_kivra.csb", {}},
    };

    std::vector<NodeSpec> pack = {{"back"}, {"back/icon", K::Sprite}, {"back/buy_btn", K::Widget},
                                  {"back/buy_btn/cost", K::Label}, {"back/buy_btn/dm_icon", K::Sprite},
                                  {"back/count", K::Label}};
    // The pack cell must have a slot for every reward of the largest pack. If the goods of types 1
    // and 3 hold at most 4 rewards, item_0 to item_3 are required, each with its count label.
    size_t largestPack = 0;
    for (const auto& [id, goods] : Config::_goodsConfig) {
        if (goods.type == 1 || goods.type == 3) largestPack = std::max(largestPack, goods.goods.size());
    }
    for (size_t i = 0; i < largestPack; ++i) {
        const std::string slot = "back/item_" + std::to_string(i);
        pack.push_back({slot, K::Sprite});
        pack.push_back({slot + "/count", K::Label});
    }
    all.push_back({"res/item_shop_pack.csb", pack});

    std::vector<NodeSpec> reward = {{"itemBack"}, {"itemBack/btn_ok", K::Widget}};
    // Group n is laid out for exactly n rewards, so itemReward1 needs item1 and num1 while
    // itemReward4 needs item1 to item4 and num1 to num4. Both numberings start at 1, unlike the
    // pack slots above.
    for (int n = 1; n <= kRewardGroups; ++n) {
        const std::string group = "itemBack/itemReward" + std::to_string(n);
        reward.push_back({group});
        for (int i = 1; i <= n; ++i) {
            reward.push_back({group + "/item" + std::to_string(i), K::Sprite});
            reward.push_back({group + "/num" + std::to_string(i), K::Label});
        }
    }
    all.push_back({"res/box_reward.csb", reward});

    std::vector<NodeSpec> buy = {{"back"}, {"back/exit", K::Widget}, {"back/btn_ok", K::Widget},
                                 {"back/cur_dm_count", K::Label}, {"back/cost", K::Label}};
    // The numbering starts at 0, so the last index is kBuyKinds - 1: item_0 to item_2 and word_0
    // to word_2.
    append(buy, numbered("back/item_%d", 0, kBuyKinds - 1, K::Any));
    append(buy, numbered("back/word_%d", 0, kBuyKinds - 1, K::Any));
    all.push_back({"res/box_buy_item2.csb", buy});
    return all;
}

// The momo and nini files appear here but not in layoutTable, so this suite checks their frame
// ranges and no nodes.
std::vector<TimelineSpec> timelineTable() {
    return {
        {"res/box_shop.csb", {}, {{0, 50}, {100, 130}}},
        {"res/box_first_charge.csb", {}, {{0, 60}, {100, 260}, {300, 360}}},
        {"res/ani_kivra_momo_1.csb", {}, {{0, 50}, {100, 450}, {500, 550}}},
        {"res/ani_kivra_nini_1.csb", {}, {{0, 50}, {100, 450}, {500, 550}}},
        {"res/ani_kivra.csb", {}, {{0, 120}}},
    };
}

class StoreContentTest : public ContentSuite {
protected:
    static void SetUpTestSuite() { openContent(true); }
};

TEST_F(StoreContentTest, LayoutsLoadWithoutAnErrorAndHoldEveryNodeTheStoreLooksUp) {
    std::vector<std::string> faults = layoutFaults(layoutTable());
    // The second pass hands load the same vector, so trouble met while a file loads is reported
    // beside the missing nodes.
    for (const LayoutSpec& spec : layoutTable()) load(spec.file, &faults);
    for (const std::string& fault : timelineFaults(timelineTable())) faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(StoreContentTest, TheShopTableHoldsWhatTheStoreReadsAndEveryFrameItShows) {
    std::vector<std::string> faults;
    // The item purchase prices and the first-purchase pack.
    for (const char* id : {"302", "303", "304", "103"}) {
        const stGoodsInfo goods = Config::getGoods(id);
        // An empty idStr is taken to mean that the id was not found. Type 0 marks goods that the
        // shop does not list, which the checks on listed goods below skip.
        if (goods.idStr.empty() || goods.type != 0 || goods.payPrice <= 0)
            faults.push_back(std::string("goods ") + id + ": missing, listed or free");
    }
    // Goods of every listed type, on both tabs.
    std::set<int> types;
    for (const auto& [id, goods] : Config::_goodsConfig) types.insert(goods.type);
    for (int type : {1, 2, 3, 4})
        if (types.count(type) == 0) faults.push_back("no goods of type " + std::to_string(type));

    // A set, because many goods may share an icon and each frame needs looking up only once.
    std::set<std::string> frames = {"shop_meiyuan.png"};
    for (const auto& [id, goods] : Config::_goodsConfig) {
        if (goods.type == 0) continue;
        frames.insert(goods.iconStr);
        if (goods.goods.empty()) faults.push_back("goods " + id + ": no rewards");
        for (const stRewardInfo& r : goods.goods) {
            if (r.item.idStr.empty()) faults.push_back("goods " + id + ": a reward the item table lacks");
            frames.insert(r.item.iconStr);
        }
        // The empty test has to come first, since front() on an empty vector is undefined. A type
        // 4 goods without rewards is therefore reported twice, here and by the check above.
        if (goods.type == 4 && (goods.goods.empty() || goods.goods.front().item.idStr != "dm"))
            faults.push_back("goods " + id + ": a real-money goods must grant diamonds first");
        // Pay index 1 already stands for a login, so goods sold for real money must use another
        // index.
        if (goods.type == 4 && goods.payIndex == 1) faults.push_back("goods " + id + ": pay index 1 is a login");
    }
    for (const char* picture : {"gres/img/santu/shop_icon_1.png", "gres/img/santu/shop_icon_2.png"})
        if (!engine::FileLayer::instance().exists(picture)) faults.push_back(std::string("no picture ") + picture);
    for (const std::string& frame : missingFrames(frames)) faults.push_back("frame in no sheet: " + frame);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

}  // namespace
