// The tutorial's guided steps in the first level, followed through the touch path: the
// overlay's hole over each control, the half-second thresholds, the shots at the step's
// angle, and the end that clears the tutorial for good.
#include <string>
#include <variant>

#include "LevelTestEnv.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "scene/BoxNewbie.h"
#include "store/BoxBuyItem.h"

namespace {

using engine::Vec2;
using leveltest::LevelTest;

class LevelTutorialTest : public LevelTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LevelTest::SetUp());
        Config::_isNewbie = true;
        settings().setBool("IsNewbie", true);
        for (const char* item : {"light", "colour", "energy"}) user()->addItemNum(item, 2 - user()->getItemNum(item));
        ASSERT_NE(start(1, 1), nullptr);
        ASSERT_NE(layer->newbieBox, nullptr);
        ASSERT_NO_FATAL_FAILURE(introTakesNoTouch());
        ASSERT_TRUE(framesUntil([this] { return layer->newbieStep == 2; }, 40 * 20));
    }
    // Before the start tip ends the overlay has no hole: a tap on the target or on a
    // power button neither shoots nor spends nor moves the tutorial on.
    void introTakesNoTouch() {
        seconds(1.5);
        ASSERT_LT(layer->gameState, kStateReady);
        ASSERT_GT(layer->newbieTimer, 0.5f);
        const int light = user()->getItemNum("light");
        const int shots = layer->shotsLeft;
        tapAt(worldOf("newbie_node"));
        tapAt(worldOf("skill_frame_1/skill"));
        EXPECT_EQ(flying(), 0u);
        EXPECT_EQ(layer->shotsLeft, shots);
        EXPECT_EQ(user()->getItemNum("light"), light);
        EXPECT_EQ(layer->newbieStep, 0);
    }
    Vec2 hole() const { return layer->newbieBox->getHoleCentre(); }
    Vec2 worldOf(const std::string& path) const {
        engine::Node* node = layer->findUi(path);
        return node == nullptr ? Vec2(-1.0f, -1.0f) : node->getParent()->convertToWorldSpace(node->getPosition());
    }
    std::size_t flying() const { return layer->logic->shootList.size(); }
    std::string current() const {
        ItemBubble* b = layer->frog->getCurBubble();
        return b == nullptr ? "<none>" : b->infoRef().idStr;
    }
    // Lets the last shot settle and the step's half second pass.
    void waitForStep() {
        ASSERT_TRUE(framesUntil([this] { return layer->logic->shootList.empty() && layer->frog->getShoot(); }, 400));
        frames(24);
    }
};

TEST_F(LevelTutorialTest, TheTutorialStartsInPlayWithAFullPowerBar) {
    EXPECT_EQ(layer->gameState, kStatePlay);
    EXPECT_TRUE(layer->newbieBox->isVisible());
    EXPECT_EQ(layer->power, static_cast<float>(layer->powerMax));
    EXPECT_EQ(hole(), worldOf("newbie_node"));
    EXPECT_EQ(layer->newbieBox->getHoleRadius(), 100.0f);
    EXPECT_EQ(layer->newbieBox->getMessage(), Config::getNewbie(2).messStr);
    EXPECT_FLOAT_EQ(layer->frog->getFrogRotate(), -32.0f);

    // Anywhere but the hole the overlay swallows the touch: nothing aims or fires.
    frames(30);
    tapAt(Vec2(360.0f, 950.0f));
    EXPECT_EQ(flying(), 0u);
    EXPECT_EQ(layer->newbieStep, 2);
}

TEST_F(LevelTutorialTest, ATapCountsFromHalfASecondAPressOnlyAfterIt) {
    layer->newbieTimer = 0.4f;
    tapAt(hole());
    EXPECT_EQ(flying(), 0u) << "a tap at 0.4 s neither shoots";
    EXPECT_EQ(layer->newbieStep, 2) << "nor advances";
    layer->newbieTimer = 0.5f;
    tapAt(hole());
    EXPECT_EQ(flying(), 1u);
    EXPECT_FLOAT_EQ(layer->logic->shootList.back()->getRotation(), -32.0f);
    EXPECT_EQ(layer->newbieStep, 3);

    // Step 3 points at the role power; a press at exactly 0.5 s uses it but stays.
    EXPECT_EQ(hole(), worldOf("skill_frame_0/skill"));
    waitForStep();
    layer->newbieTimer = 0.5f;
    tapAt(hole());
    EXPECT_EQ(current(), "z");
    EXPECT_EQ(layer->newbieStep, 3);
    layer->newbieTimer = 0.525f;
    tapAt(hole());
    EXPECT_EQ(layer->newbieStep, 4);
}

