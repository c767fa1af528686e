// The story stage entry: its display, the item selection, the checks and charges of a
// start with the profile saved after them, the day's story starts, and the way into the
// level through the mask.
#include <string>

#include "ContentOverride.h"
#include "MapTestEnv.h"
#include "engine/Sprite.h"
#include "game/NewGameLayer.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"

namespace {

using maptest::MapTest;
using maptest::PostLog;

// Puts a BoxStage on a chapter 1 map in each test, drives it by taps or by direct calls to its
// handlers, and reads the outcome from its nodes, Config::_checkItem, the settings and the
// profile. openBox shows a new map and keeps it in the shared map field, so that a test can add
// further dialogs to the same map. Profile values have to be set before the start they are meant
// to affect. Tests that care about saving compare the live user with the one relaunch() returns.
class BoxStageTest : public MapTest {
protected:
    // The dialog on a map of chapter 1, as a stage tap opens it.
    BoxStage* openBox(int stage) {
        map = show(FormStage::create(1));
        BoxStage* box = BoxStage::create(1, stage);
        EXPECT_NE(box, nullptr);
        if (box != nullptr) map->addChild(box);
        return box;
    }
    // addItemNum takes a change, not a total, so the difference is added: with 5 owned and a
    // target of 2 it passes -3.
    static void setItems(const std::string& id, int n) { user()->addItemNum(id, n - user()->getItemNum(id)); }
    // The items on offer depend on the level's winType, so the id is looked up for the stage and
    // not assumed. The cast makes the index unsigned; slot must not be negative.
    static std::string slotItem(int stage, int slot) {
        return Config::_startItemConfig[Config::getLevel(stage).winType].items[static_cast<std::size_t>(slot)].item.idStr;
    }
    // A node that is not a sprite gives a marker text, so the comparison fails with a readable
    // message instead of a null access.
    static std::string frameOf(engine::Node* node) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        return sprite == nullptr ? "<no sprite>" : sprite->getFrameName();
    }

    FormStage* map = nullptr;
};

TEST_F(BoxStageTest, ShowsTheStageAndThePricesOfItsItems) {
    user()->setStageStar(2, 2);
    setItems("f", 2);
    BoxStage* box = openBox(2);
    engine::Node* back = box->getBack();
    EXPECT_EQ(text(at(back, "level_num")), "2");
    EXPECT_TRUE(visible(at(back, "star_0")));
    EXPECT_TRUE(visible(at(back, "star_1")));
    EXPECT_FALSE(visible(at(back, "star_2")));
    EXPECT_TRUE(visible(at(back, "type_" + std::to_string(Config::getLevel(2).winType))));

    // An owned item shows its count and hides the price; the others show coin and price. Only f
    // was given a stock, so both branches depend on the profile holding none of the other items.
    for (int slot = 0; slot < 3; ++slot) {
        const std::string id = slotItem(2, slot);
        SCOPED_TRACE(id);
        engine::Node* button = at(back, "btn_" + std::to_string(slot));
        auto* b = dynamic_cast<engine::Button*>(button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getNormalPicture().name, "gres/img/santu/" + Config::getItem(id).iconStr);
        if (id == "f") {
            EXPECT_TRUE(visible(at(button, "count")));
            EXPECT_EQ(text(at(button, "count")), "X2");
            EXPECT_FALSE(visible(at(button, "cost")));
        } else {
            EXPECT_FALSE(visible(at(button, "count")));
            EXPECT_TRUE(visible(at(button, "coin")));
            EXPECT_EQ(text(at(button, "cost")), std::to_string(BoxStage::getItemPrice(id)));
        }
    }
    EXPECT_EQ(BoxStage::getItemPrice("f"), Config::getGoods("201").payPrice);
    EXPECT_EQ(BoxStage::getItemPrice("shield"), Config::getGoods("205").payPrice);
    EXPECT_EQ(BoxStage::getItemPrice("light"), 0);
}

