// Tickets: counted through the day's story starts, bought in the ticket dialog (saved with
// the diamonds), earned by a share; the dialog's way back to the stage entry; and a timed
// match played from the bottom bar to its result and back to the player's chapter.
#include <string>

#include "MapTestEnv.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "scene/BoxBottom.h"
#include "scene/BoxChange.h"
#include "scene/BoxGetTicket.h"
#include "scene/BoxStage.h"
#include "scene/BoxTimeStage.h"
#include "scene/BoxWin.h"
#include "scene/FormStage.h"
#include "store/BoxShop.h"

namespace {

using maptest::MapTest;
using maptest::PostLog;

class BoxGetTicketTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        engine::Clock::setUtcOffset(0);
        standIn_.setTime(gametest::kNow);
        settings().setInt("LastDayOfEnterWeek", Config::getTodayTime());
        quietMap();
    }
    void TearDown() override {
        engine::Clock::useSystemUtcOffset();
        MapTest::TearDown();
    }

    // The timed-match entry on the bar of a chapter map, opened by the bar's button.
    BoxTimeStage* openEntry(int chapter = 1) {
        map = show(FormStage::create(chapter));
        BoxBottom* bar = find<BoxBottom>(map);
        EXPECT_NE(bar, nullptr);
        if (bar == nullptr) return nullptr;
        tap(at(bar->getBack(), "btn_8"));
        return find<BoxTimeStage>(map);
    }
    BoxGetTicket* openTicketDialog() {
        BoxTimeStage* entry = openEntry();
        if (entry == nullptr) return nullptr;
        EXPECT_TRUE(entry->startOpensTicketDialog());
        tap(at(entry->getBack(), "start"));
        return find<BoxGetTicket>(map);
    }
    static bool touchable(engine::Node* n) {
        engine::Widget* w = widget(n);
        return w != nullptr && w->isTouchEnabled();
    }
    static std::string picture(engine::Node* n) {
        auto* b = dynamic_cast<engine::Button*>(n);
        return b == nullptr ? "<no button>" : b->getNormalPicture().name;
    }
    static int tickets() { return settings().getInt("WeekMatchTicket", 0); }

    FormStage* map = nullptr;
};

TEST_F(BoxGetTicketTest, StoryStartsFillTheFirstWay) {
    user()->setVit(100);
    settings().setInt("WeekMatchTicket", 0);
    map = show(FormStage::create(1));
    for (int start = 1; start <= 3; ++start) {
        BoxStage* stage = BoxStage::create(1, 1);
        map->addChild(stage);
        stage->onStartClick(nullptr);
        ASSERT_TRUE(stage->isStarted());
        map->removeChild(stage);
        if (start < 3) {
            EXPECT_EQ(tickets(), 0);
            BoxGetTicket* dialog = BoxGetTicket::create();
            map->addChild(dialog);
            EXPECT_EQ(text(at(dialog->getBack(), "polt_count")), std::to_string(start) + "/3");
            EXPECT_TRUE(touchable(at(dialog->getBack(), "btn_0")));
            map->removeChild(dialog);
        }
    }
    EXPECT_EQ(tickets(), 2);
    BoxGetTicket* dialog = BoxGetTicket::create();
    map->addChild(dialog);
    EXPECT_EQ(text(at(dialog->getBack(), "polt_count")), "3/3");
    EXPECT_FALSE(touchable(at(dialog->getBack(), "btn_0")));
    EXPECT_EQ(picture(at(dialog->getBack(), "btn_0")), "gres/img/santu/week_check.png");
    EXPECT_FALSE(visible(at(dialog->getBack(), "btn_0/week_gametime_play_2")));

    // With the tickets the entry's start starts the match.
    BoxTimeStage* entry = BoxTimeStage::create();
    map->addChild(entry);
    EXPECT_FALSE(entry->startOpensTicketDialog());
}

TEST_F(BoxGetTicketTest, BuyingATicketTakes99DiamondsAndSavesThem) {
    struct Case {
        int diamonds;
        bool bought;
    };
    for (const Case& c : {Case{99, true}, Case{98, false}, Case{500, true}}) {
        SCOPED_TRACE(c.diamonds);
        settings().setInt("WeekMatchTicket", 0);
        user()->addItemNum("dm", c.diamonds - user()->getItemNum("dm"));
        Config::saveUserData(true);
        BoxGetTicket* dialog = openTicketDialog();
        ASSERT_NE(dialog, nullptr);
        engine::RefPtr<BoxGetTicket> keep(dialog);
        PostLog top("UpdateTopInfo");
        PostLog startButton("UpdateStartBtn");
        tap(at(dialog->getBack(), "btn_1"));
        dialog->onBtnClick(nullptr, 1);  // a second tap on a dialog already gone buys nothing more

        const int left = c.bought ? c.diamonds - BoxGetTicket::kTicketPrice : c.diamonds;
        EXPECT_EQ(tickets(), c.bought ? 1 : 0);
        EXPECT_EQ(user()->getItemNum("dm"), left);
        // The diamonds are saved with the ticket: a kill now keeps both as they are.
        EXPECT_EQ(relaunch()->getItemNum("dm"), left);
        EXPECT_EQ(top.count, c.bought ? 1 : 0);
        EXPECT_EQ(startButton.count, c.bought ? 1 : 0);
        EXPECT_EQ(dialog->getParent() == nullptr, c.bought);
        // Short of diamonds: the shop's real-money tab over the map.
        EXPECT_EQ(count<BoxShop>(map), c.bought ? 0 : 2);
        if (BoxShop* shop = find<BoxShop>(map)) {
            EXPECT_EQ(shop->getParent(), map);
            EXPECT_EQ(shop->getTab(), BoxShop::kTabRecharge);
        }
        BoxTimeStage* entry = find<BoxTimeStage>(map);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->startOpensTicketDialog(), !c.bought);
    }
}

