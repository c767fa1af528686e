// The tutorial overlay: the pass-through square of its hole, the dark mask, the hand and
// the message; and the first tutorial steps that the chapter map and the stage entry show
// on it, followed through the touch path.
#include <string>

#include "MapTestEnv.h"
#include "engine/ClippingNode.h"
#include "engine/Touch.h"
#include "game/NewGameLayer.h"
#include "scene/BoxNewbie.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"

namespace {

using engine::Vec2;
using maptest::MapTest;

// A full-screen layer under the overlay that counts the touches reaching it.
class TouchCounter : public engine::Layer {
public:
    static TouchCounter* create() { return engine::createAutoreleased<TouchCounter>(); }
    bool init() override {
        if (!engine::Layer::init()) return false;
        engine::TouchListener* listener = engine::TouchListener::create();
        listener->setSwallowTouches(true);
        listener->onBegan = [this](engine::Touch*) {
            ++began;
            return true;
        };
        engine::SceneRunner::instance().getEventDispatcher().addTouchListener(listener, this);
        return true;
    }
    int began = 0;
};

class BoxNewbieTest : public MapTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapTest::SetUp());
        engine::Scene* scene = engine::Scene::create();
        counter = TouchCounter::create();
        overlay = BoxNewbie::create();
        ASSERT_NE(overlay, nullptr);
        scene->addChild(counter);
        scene->addChild(overlay);
        runner().run(scene);
        runner().step(0.0);
    }
    // Whether a tap at the point reached the layer under the overlay.
    bool passes(const Vec2& at) {
        const int before = counter->began;
        runner().touchBegan(at);
        runner().touchEnded(at);
        return counter->began > before;
    }
    void step(const Vec2& centre) {
        overlay->clear();
        overlay->addTouchNode(centre, 100.0f, centre + Vec2(50.0f, 50.0f), false);
        overlay->updateView();
        overlay->setMess("Tap here", Vec2());
        overlay->show(1);
    }

    TouchCounter* counter = nullptr;
    BoxNewbie* overlay = nullptr;
};

TEST_F(BoxNewbieTest, OnlyTheMiddleSquareOfTheHoleLetsTouchesThrough) {
    // Before any hole the whole screen is closed.
    EXPECT_FALSE(passes(Vec2(360.0f, 640.0f)));

    const Vec2 c(360.0f, 600.0f);
    step(c);
    struct Case {
        Vec2 offset;
        bool through;
    };
    // The square's side is the radius: 50 each way, though the visible hole reaches 100.
    const Case cases[] = {{{0, 0}, true},     {{40, 0}, true},     {{-40, 0}, true},  {{0, 50}, true},
                          {{50, -50}, true},  {{60, 0}, false},    {{0, -60}, false}, {{90, 0}, false},
                          {{300, 300}, false}};
    for (const Case& k : cases) {
        EXPECT_EQ(passes(c + k.offset), k.through) << k.offset.x << ", " << k.offset.y;
    }

    // Hidden, it claims nothing anywhere.
    overlay->setVisible(false);
    EXPECT_TRUE(passes(c + Vec2(60.0f, 0.0f)));
    EXPECT_TRUE(passes(Vec2(10.0f, 10.0f)));
}

TEST_F(BoxNewbieTest, TheMaskDarkensAllButTheHoleAndFadesIn) {
    const Vec2 c(200.0f, 300.0f);
    step(c);
    engine::ClippingNode* mask = overlay->getMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(mask->isInverted());
    EXPECT_EQ(mask->getLocalZOrder(), -1);
    EXPECT_FALSE(mask->passesAt(c + Vec2(95.0f, 0.0f))) << "inside the round hole nothing is dark";
    EXPECT_TRUE(mask->passesAt(c + Vec2(105.0f, 0.0f)));
    engine::Node* shade = mask->getChildByTag(BoxNewbie::kShadeTag);
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getOpacity(), 0);
    seconds(0.2);
    EXPECT_EQ(shade->getOpacity(), BoxNewbie::kShownOpacity);

    // The hand points at the hole; the message sits where the step placed it.
    engine::Node* layout = overlay->getLayout();
    EXPECT_EQ(at(layout, "point")->getPosition(), c + Vec2(10.0f, -10.0f));
    EXPECT_TRUE(visible(at(layout, "point")));
    EXPECT_EQ(at(layout, "mess_back")->getPosition(), c + Vec2(50.0f, 50.0f));
    EXPECT_EQ(overlay->getMessage(), "Tap here");

    // A mirrored bubble, then an empty text: the bubble goes, the hand stays.
    overlay->addTouchNode(c, 100.0f, c, true);
    overlay->setMess("Again", Vec2());
    EXPECT_LT(at(layout, "mess_back")->getScaleX(), 0.0f);
    overlay->setMess("", Vec2());
    EXPECT_FALSE(visible(at(layout, "mess_back")));
    EXPECT_TRUE(visible(at(layout, "point")));

    // Cleared, there is no darkening until the next step.
    overlay->clear();
    EXPECT_EQ(overlay->getMask(), nullptr);
}

