// The skill dialog: each skill's row and its upgrade for exactly its cost, read back by
// the level and the win dialog; too few coins; the top level; stored levels the table
// does not hold.
#include <string>

#include "StoreTestEnv.h"
#include "config/Bridge.h"
#include "engine/Sprite.h"
#include "game/NewGameLayer.h"
#include "scene/BoxWin.h"
#include "store/BoxEnhance.h"
#include "store/BoxShop.h"
#include "store/ItemEnhance.h"

namespace {

constexpr int kSkills = 5;

class BoxEnhanceTest : public storetest::StoreTest {
protected:
    BoxEnhance* open() {
        BoxEnhance* box = show(BoxEnhance::create());
        seconds(1.0);  // every row has slid in
        return box;
    }
    // c is the position in the table, starting at 0. It must exist, since [] on a map adds an
    // empty level for a missing key and levels would then count one too many.
    static const stRoleInfo& level(int position, int c) { return Config::_enhanceInfo[position][c]; }
    static int levels(int position) { return static_cast<int>(Config::_enhanceInfo[position].size()); }
    // Stars are numbered from 1 and the count ends at the first missing or hidden one, so the
    // row's length need not be known. A grey star adds nothing.
    static int litStars(ItemEnhance* row) {
        int lit = 0;
        for (int j = 1;; ++j) {
            auto* star = dynamic_cast<engine::Sprite*>(at(row->getBack(), "star_" + std::to_string(j)));
            if (star == nullptr || !star->isVisible()) return lit;
            lit += star->isGreyed() ? 0 : 1;
        }
    }
    // Positions 0 to 2 show percentages, 3 and 4 plain numbers. Below the top the row advertises
    // the next level with a plus sign: a next rate of 5 reads "+5%" at position 0.
    static std::string rateText(int position, int c, bool next) {
        const bool percent = position <= 2;
        const int rate = level(position, next ? c + 1 : c).rate;
        return (next ? "+" : "") + std::to_string(rate) + (percent ? "%" : "");
    }
    static bool showsMax(ItemEnhance* row) {
        return !visible(at(row->getBack(), "enhance")) && at(row->getBack(), "icon/max") != nullptr;
    }
};

TEST_F(BoxEnhanceTest, EachSkillUpgradesForExactlyItsCostAndTheLevelReadsTheNewValue) {
    BoxEnhance* box = open();
    for (int i = 0; i < kSkills; ++i) {
        SCOPED_TRACE(i);
        // The loop reads entries up to position 2: the cost shown after one upgrade comes from
        // there.
        ASSERT_GE(levels(i), 3);
        const std::string key = "Skill" + std::to_string(i + 1);
        const int stored = settings().getInt(key, -1);
        EXPECT_EQ(stored, i == 4 ? 1 : 0);  // the first run's levels: every skill at position 0
        ItemEnhance* row = box->getRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(visible(at(row->getBack(), "txt_" + std::to_string(i + 1))));
        EXPECT_EQ(litStars(row), 0);
        EXPECT_EQ(text(at(row->getBack(), "rate")), rateText(i, 0, true));
        // The price of a step is stored with the level it leads to, so going from 0 to 1 costs
        // what entry 1 says.
        const int cost = level(i, 1).enchange;
        EXPECT_EQ(text(at(row->getBack(), "enhance/cost")), std::to_string(cost));

        user()->setCoin(cost);
        maptest::PostLog top("UpdateTopInfo");
        tap(at(row->getBack(), "enhance"));
        EXPECT_EQ(user()->getCoin(), 0);
        EXPECT_EQ(settings().getInt(key, -1), stored + 1);
        EXPECT_EQ(top.count, 1);
        EXPECT_EQ(litStars(row), 1);
        EXPECT_EQ(text(at(row->getBack(), "rate")), rateText(i, 1, true));
        EXPECT_EQ(text(at(row->getBack(), "enhance/cost")), std::to_string(level(i, 2).enchange));
        EXPECT_EQ(relaunch()->getCoin(), 0);  // saved
    }
    EXPECT_EQ(reportsOf(kReportSkillUp), kSkills);
    const auto reports = standIn_.callsTo("showSDKInfo");
    ASSERT_FALSE(reports.empty());
    // The last row is skill 5, whose stored level has gone from 1 to 2.
    EXPECT_EQ(std::get<std::string>(reports.back().args[1]), "5--2");

    // The level and the win dialog read the new levels.
    engine::Scene* scene = NewGameLayer::createScene(1, Config::getChapters(1).stages.front(), kGameStory);
    ASSERT_NE(scene, nullptr);
    runner().run(scene);
    auto* layer = find<NewGameLayer>(scene);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->powerMax, level(0, 1).activeValue);
    EXPECT_EQ(layer->skill2Level, 1);
    EXPECT_EQ(layer->skill4Level, 1);
    EXPECT_EQ(layer->skill5Level, 2);  // the bomb's range is the stored value itself
    user()->setCurStage(Config::getChapters(1).stages.front());
    user()->setCurScore(1000);
    user()->setStar(1);
    BoxWin* win = show(BoxWin::create(0));
    ASSERT_NE(win, nullptr);
    // Position 2 is the third skill: its value is the score needed for one coin, and the integer
    // division drops the rest.
    EXPECT_EQ(win->getCoinsEarned(), 1000 / level(2, 1).activeValue);
}