TEST_F(BoxStageTest, TickingTogglesTheSelectionAndTheOwnedCount) {
    setItems("f", 2);
    BoxStage* box = openBox(1);
    // The rest of the test expects f in the middle slot, so a changed item table stops it here
    // with a clear cause.
    ASSERT_EQ(slotItem(1, 1), "f");
    engine::Node* back = box->getBack();
    seconds(1.0);  // the opening animation

    // The tutorial's two holes sit on the middle slot and on start.
    const auto centre = [](engine::Node* n) {
        // Converting the middle of the node's own content box gives its centre on screen whatever
        // its anchor point is.
        return n->convertToWorldSpace(engine::Vec2(n->getContentSize().width / 2, n->getContentSize().height / 2));
    };
    // A hole of radius 100 passes touches only within 50 of its centre each way, so a button moved
    // in the layout without its hole could leave the tutorial step impossible to tap.
    EXPECT_FLOAT_EQ(centre(at(back, "btn_1")).x, 360.0f);
    EXPECT_FLOAT_EQ(centre(at(back, "btn_1")).y, 570.0f);
    EXPECT_FLOAT_EQ(centre(at(back, "start")).x, 360.0f);
    EXPECT_FLOAT_EQ(centre(at(back, "start")).y, 270.0f);

    tap(at(back, "btn_1"));
    EXPECT_TRUE(visible(at(back, "btn_1/check")));
    // The label shows what would remain, 2 - 1 = 1, while the profile still holds 2 until a start
    // is accepted.
    EXPECT_EQ(text(at(back, "btn_1/count")), "X1");
    EXPECT_EQ(frameOf(at(back, "frame_1")), "bt_start_icon_2.png");
    EXPECT_EQ(frameOf(at(back, "tips")), Config::getItem("f").desStr);
    ASSERT_EQ(Config::_checkItem.size(), 1u);
    EXPECT_EQ(Config::_checkItem[0].idStr, "f");
    EXPECT_EQ(user()->getItemNum("f"), 2);  // nothing consumed yet

    // The selection goes from f, to f and slot 0, to slot 0 alone. Unticking must therefore remove
    // the matching item and not simply the last one added.
    box->onItemClick(nullptr, 0);
    box->onItemClick(nullptr, 1);  // unticked again
    EXPECT_FALSE(visible(at(back, "btn_1/check")));
    EXPECT_EQ(text(at(back, "btn_1/count")), "X2");
    EXPECT_EQ(frameOf(at(back, "frame_1")), "bt_start_icon_1.png");
    ASSERT_EQ(Config::_checkItem.size(), 1u);
    EXPECT_EQ(Config::_checkItem[0].idStr, slotItem(1, 0));
}