class TutorialEntryTest : public MapTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapTest::SetUp());
        Config::_isNewbie = true;
    }
    static BoxNewbie* overlayOf(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren()) {
            if (auto* overlay = dynamic_cast<BoxNewbie*>(child)) return overlay;
        }
        return nullptr;
    }
    static void tapAt(const Vec2& at) {
        runner().touchBegan(at);
        runner().touchEnded(at);
    }
};

TEST_F(TutorialEntryTest, TheMapPointsAtTheFirstStageAndLetsOnlyItBeTapped) {
    FormStage* map = show(FormStage::create(1));
    auto* overlay = dynamic_cast<BoxNewbie*>(map->getChildByTag(1011));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), 5);
    engine::Node* first = map->stageButton(1);
    const Vec2 hole = first->getParent()->convertToWorldSpace(first->getPosition());
    EXPECT_EQ(overlay->getHoleCentre(), hole);
    EXPECT_EQ(overlay->getHoleRadius(), 100.0f);
    EXPECT_EQ(overlay->getMessage(), "Click to start");
    EXPECT_EQ(at(overlay->getLayout(), "mess_back")->getPosition(), Vec2(400.0f, 500.0f));

    // The top bar's buttons are under the dark part: nothing opens.
    const std::size_t children = map->getChildren().size();
    tap(at(map, "add_1"));
    tap(at(map, "add_0"));
    EXPECT_EQ(map->getChildren().size(), children);
    tapAt(hole);
    EXPECT_NE(find<BoxStage>(map), nullptr);
    EXPECT_FALSE(overlay->isVisible()) << "the map hides its overlay once the stage is tapped";

    // Past the tutorial, no overlay.
    Config::_isNewbie = false;
    FormStage* later = show(FormStage::create(1));
    EXPECT_EQ(later->getChildByTag(1011), nullptr);
}

TEST_F(TutorialEntryTest, TheStageEntryLeadsToAnItemThenToStart) {
    FormStage* map = show(FormStage::create(1));
    map->getChildByTag(1011)->setVisible(false);
    BoxStage* box = BoxStage::create(1, 1);
    ASSERT_NE(box, nullptr);
    map->addChild(box);
    BoxNewbie* overlay = overlayOf(box);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLocalZOrder(), 5);
    EXPECT_EQ(overlay->getHoleCentre(), Vec2(360.0f, 570.0f));
    EXPECT_EQ(overlay->getMessage(), Config::getNewbie(0).messStr);
    seconds(1.5);  // the opening

    // "start" lies under the dark part while the step points at the item.
    tap(at(box->getBack(), "start"));
    EXPECT_FALSE(box->isStarted());
    tapAt(Vec2(360.0f, 570.0f));
    ASSERT_EQ(Config::_checkItem.size(), 1u) << "the middle slot is ticked";
    EXPECT_EQ(overlay->getHoleCentre(), Vec2(360.0f, 270.0f));
    EXPECT_EQ(overlay->getMessage(), Config::getNewbie(1).messStr);

    tapAt(Vec2(360.0f, 270.0f));
    EXPECT_TRUE(box->isStarted());
    EXPECT_FALSE(overlay->isVisible());

    // Through the mask into the first level, where the guided steps take over.
    ASSERT_TRUE(framesUntil([] { return find<NewGameLayer>() != nullptr; }, 200));
    NewGameLayer* level = find<NewGameLayer>();
    ASSERT_TRUE(framesUntil([level] { return level->newbieStep == 2; }, 40 * 20));
    ASSERT_NE(level->newbieBox, nullptr);
    EXPECT_TRUE(level->newbieBox->isVisible());
}

}  // namespace