TEST_F(BoxEnhanceTest, TooFewCoinsChangeNothingAndOpenTheShopOverTheDialog) {
    BoxEnhance* box = open();
    const int cost = level(0, 1).enchange;
    user()->setCoin(cost - 1);
    tap(at(box->getRow(0)->getBack(), "enhance"));
    EXPECT_EQ(user()->getCoin(), cost - 1);
    EXPECT_EQ(settings().getInt("Skill1", -1), 0);
    EXPECT_EQ(reportsOf(kReportSkillUp), 0);
    auto* shop = find<BoxShop>(box->getRoot());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getTab(), BoxShop::kTabDiamond);
}

TEST_F(BoxEnhanceTest, TheTopLevelShowsMaxAllStarsAndTheCurrentRate) {
    const int top = levels(0) - 1;
    settings().setInt("Skill1", top);
    settings().setInt("Skill5", levels(4));  // stored one above its position
    BoxEnhance* box = open();
    for (int i : {0, 4}) {
        SCOPED_TRACE(i);
        ItemEnhance* row = box->getRow(i);
        EXPECT_TRUE(showsMax(row));
        // Position 0 has no lit star, so the top level has one fewer than there are levels.
        EXPECT_EQ(litStars(row), levels(i) - 1);
        EXPECT_EQ(text(at(row->getBack(), "rate")), rateText(i, levels(i) - 1, false));
        user()->setCoin(100000);
        // The button is hidden at the top level, so the handler is called directly; it has to
        // refuse by itself and leave the coins.
        row->onEnchangeClick(nullptr, i);
        EXPECT_EQ(user()->getCoin(), 100000);
    }
    EXPECT_EQ(settings().getInt("Skill1", -1), top);
}

TEST_F(BoxEnhanceTest, StoredLevelsOutsideTheTableShowAtTheNearestAndASkillWithoutLevelsHasNoRow) {
    allowError("outside its");
    allowError("has no levels");
    settings().setInt("Skill1", 99);
    settings().setInt("Skill5", 0);
    // With positions 4 and 3 gone the top is 2, so the stored 4 falls back to 2 and shows two lit
    // stars.
    Config::_enhanceInfo[3].erase(4);
    Config::_enhanceInfo[3].erase(3);
    settings().setInt("Skill4", 4);
    Config::_enhanceInfo[1].clear();
    BoxEnhance* box = open();
    EXPECT_TRUE(showsMax(box->getRow(0)));
    EXPECT_EQ(litStars(box->getRow(4)), 0);
    EXPECT_TRUE(showsMax(box->getRow(3)));
    EXPECT_EQ(litStars(box->getRow(3)), 2);
    // The missing row keeps its index: the rows after it are still found at 3 and 4.
    EXPECT_EQ(box->getRow(1), nullptr);

    // The bomb range stored below its first level upgrades to that level's next one.
    user()->setCoin(level(4, 1).enchange);
    // The upgrade counts from the level shown, stored as 1, and not from the stored 0, so the
    // result is 2.
    tap(at(box->getRow(4)->getBack(), "enhance"));
    EXPECT_EQ(settings().getInt("Skill5", -1), 2);
}

TEST_F(BoxEnhanceTest, ClosingRemovesTheDialog) {
    BoxEnhance* box = open();
    // Holds the box alive after the scene lets go of it, so getParent below is still called on a
    // live object.
    engine::RefPtr<BoxEnhance> keep(box);
    tap(at(box->getBack(), "exit"));
    // A second close while the first is still running must do no harm.
    box->exitClick(nullptr);
    EXPECT_FALSE(visible(at(box->getBack(), "sv")));
    seconds(1.0);
    EXPECT_EQ(box->getParent(), nullptr);
}

}  // namespace