TEST_F(LevelTutorialTest, AnItemStepWithoutTheItemOpensItsPurchaseAndStillMovesOn) {
    user()->addItemNum("colour", -user()->getItemNum("colour"));
    while (layer->newbieStep < 5) {
        ASSERT_NO_FATAL_FAILURE(waitForStep());
        tapAt(hole());
    }
    ASSERT_NO_FATAL_FAILURE(waitForStep());
    EXPECT_EQ(hole(), worldOf("skill_frame_2/skill"));
    tapAt(hole());
    BoxBuyItem* box = find<BoxBuyItem>(layer);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getKind(), 1);
    EXPECT_TRUE(layer->paused);
    EXPECT_EQ(layer->newbieStep, 6);
    // The box lies over the overlay: its own buttons take the touches.
    seconds(1.0);
    tapCentre(box->getBack() != nullptr ? box->getBack()->getChildByName("exit") : nullptr);
    EXPECT_FALSE(layer->paused);
    ASSERT_NO_FATAL_FAILURE(waitForStep());
    tapAt(hole());
    EXPECT_EQ(layer->newbieStep, 7);
}

TEST_F(LevelTutorialTest, EveryStepOpensItsControlAndTheEndClearsTheTutorial) {
    struct Step {
        int step;
        const char* control;  // the node under the hole
        float angle;          // the launcher's angle once the step began
        const char* loads;    // the bubble a press loads, or null for a shot
    };
    const Step steps[] = {
        {2, "newbie_node", -32.0f, nullptr},         {3, "skill_frame_0/skill", -32.0f, "z"},
        {4, "newbie_node", 0.0f, nullptr},           {5, "skill_frame_2/skill", 0.0f, "c"},
        {6, "newbie_node", 0.0f, nullptr},           {7, "skill_frame_1/skill", 0.0f, "t"},
        {8, "newbie_node", 36.0f, nullptr},          {9, "skill_frame_3/skill", 36.0f, "q"},
        {10, "newbie_node", 0.0f, nullptr},          {11, "newbie_node", 0.0f, nullptr},
    };
    const Vec2 targets[] = {{260, 700}, {360, 650}, {360, 650}, {675, 753}, {360, 753}, {360, 753}};
    int target = 0;
    int shots = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(s.step));
        ASSERT_NO_FATAL_FAILURE(waitForStep());
        ASSERT_EQ(layer->newbieStep, s.step);
        EXPECT_EQ(layer->newbieBox->getMessage(), Config::getNewbie(s.step).messStr);
        EXPECT_EQ(hole(), worldOf(s.control));
        EXPECT_FLOAT_EQ(layer->frog->getFrogRotate(), s.angle);
        if (s.loads == nullptr) {
            EXPECT_EQ(hole(), targets[target++]);
        }
        tapAt(hole());
        if (s.loads != nullptr) {
            EXPECT_EQ(current(), s.loads);
        } else {
            EXPECT_EQ(static_cast<int>(flying()), 1) << "the tap shoots";
            ++shots;
        }
        EXPECT_EQ(layer->newbieStep, s.step + 1);
    }
    EXPECT_EQ(shots, 6);
    EXPECT_EQ(layer->findUi("newbie_node")->getContentSize(), engine::Size(100.0f, 100.0f));

    // Step 12: the overlay is gone, the flags are cleared and saved, the platform is told.
    EXPECT_EQ(layer->newbieBox, nullptr);
    EXPECT_EQ(find<BoxNewbie>(layer), nullptr);
    EXPECT_FALSE(Config::_isNewbie);
    EXPECT_FALSE(settings().getBool("IsNewbie", true));
    EXPECT_EQ(relaunch()->getNewbie(), 1);
    layer->user = user();
    ASSERT_FALSE(standIn_.callsTo("showSDKAd").empty());
    EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKAd").back().args[0]), 1990);
    EXPECT_FALSE(layer->findUi("newbie_node")->isVisible());

    // Play goes on with plain touches, also where the target was.
    ASSERT_TRUE(framesUntil([this] { return layer->logic->shootList.empty() && layer->frog->getShoot(); }, 400));
    ASSERT_EQ(layer->gameState, kStatePlay);
    tapAt(Vec2(360.0f, 753.0f));
    EXPECT_EQ(flying(), 1u);
}

}  // namespace