TEST_F(BoxGetTicketTest, TheFirstShareOfTheDayGivesOneTicket) {
    settings().setInt("WeekMatchTicket", 0);
    settings().setInt("FBShareTimes", 0);
    BoxGetTicket* dialog = openTicketDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(at(dialog->getBack(), "share_count")), "0/1");
    standIn_.clearCalls();
    tap(at(dialog->getBack(), "btn_2"));
    ASSERT_EQ(standIn_.callsTo("showSDKAd").size(), 1u);
    EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKAd")[0].args[0]), static_cast<int>(kActShare));

    PostLog startButton("UpdateStartBtn");
    Config::onSDKInfoCB(kInfoInvited, "");  // not a share
    EXPECT_EQ(tickets(), 0);
    Config::onSDKInfoCB(kInfoShared, "");
    Config::onSDKInfoCB(kInfoShared, "");  // a second share the same day
    EXPECT_EQ(tickets(), 1);
    EXPECT_EQ(settings().getInt("FBShareTimes", 0), 1);
    EXPECT_EQ(text(at(dialog->getBack(), "share_count")), "1/1");
    EXPECT_EQ(startButton.count, 1);
    // The entry beneath now starts the match.
    EXPECT_FALSE(find<BoxTimeStage>(map)->startOpensTicketDialog());

    // A new dialog shows the share as done.
    BoxGetTicket* again = BoxGetTicket::create();
    map->addChild(again);
    EXPECT_FALSE(touchable(at(again->getBack(), "btn_2")));
    EXPECT_FALSE(visible(at(again->getBack(), "btn_2/week_gametime_share_3")));
}

TEST_F(BoxGetTicketTest, PlayLeadsToTheCurrentStageEntryThroughTheMask) {
    BoxGetTicket* dialog = openTicketDialog();
    ASSERT_NE(dialog, nullptr);
    tap(at(dialog->getBack(), "btn_0"));
    tap(at(dialog->getBack(), "btn_0"));  // one change of scene only
    BoxChange* mask = find<BoxChange>();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getParent(), runner().getRunningScene());
    EXPECT_EQ(runner().getRunningScene()->getChildren().back(), mask);
    ASSERT_TRUE(framesUntil([] { return find<BoxStage>() != nullptr; }, 40));
    BoxStage* entry = find<BoxStage>();
    EXPECT_EQ(entry->getStageId(), Config::getCurStageID());
    // The new scene's mask covers the map (z 1) and the entry's character.
    engine::Scene* scene = runner().getRunningScene();
    EXPECT_NE(dynamic_cast<BoxChange*>(scene->getChildren().back()), nullptr);
    EXPECT_EQ(count<FormStage>(scene), 1);
}

TEST_F(BoxGetTicketTest, ATimedMatchFromTheBottomBarReturnsToThePlayersChapter) {
    settings().setInt("WeekMatchTicket", 1);
    starChapter(1, 3);
    user()->setCurChapters(2);
    BoxTimeStage* entry = openEntry(2);
    ASSERT_NE(entry, nullptr);
    seconds(1.0);
    tap(at(entry->getBack(), "start"));
    ASSERT_TRUE(entry->isStarted());
    ASSERT_TRUE(framesUntil([] { return find<NewGameLayer>() != nullptr && find<BoxChange>() == nullptr; }, 200));
    NewGameLayer* level = find<NewGameLayer>();
    ASSERT_EQ(level->gameType, kGameTime);
    EXPECT_EQ(user()->getCurChapters(), 2);

    // Time runs out.
    const int weekday = Config::_weekend;
    const int before = user()->getWeekMatchScore(weekday);
    level->timeModeLeft = 0.2f;
    ASSERT_TRUE(framesUntil([] { return find<BoxWin>() != nullptr; }, 400));
    BoxWin* win = find<BoxWin>();
    EXPECT_EQ(win->getMode(), 1);
    EXPECT_EQ(user()->getWeekMatchScore(weekday), before + user()->getCurScore());
    seconds(1.0);
    tap(at(win->getBack(), "continue"));
    ASSERT_TRUE(framesUntil([] { return find<FormStage>() != nullptr && find<BoxChange>() == nullptr; }, 100));
    EXPECT_EQ(find<FormStage>()->getChapter(), 2);
    EXPECT_EQ(user()->getCurChapters(), 2);
    // The entry is open again on the map, its start back on the ticket dialog.
    BoxTimeStage* again = find<BoxTimeStage>();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->startOpensTicketDialog());
    EXPECT_EQ(tickets(), 0);
}

}  // namespace
