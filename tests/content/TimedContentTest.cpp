// The timed match's content: the entry and ticket dialogs with every node the code looks
// up and the ranges it plays; the pictures loaded by path; the week table's tiers, the
// start-item set and the records that host the match.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ContentChecks.h"
#include "config/Config.h"
#include "engine/FileLayer.h"
#include "scene/BoxTimeStage.h"

namespace {

using namespace contenttest;

// Checks the timed match's two dialogs, the pictures and frames they show, and the tables that
// supply its tiers, start items and host level. Slot counts, tier lookups and the host level come
// from BoxTimeStage itself, so the expectations follow that class when its constants change.
// SetUpTestSuite opens the content first, because the tiers and items are read from the loaded
// config. Missing nodes and files are collected and reported together, while the table checks use
// ASSERT wherever a later line depends on the value.
std::vector<LayoutSpec> layoutTable() {
    using K = Kind;
    std::vector<NodeSpec> entry = {{"cover"}, {"back"}, {"back/video", K::Widget}, {"back/exit", K::Widget},
                                   {"back/start", K::Button}, {"back/tips", K::Sprite},
                                   {"back/daily_receive", K::Widget}, {"back/week_receive", K::Widget},
                                   {"back/switch_left", K::Widget}, {"back/switch_right", K::Widget},
                                   {"back/week_time_day", K::Label}, {"back/week_time", K::Label},
                                   {"back/daily_time", K::Label}, {"back/score_week", K::Label},
                                   {"back/score_daily", K::Label}, {"back/daily_reward_count", K::Label},
                                   {"back/daily_reward", K::Sprite}, {"back/probar_week", K::Bar},
                                   {"back/probar_daily", K::Bar}, {"back/daily_check"}, {"back/week_check"}};
    append(entry, numbered("back/frame_%d", 0, BoxTimeStage::kSlots - 1, K::Sprite));
    for (int slot = 0; slot < BoxTimeStage::kSlots; ++slot) {
        const std::string button = "back/btn_" + std::to_string(slot);
        entry.push_back({button, K::Button});
        // The two texts must be labels, whereas the coin and the check mark are listed without a
        // kind.
        for (const char* part : {"count", "cost"}) entry.push_back({button + "/" + part, K::Label});
        for (const char* part : {"coin", "check"}) entry.push_back({button + "/" + part});
    }
    std::vector<NodeSpec> ticket = {{"back"},
                                    {"back/exit", K::Widget},
                                    {"back/btn_0", K::Button},
                                    {"back/btn_0/week_gametime_play_2"},
                                    {"back/btn_1", K::Widget},
                                    {"back/btn_2", K::Button},
                                    {"back/btn_2/week_gametime_share_3"},
                                    {"back/polt_count", K::Label},
                                    {"back/share_count", K::Label}};
    return {{"res/box_time_stage.csb", entry}, {"res/box_week_ticket.csb", ticket}};
}

class TimedContentTest : public ContentSuite {
protected:
    static void SetUpTestSuite() { openContent(true); }
};

TEST_F(TimedContentTest, DialogsHoldEveryNodeAndRangeTheCodeUses) {
    std::vector<std::string> faults = layoutFaults(layoutTable());
    for (const LayoutSpec& spec : layoutTable()) load(spec.file, &faults);
    // Only the entry dialog has ranges to check, an opening and a closing one, so the table is
    // written in place.
    for (const std::string& fault : timelineFaults({{"res/box_time_stage.csb", {}, {{0, 50}, {100, 130}}}}))
        faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << joined(faults);

    // The hidden marks show only once a tier is collected.
    engine::Node* entry = load("res/box_time_stage.csb");
    // ASSERT leaves the test here, so childPath is not handed a null root.
    ASSERT_NE(entry, nullptr);
    for (const char* mark : {"back/daily_check", "back/week_check"}) {
        engine::Node* n = childPath(entry, mark);
        ASSERT_NE(n, nullptr);
        // The marks must be hidden in the layout itself, as nothing has run on the freshly loaded
        // tree that could hide them.
        EXPECT_FALSE(n->isVisible()) << mark;
    }
}

TEST_F(TimedContentTest, PicturesAndFramesTheCodeNames) {
    std::vector<std::string> missing;
    std::set<std::string> files = {"gres/img/santu/week_match_0.png", "gres/img/santu/week_match_1.png",
                                   "gres/img/santu/week_check.png"};
    // For a start item, iconStr names a picture on disk and desStr a sheet frame, which is
    // collected further down. For a tier's reward, iconStr is the frame name instead.
    for (const stRewardInfo& item : Config::_startItemConfig[2].items) files.insert("gres/img/santu/" + item.item.iconStr);
    for (const std::string& file : files)
        if (!engine::FileLayer::instance().exists(file)) missing.push_back(file);

    // Every tier's first reward is shown by its icon frame.
    std::set<std::string> frames = {"bt_start_icon_1.png", "bt_start_icon_2.png"};
    for (int level = 1; level <= BoxTimeStage::kDailyTiers; ++level) {
        const stWeekInfo* tier = BoxTimeStage::dailyTier(level);
        // A missing tier or one without rewards is passed over here because the table test below
        // fails on it.
        if (tier != nullptr && !tier->rewards.empty()) frames.insert(tier->rewards.front().item.iconStr);
    }
    for (const stRewardInfo& item : Config::_startItemConfig[2].items) frames.insert(item.item.desStr);
    for (const std::string& frame : missingFrames(frames)) missing.push_back(frame);
    EXPECT_TRUE(missing.empty()) << joined(missing);
}

TEST_F(TimedContentTest, TablesHoldTheTiersItemsAndTheHostRecords) {
    // Starting at 0 makes the first tier's score positive as well. Scores must rise strictly: 100,
    // 200, 300 passes, while 100, 200, 200 fails at the third tier.
    int previous = 0;
    for (int level = 1; level <= BoxTimeStage::kDailyTiers; ++level) {
        // Adds the level to any failure message inside the loop, which would otherwise not tell
        // which tier failed.
        SCOPED_TRACE(level);
        const stWeekInfo* tier = BoxTimeStage::dailyTier(level);
        // Must be an ASSERT, since the next lines dereference the tier.
        ASSERT_NE(tier, nullptr);
        EXPECT_GT(tier->score, previous);
        EXPECT_FALSE(tier->rewards.empty());
        previous = tier->score;
    }
    const stWeekInfo* weekly = BoxTimeStage::weeklyTier();
    ASSERT_NE(weekly, nullptr);
    EXPECT_GT(weekly->score, 0);
    EXPECT_FALSE(weekly->rewards.empty());
    for (const auto* tier : {weekly, BoxTimeStage::dailyTier(1), BoxTimeStage::dailyTier(2), BoxTimeStage::dailyTier(3)})
        for (const stRewardInfo& reward : tier->rewards) EXPECT_GT(reward.count, 0) << reward.item.idStr;

    // Three slots, "f" among the two that take taps.
    const std::vector<stRewardInfo>& items = Config::_startItemConfig[2].items;
    // The exact size is asserted before indexing, because items[0] and items[1] are read directly
    // below.
    ASSERT_EQ(items.size(), 3u);
    // Only the first two positions count; "f" in the third slot would fail.
    EXPECT_TRUE(items[0].item.idStr == "f" || items[1].item.idStr == "f");
    for (const stRewardInfo& item : items) EXPECT_FALSE(item.item.iconStr.empty()) << item.item.idStr;
    EXPECT_GT(Config::getGoods("201").payPrice, 0);

    // The match: a timed record, its host level and the chapter of stage 1.
    ASSERT_FALSE(Config::_timeConfig.empty());
    // begin() may be dereferenced only because the table was just asserted to be non-empty. Just
    // the first record's time is checked.
    EXPECT_GT(Config::_timeConfig.begin()->second.time, 0);
    // Comparing the id confirms that the lookup returned the host level's own record.
    EXPECT_EQ(Config::getLevel(BoxTimeStage::kHostLevel).id, BoxTimeStage::kHostLevel);
    EXPECT_GE(Config::getChaptersID(1), 1);
}

}  // namespace