TEST_F(BoxStageTest, StartChecksStaminaAndCoinsAndChargesOnce) {
    ASSERT_EQ(slotItem(1, 0), "upball");
    const int fPrice = BoxStage::getItemPrice("f");
    const int upPrice = BoxStage::getItemPrice("upball");
    struct Case {
        const char* what;
        int vit, coins, ownedF;
        bool tickUpball, tickF;
        bool accepted;
        int vitAfter, coinsAfter, fAfter;
    };
    // A start takes 5 stamina, so 9 leaves 4 and 5 is just enough. In the last row the owned f
    // drops from 2 to 1 and only the upball is paid for in coins.
    const Case cases[] = {
        {"four stamina", 4, 1000, 2, false, false, false, 4, 1000, 2},
        {"coins one short", 5, upPrice - 1, 0, true, false, false, 5, upPrice - 1, 0},
        {"exactly enough", 5, upPrice, 0, true, false, true, 0, 0, 0},
        {"an owned f is used, not paid", 9, 50, 1, false, true, true, 4, 50, 0},
        {"an f not owned is paid", 9, 1000, 0, false, true, true, 4, 1000 - fPrice, 0},
        {"both", 9, 1000, 2, true, true, true, 4, 1000 - upPrice, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own profile, or the charges of the row before would change its
        // starting values.
        freshProfile();
        settings().setInt("PoltGameCount", 0);
        user()->setVit(c.vit);
        user()->setCoin(c.coins);
        setItems("f", c.ownedF);
        setItems("upball", 0);
        // Saving the starting values gives a refused start something to be compared with after
        // relaunch().
        Config::saveUserData(true);
        BoxStage* box = openBox(1);
        if (c.tickUpball) box->onItemClick(nullptr, 0);
        if (c.tickF) box->onItemClick(nullptr, 1);
        PostLog top("UpdateTopInfo");

        box->onStartClick(nullptr);
        box->onStartClick(nullptr);  // a second tap never charges again
        EXPECT_EQ(box->isStarted(), c.accepted);
        // Both taps count as refusals when the start is turned down; once a start is accepted, the
        // second tap is ignored without being counted.
        EXPECT_EQ(box->refusedStarts(), c.accepted ? 0 : 2);
        EXPECT_EQ(user()->getVit(), c.vitAfter);
        EXPECT_EQ(user()->getCoin(), c.coinsAfter);
        EXPECT_EQ(user()->getItemNum("f"), c.fAfter);
        // A paid upball goes with the start and is not left in the profile's stock.
        EXPECT_EQ(user()->getItemNum("upball"), 0);
        EXPECT_EQ(top.objects.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(settings().getInt("PoltGameCount", 0), c.accepted ? 1 : 0);

        // What was taken is in the saved profile.
        User* saved = relaunch();
        EXPECT_EQ(saved->getVit(), c.vitAfter);
        EXPECT_EQ(saved->getCoin(), c.coinsAfter);
        EXPECT_EQ(saved->getItemNum("f"), c.fAfter);
    }
}

TEST_F(BoxStageTest, TheThirdStartOfTheDayGivesTwoTicketsOnce) {
    // Four starts at 5 stamina take 20, so none is refused for lack of it.
    user()->setVit(100);
    settings().setInt("WeekMatchTicket", 1);
    // The third start raises the tickets from 1 to 3 and sets IsGetTodayTicket. On the fourth the
    // count stays at 3 and no tickets are added.
    const int counts[] = {1, 2, 3, 3};
    const int tickets[] = {1, 1, 3, 3};
    BoxStage* box = openBox(1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A dialog accepts one start only, so each further start needs a new one. No frames run in
        // between, so no scene change interrupts the loop.
        if (i > 0) {
            box = BoxStage::create(1, 1);
            map->addChild(box);
        }
        box->onStartClick(nullptr);
        ASSERT_TRUE(box->isStarted());
        EXPECT_EQ(settings().getInt("PoltGameCount", 0), counts[i]);
        EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), tickets[i]);
        EXPECT_EQ(settings().getBool("IsGetTodayTicket", false), i >= 2);
    }
}

TEST_F(BoxStageTest, AcceptedStartOpensTheStoryLevelThroughTheMask) {
    BoxStage* box = openBox(3);
    seconds(1.0);
    const int vit = user()->getVit();
    tap(at(box->getBack(), "start"));
    ASSERT_TRUE(box->isStarted());
    box->onExitClick(nullptr);  // spent stamina goes on to the level
    engine::Scene* mapScene = runner().getRunningScene();

    // The two waits bracket the change of scene: the map must still be running after 1.6 seconds
    // and the level must be there after 2.1.
    seconds(1.6);  // flying stamina icon, closing frames, most of the mask
    EXPECT_EQ(runner().getRunningScene(), mapScene);
    seconds(0.5);
    ASSERT_NE(runner().getRunningScene(), mapScene);
    NewGameLayer* level = find<NewGameLayer>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelInfo.id, 3);
    EXPECT_EQ(level->gameType, kGameStory);
    EXPECT_EQ(user()->getVit(), vit - BoxStage::kStartVit);
}

