// The power buttons, the swap, the pause panel and the advert button in a level, pressed
// through the touch path, and the no-touch-dead-zone rule outside the tutorial.
#include <string>

#include "LevelTestEnv.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Particle.h"
#include "engine/SceneRunner.h"
#include "engine/Widget.h"
#include "scene/SoundSetting.h"
#include "store/BoxAd.h"
#include "store/BoxBuyItem.h"

namespace {

using engine::Vec2;
using leveltest::LevelTest;

// Fixture for a level that is already running: chapter 1, level 1 is started and brought into play
// before a test body runs. The helpers press buttons by their layout path and read the outcome
// back from the label, the launcher or the profile.
class LevelItemsTest : public LevelTest {
protected:
    void SetUp() override {
        // A fatal assertion in the base SetUp returns from that function alone, so this wrapper is
        // what stops the derived one from starting a level on a half-built environment.
        ASSERT_NO_FATAL_FAILURE(LevelTest::SetUp());
        ASSERT_NE(start(1, 1), nullptr);
        ASSERT_TRUE(toPlay());
    }
    void tap(const std::string& path) { tapCentre(layer->findUi(path)); }
    // addItemNum takes a difference, not a total: holding 5 and wanting 2 adds -3.
    static void setItems(const std::string& id, int n) { user()->addItemNum(id, n - user()->getItemNum(id)); }
    std::string current() const {
        ItemBubble* b = layer->frog->getCurBubble();
        return b == nullptr ? "<none>" : b->infoRef().idStr;
    }
    // The cast gives null both for a missing node and for a node that is not a label; either way
    // the placeholder text makes the comparison fail.
    std::string label(const std::string& path) const {
        auto* l = dynamic_cast<engine::Label*>(layer->findUi(path));
        return l == nullptr ? "<no label>" : l->getString();
    }
    // The item count as the next launch reads it from the saved profile.
    int savedItems(const std::string& id) {
        const int n = relaunch()->getItemNum(id);
        // The layer keeps its own pointer to the profile. After the relaunch it is pointed at the
        // current one, so that later presses in the same test spend from the profile that the test
        // reads.
        layer->user = user();
        return n;
    }
    // Counter of power button presses. It rises for refused presses too, so the tests use it to
    // tell a press that was turned down from one that never arrived.
    static int presses() { return user()->getTaskTypeNum(1); }
};

TEST_F(LevelItemsTest, EachItemButtonSpendsOneItemAndLoadsItsBubbleOnce) {
    struct Case {
        int tag;
        const char* item;
        const char* bubble;
    };
    const Case cases[] = {{1, "light", "t"}, {2, "colour", "c"}, {3, "energy", "q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The previous round leaves its item armed, and an armed item makes the next press spend
        // nothing. Both fields are cleared so that each round starts as if no item were waiting.
        layer->itemShotArmed = false;
        layer->energyShot = 0;
        setItems(c.item, 2);
        // The counters run on from round to round, so their values are taken here and compared as
        // differences.
        const int used = settingInt("Task_7");
        const int pressed = presses();
        const std::string button = "skill_frame_" + std::to_string(c.tag);
        tap(button + "/skill");
        EXPECT_EQ(user()->getItemNum(c.item), 1);
        EXPECT_EQ(current(), c.bubble);
        EXPECT_EQ(label(button + "/count"), "1");
        EXPECT_TRUE(layer->itemShotArmed);
        // Of the three items just the one on button 3 arms an energy shot as well.
        EXPECT_EQ(layer->energyShot, c.tag == 3 ? 1 : 0);
        EXPECT_EQ(settingInt("Task_7"), used + 1);
        EXPECT_EQ(presses(), pressed + 1);

        // A second press while the item bubble waits: only the press is counted.
        layer->frog->replaceBubble("1", 0);
        // With an ordinary bubble back in the launcher, the refusal cannot come from the item
        // bubble itself; itemShotArmed is still set from the first press.
        tap(button + "/skill");
        EXPECT_EQ(user()->getItemNum(c.item), 1);
        EXPECT_EQ(current(), "1");
        EXPECT_EQ(settingInt("Task_7"), used + 1);
        EXPECT_EQ(presses(), pressed + 2);
        EXPECT_EQ(savedItems(c.item), 1) << "the spent item is saved at once";
    }
}

TEST_F(LevelItemsTest, AnItemButtonWithoutTheItemOpensItsPurchaseAndPausesUntilItCloses) {
    struct Case {
        int tag;
        const char* item;
        int kind;
    };
    // Frame 0 belongs to the role power, so item buttons count from 1 while the purchase kinds
    // count from 0: the kind is the tag minus 1.
    const Case cases[] = {{1, "light", 0}, {2, "colour", 1}, {3, "energy", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        setItems(c.item, 0);
        const std::string before = current();
        const int pressed = presses();
        tap("skill_frame_" + std::to_string(c.tag) + "/skill");
        BoxBuyItem* box = find<BoxBuyItem>(layer);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getKind(), c.kind);
        EXPECT_TRUE(layer->paused);
        EXPECT_EQ(user()->getItemNum(c.item), 0);
        EXPECT_EQ(current(), before);
        EXPECT_FALSE(layer->itemShotArmed);
        EXPECT_EQ(presses(), pressed + 1);

        // The paused level does not play under the box.
        const float timer = layer->newbieTimer;
        const int shots = layer->shotsLeft;
        // Half a second of frames runs with the box open. The timer is compared for exact equality
        // because a paused level must not add even one frame's time to it.
        seconds(0.5);
        EXPECT_EQ(layer->shotsLeft, shots);
        EXPECT_EQ(layer->newbieTimer, timer);
        // This press lands on the box's shade, so it neither opens a second box nor counts as a
        // press; the total checked after the loop relies on that.
        tap("skill_frame_" + std::to_string(c.tag) + "/skill");
        EXPECT_EQ(count<BoxBuyItem>(layer), 1) << "its shade keeps the buttons under it";

        box->buyClick(nullptr, BoxBuyItem::kExit);
        EXPECT_FALSE(layer->paused);
        // The pause ends inside the click, but the box is looked for after one more step, which
        // passes no time and so leaves the level where it was.
        runner().step(0.0);
        EXPECT_EQ(find<BoxBuyItem>(layer), nullptr);
    }
    // Three rounds with two taps each make six taps, yet 3 is expected: the tap on the shade in
    // each round is not counted.
    EXPECT_EQ(relaunch()->getTaskTypeNum(1), 3) << "every press that reached a button is saved";
    layer->user = user();
}

TEST_F(LevelItemsTest, ABoughtItemShowsInItsCount) {
    setItems("energy", 0);
    setItems("dm", 1000);
    tap("skill_frame_3/skill");
    BoxBuyItem* box = find<BoxBuyItem>(layer);
    ASSERT_NE(box, nullptr);
    // Passing the box's own kind buys the item, whereas kExit closes the box. The box therefore
    // stays open here and the count label has to change underneath it.
    box->buyClick(nullptr, box->getKind());
    EXPECT_EQ(user()->getItemNum("energy"), 1);
    EXPECT_EQ(label("skill_frame_3/count"), "1");
    EXPECT_TRUE(layer->paused) << "until the box closes";
}

TEST_F(LevelItemsTest, TheRolePowerNeedsAFullBar) {
    // A missing skill record gives a capacity of 0. The bar would then be set to -1 below and the
    // test would say nothing about a nearly full one.
    ASSERT_GT(layer->powerMax, 0);
    layer->power = static_cast<float>(layer->powerMax) - 1.0f;
    const std::string before = current();
    const int pressed = presses();
    // One point short of full, the press is counted but loads nothing, and the bar keeps what it
    // had.
    tap("skill_frame_0/skill");
    EXPECT_EQ(current(), before);
    EXPECT_EQ(layer->power, static_cast<float>(layer->powerMax) - 1.0f);
    EXPECT_EQ(settingInt("Task_4"), 0);
    EXPECT_EQ(presses(), pressed + 1);

    layer->power = static_cast<float>(layer->powerMax);
    // Power is written directly here, so the flag and the particle that go with a full bar are set
    // by hand. Otherwise the checks that the press clears them would hold without the press doing
    // anything.
    layer->powerReady = true;
    layer->powerParticle->setVisible(true);
    tap("skill_frame_0/skill");
    EXPECT_EQ(current(), "z");
    EXPECT_EQ(layer->power, 0.0f);
    EXPECT_FALSE(layer->powerReady);
    EXPECT_FALSE(layer->powerParticle->isVisible());
    auto* bar = dynamic_cast<engine::LoadingBar*>(layer->findUi("skill_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->getPercent(), 0.0f);
    EXPECT_EQ(settingInt("Task_4"), 1);
}

TEST_F(LevelItemsTest, ALoadedPowerUpIsNeverReplacedByAnother) {
    // A bought item waits in the launcher: the full power bar stays full.
    setItems("colour", 1);
    tap("skill_frame_2/skill");
    ASSERT_EQ(current(), "c");
    layer->power = static_cast<float>(layer->powerMax);
    // The bar is full, so the waiting item is the reason for the refusal: the same press with the
    // same amount of power succeeds further down.
    tap("skill_frame_0/skill");
    EXPECT_EQ(current(), "c");
    EXPECT_EQ(layer->power, static_cast<float>(layer->powerMax));

    // The power bubble waits (the bar is spent): no item is taken for nothing.
    layer->itemShotArmed = false;
    // The armed flag and the item bubble are both taken away, which leaves the launcher as it is
    // when no power-up waits.
    layer->frog->replaceBubble("1", 0);
    tap("skill_frame_0/skill");
    ASSERT_EQ(current(), "z");
    setItems("light", 1);
    // No item is armed at this point, so it is the "z" bubble in the launcher that blocks the
    // press, and the one "light" stays in the profile.
    tap("skill_frame_1/skill");
    EXPECT_EQ(current(), "z");
    EXPECT_EQ(user()->getItemNum("light"), 1);
}

TEST_F(LevelItemsTest, TheSwapWorksOnlyInPlayAndKeepsOnePose) {
    const std::vector<std::string> queue = layer->frog->getBubbleQueue();
    // The first two entries are indexed below, so a shorter queue has to end the test here.
    ASSERT_GE(queue.size(), 2u);
    tap("change_btn");
    EXPECT_EQ(layer->frog->getBubbleQueue()[0], queue[1]);
    EXPECT_EQ(layer->frog->getBubbleQueue()[1], queue[0]);
    EXPECT_TRUE(layer->dancing);
    EXPECT_TRUE(layer->roleSwapNode->isVisible());
    EXPECT_FALSE(layer->roleNode->isVisible());

    // A second press during the pose swaps again (after the launcher's lock) without
    // restarting the pose; the pose ends on its own.
    seconds(0.3);
    tap("change_btn");
    // Two swaps cancel out: the bubble that was in front at the start is in front again.
    EXPECT_EQ(layer->frog->getBubbleQueue()[0], queue[0]);
    EXPECT_TRUE(layer->dancing);
    EXPECT_TRUE(framesUntil([this] { return !layer->dancing; }, 200));
    EXPECT_FALSE(layer->roleSwapNode->isVisible());
    EXPECT_TRUE(layer->roleNode->isVisible());

    // Out of play, nothing moves.
    seconds(0.3);
    // The wait above lets the launcher's lock run out first, so that the refusal below is owed to
    // the state and not to the lock.
    layer->changeState(kStateOver);
    const std::vector<std::string> over = layer->frog->getBubbleQueue();
    // The handler is called directly, which tests its own state check rather than whether a touch
    // still reaches the button.
    layer->onChangeBtnClick(nullptr);
    EXPECT_EQ(layer->frog->getBubbleQueue(), over);
    EXPECT_FALSE(layer->dancing);
}

TEST_F(LevelItemsTest, ThePausePanelHoldsTheLevelUntilItCloses) {
    tap("top/pause_btn");
    SoundSetting* panel = find<SoundSetting>(layer);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getType(), SoundSetting::kPause);
    EXPECT_TRUE(layer->paused);
    // Paused: no touch aims or fires, the launcher's bubble stays.
    const std::size_t flying = layer->logic->shootList.size();
    tapAt(Vec2(360.0f, 900.0f));
    EXPECT_EQ(layer->logic->shootList.size(), flying);

    engine::Node* ok = panel->getBack() != nullptr ? panel->getBack()->findChildByName("btn_ok") : nullptr;
    seconds(1.0);
    tapCentre(ok);
    EXPECT_FALSE(layer->paused);
    EXPECT_EQ(find<SoundSetting>(layer), nullptr);
}

TEST_F(LevelItemsTest, TheAdvertButtonAsksForAVideoAndFollowsTheAdvertState) {
    engine::Node* button = layer->findUi("btn_ad");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    // Sends an advert code the way the level receives it, through the notification it observes.
    auto post = [](int code) { engine::NotificationCenter::instance().post("E_SDK_AD_CB", engine::Integer::create(code)); };
    struct Case {
        int code;
        bool shown;
    };
    // Ready shows it, not ready and watched hide it, any other code leaves it.
    const Case cases[] = {{109, true}, {107, true}, {110, false}, {109, true}, {108, false}, {111, false}};
    for (const Case& c : cases) {
        post(c.code);
        EXPECT_EQ(button->isVisible(), c.shown) << c.code;
    }
    EXPECT_EQ(find<BoxAd>(layer), nullptr) << "a video nobody asked for pays nothing";

    post(109);
    // Recorded calls pile up during the test, so the request is checked as one more than before.
    const std::size_t asked = standIn_.callsTo("showSDKAd").size();
    tap("btn_ad");
    ASSERT_EQ(standIn_.callsTo("showSDKAd").size(), asked + 1);
    EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKAd").back().args[0]), 1500);
    EXPECT_TRUE(layer->paused);
    EXPECT_NE(find<SoundSetting>(layer), nullptr) << "the level waits behind the pause panel";

    // Watched: the reward box over the panel, once; the level stays paused.
    post(108);
    // The second report of the same video must not pay again: the first one used up the request.
    post(108);
    EXPECT_EQ(count<BoxAd>(layer), 1);
    EXPECT_EQ(find<BoxAd>(layer)->getLocalZOrder(), 110);
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(layer->paused);
    // Neither the reward box nor the watched video resumes the level; it takes this notification.
    engine::NotificationCenter::instance().post("CancelPause");
    EXPECT_FALSE(layer->paused);
}

TEST_F(LevelItemsTest, OutsideTheTutorialATouchAnywhereAboveTheLineFires) {
    // Where the tutorial's target lies in the layout.
    engine::Node* target = layer->findUi("newbie_node");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(layer->newbieBox, nullptr);
    // A node's position is in its parent's space, so the parent does the conversion to the world
    // point that is tapped.
    const Vec2 at = target->getParent()->convertToWorldSpace(target->getPosition());
    // The launcher has to be ready to shoot, or the tap would fire nothing and the test would
    // blame the dead zone.
    ASSERT_TRUE(framesUntil([this] { return layer->frog->getShoot(); }, 100));
    const std::size_t flying = layer->logic->shootList.size();
    tapAt(at);
    EXPECT_EQ(layer->logic->shootList.size(), flying + 1);
}

}  // namespace