// A level that cannot start costs nothing: the entry refuses it before taking anything,
// and a level that fails to open after the charge gives everything back and leads to a
// map that still plays.
TEST_F(BoxStageTest, ALevelThatCannotStartCostsNothing) {
    allowError("cannot start");
    allowError("did not load");
    allowError("did not open");
    allowError("could not start");
    allowError("item_frog");
    quietMap();
    setItems("f", 1);
    // Above the cap, where no stamina regenerates between the checks.
    const int vit = user()->getVitMax() + 20;
    user()->setVit(vit);
    user()->setCoin(1000);
    Config::saveUserData(true);
    const int upPrice = BoxStage::getItemPrice("upball");
    {
        // The changed content lasts for this block only; the later starts need form_main.json
        // whole again.
        ContentOverride content;
        content.withoutNode("res/form_main.json", "shoot_bubbles");
        BoxStage* box = openBox(3);
        box->onItemClick(nullptr, 0);
        box->onItemClick(nullptr, 1);
        PostLog top("UpdateTopInfo");
        box->onStartClick(nullptr);
        seconds(3.0);
        EXPECT_FALSE(box->isStarted());
        // refusedStarts counts starts short of stamina or coins, not a level that cannot be
        // loaded.
        EXPECT_EQ(box->refusedStarts(), 0);  // no shop either
        EXPECT_EQ(box->getParent(), map);
        EXPECT_EQ(top.objects.size(), 0u);
        EXPECT_EQ(relaunch()->getVit(), vit);
        EXPECT_EQ(user()->getCoin(), 1000);
        EXPECT_EQ(user()->getItemNum("f"), 1);
        EXPECT_EQ(settings().getInt("PoltGameCount", 0), 0);
        EXPECT_TRUE(log.contains("has no \"shoot_bubbles\""));
    }
    {
        // The launcher is not among what the entry checks: the level fails after the charge.
        ContentOverride content;
        content.write("res/item_frog.json", "{ broken");
        BoxStage* box = openBox(3);
        box->onItemClick(nullptr, 0);
        box->onItemClick(nullptr, 1);
        engine::Scene* mapScene = runner().getRunningScene();
        box->onStartClick(nullptr);
        ASSERT_TRUE(box->isStarted());
        EXPECT_EQ(user()->getCoin(), 1000 - upPrice);
        // Created after the charge, so the single post counted below belongs to the refund.
        PostLog top("UpdateTopInfo");
        seconds(2.5);
        EXPECT_NE(runner().getRunningScene(), mapScene);
        EXPECT_EQ(find<NewGameLayer>(), nullptr);
        EXPECT_NE(find<FormStage>(), nullptr);
        EXPECT_EQ(top.objects.size(), 1u);
        EXPECT_TRUE(log.contains("stage 3 did not open"));
        User* saved = relaunch();
        EXPECT_EQ(saved->getVit(), vit);
        EXPECT_EQ(saved->getCoin(), 1000);
        EXPECT_EQ(saved->getItemNum("f"), 1);
    }
    // The map it returned to opens and starts a stage as ever.
    map = find<FormStage>();
    // The map stored by openBox belongs to the scene that was left, so new dialogs must go on the
    // one found now.
    ASSERT_NE(map, nullptr);
    BoxStage* again = BoxStage::create(1, 3);
    ASSERT_NE(again, nullptr);
    map->addChild(again);
    again->onStartClick(nullptr);
    seconds(2.5);
    NewGameLayer* level = find<NewGameLayer>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelInfo.id, 3);
    // Exactly one charge below the first value shows that neither failed start kept any stamina.
    EXPECT_EQ(user()->getVit(), vit - BoxStage::kStartVit);
}

TEST_F(BoxStageTest, ExitClosesTheDialogAndKeepsTheSelection) {
    // A role other than 0 is set first so that the reset on exit can be seen.
    user()->setRoleID(4);
    BoxStage* box = openBox(1);
    box->onItemClick(nullptr, 2);
    // Leaving the map could release the last reference to the dialog; this one keeps box valid for
    // the getParent() check after it closes.
    engine::RefPtr<BoxStage> keep(box);
    box->onExitClick(nullptr);
    // The dialog stays on the map while it closes and is removed only when that has finished,
    // within 0.6 seconds.
    EXPECT_EQ(box->getParent(), map);
    seconds(0.6);
    EXPECT_EQ(box->getParent(), nullptr);
    EXPECT_EQ(user()->getRoleID(), 0);
    EXPECT_EQ(relaunch()->getRoleID(), 0);
    // The selection lives in Config, not in the dialog, so the ticked item outlasts it.
    EXPECT_EQ(Config::_checkItem.size(), 1u);
    EXPECT_EQ(runner().getRunningScene(), map->getParent());
}

TEST_F(BoxStageTest, VideoButtonFollowsTheAdvertState) {
    BoxStage* box = openBox(1);
    engine::Node* video = at(box->getBack(), "video");
    EXPECT_FALSE(visible(video));
    // The callback has to reach a dialog that is already open, without it being built again.
    Config::onSDKAdCB(kAdReady);
    EXPECT_TRUE(visible(video));
    Config::onSDKAdCB(kAdWatched);
    EXPECT_FALSE(visible(video));
}

}  // namespace
