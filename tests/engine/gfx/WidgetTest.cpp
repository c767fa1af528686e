// Widgets: hit tests, clicks through real touches, pictures, bars, scroll and list views,
// clones and widgets built from layouts.
#include <cmath>
#include <limits>

#include "GfxTestSupport.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"

using namespace engine;

namespace {

// Reports its death, to see that a handler's widget outlives the handler.
class ProbeButton : public Button {
public:
    static ProbeButton* create(bool* dead) {
        auto* b = createAutoreleased<ProbeButton>();
        // Set after construction, as the button is made without arguments. The caller's flag must
        // outlive the button, because the destructor writes to it.
        b->dead_ = dead;
        return b;
    }
    ~ProbeButton() override {
        if (dead_ != nullptr) *dead_ = true;
    }

private:
    // Not owned; null means that nobody is told.
    bool* dead_ = nullptr;
};

// Gives the widget tests a scene with known sizes and two records: clicks holds the tags of
// clicked buttons, and ground holds the touches that got past the widgets. Comparing whole lists
// checks order and count together.
class WidgetTest : public gfxtest::GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Widget::registerLayoutTypes();  // another test may have replaced a type
        // At 30 x 20 this frame cannot be confused with gres/pic.png, which is 6 x 4, so a
        // widget's size tells which picture sized it.
        SpriteFrameCache::instance().add(SpriteFrame::create(nullptr, Rect(0, 0, 30, 20)), "btn_on.png");
    }
    SceneRunner& runner() { return SceneRunner::instance(); }

    // A button of 40 x 20 at (x, y) (lower-left), clicks recorded by tag.
    Button* button(Node* parent, float x, float y, int tag) {
        // A button holds one click listener, so a test that adds its own to this button replaces
        // the recording one and clicks stays empty.
        Button* b = Button::create();
        b->setContentSize(Size(40, 20));
        b->setPosition(x, y);
        b->setTag(tag);
        b->addClickListener([this](Ref* sender) { clicks.push_back(static_cast<Node*>(sender)->getTag()); });
        parent->addChild(b);
        return b;
    }
    // No step is needed between or after the two calls: touches are handled at once, not at the
    // next frame.
    void tap(const Vec2& p) {
        runner().touchBegan(p);
        runner().touchEnded(p);
    }
    // A listener under everything that claims every touch.
    void groundListener() {
        TouchListener* l = TouchListener::create();
        l->setSwallowTouches(true);
        l->onBegan = [this](Touch*) {
            // Returning true below claims the touch; without that the listener would never hear of
            // its end.
            ground.push_back("began");
            return true;
        };
        l->onEnded = [this](Touch*) { ground.push_back("ended"); };
        runner().getEventDispatcher().addTouchListener(l, scene);
    }

    std::vector<int> clicks;
    std::vector<std::string> ground;
};

TEST_F(WidgetTest, HitTestUsesTheTransformedRectangleAndTheFlags) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    scene->addChild(parent);
    // The parent doubles offsets and sizes: x runs from 100 + 2 * 10 to 120 + 2 * 40, and y from
    // 200 + 2 * 10 to 220 + 2 * 20.
    Button* b = button(parent, 10, 10, 1);  // world x 120..200, y 220..260

    // The edges belong to the button: two opposite corners hit, while a tenth of a unit beyond an
    // edge misses.
    const std::vector<std::pair<Vec2, bool>> points = {
        {Vec2(150, 240), true},   {Vec2(120, 220), true},    {Vec2(200, 260), true},
        {Vec2(119.9f, 240), false}, {Vec2(200.1f, 240), false}, {Vec2(150, 260.1f), false},
    };
    for (const auto& [p, hit] : points) EXPECT_EQ(b->hitTest(p), hit) << p.x << "," << p.y;

    // Rotation goes around the anchor, so the anchor moves to the middle and the position to (30,
    // 20), which is the same centre as before. In the world the turned button covers 140..180 by
    // 200..280.
    auto turn = [b](bool on) {
        b->setAnchorPoint(on ? Vec2(0.5f, 0.5f) : Vec2());
        b->setPosition(on ? Vec2(30, 20) : Vec2(10, 10));
        b->setRotation(on ? 90.0f : 0.0f);
    };
    // The cases share one button, so undo has to restore exactly what change altered, or later
    // cases would test the wrong state.
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        Vec2 point;
        bool hit;
    };
    // Points are chosen to tell old geometry from new. Resized, the button reaches (320, 420), so
    // (310, 410) is hit only with the new size. Turned, (145, 275) becomes a hit and (190, 240)
    // stops being one. Scaled to zero, the button shrinks onto (120, 220), and even that point
    // must miss.
    const std::vector<Case> cases = {
        {"hidden ancestor", [&] { parent->setVisible(false); }, [&] { parent->setVisible(true); }, Vec2(150, 240), false},
        {"hidden itself", [&] { b->setVisible(false); }, [&] { b->setVisible(true); }, Vec2(150, 240), false},
        {"disabled", [&] { b->setEnabled(false); }, [&] { b->setEnabled(true); }, Vec2(150, 240), false},
        {"touch off", [&] { b->setTouchEnabled(false); }, [&] { b->setTouchEnabled(true); }, Vec2(150, 240), false},
        {"resized: the new size", [&] { b->setContentSize(Size(100, 100)); }, [&] { b->setContentSize(Size(40, 20)); },
         Vec2(310, 410), true},
        {"scaled to nothing", [&] { b->setScale(0); }, [&] { b->setScale(1); }, Vec2(120, 220), false},
        // Centred on (160, 240) and turned a quarter: 40 wide, 80 high.
        {"rotated: inside", [&] { turn(true); }, [&] { turn(false); }, Vec2(145, 275), true},
        {"rotated: outside", [&] { turn(true); }, [&] { turn(false); }, Vec2(190, 240), false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(b->hitTest(c.point), c.hit) << c.what;
        c.undo();
        // The middle of the button is hit again once the change is undone, so a broken undo is
        // reported under its own case.
        EXPECT_TRUE(b->hitTest(Vec2(150, 240))) << "after " << c.what;
    }
}

TEST_F(WidgetTest, AClickIsAnEndOnTheWidgetAfterABeganOnIt) {
    Button* b = button(scene, 100, 100, 9);  // 100..140 x 100..120
    const Vec2 in(110, 110), out(300, 300);
    // Touch phases sent in order, and whether they should add up to a click.
    struct Gesture {
        const char* what;
        std::vector<std::pair<TouchPhase, Vec2>> steps;
        bool click;
    };
    // The first and last points decide: both must be on the button, and they may be different
    // points. Moves in between do not matter, and a cancelled touch never clicks, even on the
    // button.
    const std::vector<Gesture> gestures = {
        {"tap", {{TouchPhase::Began, in}, {TouchPhase::Ended, in}}, true},
        {"tap on the edge", {{TouchPhase::Began, Vec2(140, 120)}, {TouchPhase::Ended, Vec2(100, 100)}}, true},
        {"ends outside", {{TouchPhase::Began, in}, {TouchPhase::Ended, out}}, false},
        {"begins outside", {{TouchPhase::Began, out}, {TouchPhase::Ended, in}}, false},
        {"out and back in", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}}, true},
        {"cancelled", {{TouchPhase::Began, in}, {TouchPhase::Cancelled, in}}, false},
    };
    for (const Gesture& g : gestures) {
        clicks.clear();
        // Sent straight to the dispatcher, so a gesture can contain any phase, including a cancel.
        for (const auto& [phase, p] : g.steps) runner().getEventDispatcher().dispatchTouch(phase, p);
        EXPECT_EQ(clicks, g.click ? std::vector<int>{9} : std::vector<int>{}) << g.what;
        // A press left over from one gesture would leak into the next one.
        EXPECT_FALSE(b->isPressed()) << g.what;
    }

    // Pressed and highlighted while down; disabled before the end: no click.
    clicks.clear();
    runner().touchBegan(in);
    EXPECT_TRUE(b->isHighlighted());
    // Leaving the button drops the highlight but not the press, which is why coming back in can
    // still end in a click.
    runner().touchMoved(out);
    EXPECT_TRUE(b->isPressed());
    EXPECT_FALSE(b->isHighlighted());
    // The touch ends on the button again, so being disabled is the one thing that prevents the
    // click.
    b->setEnabled(false);
    runner().touchEnded(in);
    EXPECT_TRUE(clicks.empty());
    b->setEnabled(true);

    // Rebinding replaces; an empty callback removes.
    std::vector<std::string> calls;
    // Replaces the recording listener of the helper and is itself replaced before the tap, so
    // "first" must never appear.
    b->addClickListener([&](Ref*) { calls.push_back("first"); });
    b->addClickListener([&](Ref* sender) { calls.push_back("second " + std::to_string(static_cast<Widget*>(sender)->getTag())); });
    tap(in);
    b->addClickListener(nullptr);
    tap(in);
    EXPECT_EQ(calls, std::vector<std::string>{"second 9"});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(WidgetTest, ButtonsAndPanelsSwallowScrollViewsPassTouchesOn) {
    groundListener();
    // The three widgets lie far apart, so each tap below meets one widget at most and the ground
    // record shows what that widget did with it.
    Button* b = button(scene, 100, 100, 1);
    Panel* panel = Panel::create();
    panel->setContentSize(Size(50, 50));
    panel->setPosition(300, 300);
    scene->addChild(panel);
    ScrollView* sv = ScrollView::create();
    sv->setContentSize(Size(50, 50));
    sv->setPosition(500, 500);
    scene->addChild(sv);

    tap(Vec2(110, 110));
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_TRUE(ground.empty()) << "the button swallowed the tap";
    tap(Vec2(310, 310));
    EXPECT_EQ(ground, (std::vector<std::string>{"began", "ended"})) << "a panel takes no touch unless enabled";
    ground.clear();
    // A panel starts with touch off and lets taps through; switched on, it swallows them without
    // having a click listener.
    panel->setTouchEnabled(true);
    tap(Vec2(310, 310));
    EXPECT_TRUE(ground.empty());
    tap(Vec2(510, 510));
    EXPECT_EQ(ground, (std::vector<std::string>{"began", "ended"})) << "the scroll view passed it on";
    ground.clear();
    // Swallowing and clicking are independent: the button still gets its second click while the
    // ground hears the same tap.
    b->setSwallowTouches(false);
    tap(Vec2(110, 110));
    EXPECT_EQ(ground, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(clicks, (std::vector<int>{1, 1}));
}

TEST_F(WidgetTest, AHandlerMayRemoveItsDialogAndTheWidgetKeepsItsListener) {
    bool dead = false;
    Panel* dialog = Panel::create();
    scene->addChild(dialog);
    ProbeButton* ok = ProbeButton::create(&dead);
    ok->setContentSize(Size(40, 20));
    dialog->addChild(ok);
    // The frame drains the autorelease pool. Without it the pool's reference would keep the button
    // alive after the dialog is removed, and dead would not be set by the time of the check.
    step();  // only the tree holds them now
    bool aliveInside = false;
    ok->addClickListener([&](Ref* sender) {
        // This drops the last reference the tree has to the button while its own handler is
        // running. The button has to be kept alive until the handler returns, as the tag is still
        // read from it afterwards.
        dialog->removeFromParent();
        aliveInside = !dead && sender == ok;
        clicks.push_back(static_cast<Widget*>(sender)->getTag());
    });
    tap(Vec2(10, 10));
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(dead) << "gone once the handler returned";
    EXPECT_EQ(clicks.size(), 1u);
    // The button is gone, so the same point now hits nothing and the count stays at one.
    tap(Vec2(10, 10));
    EXPECT_EQ(clicks.size(), 1u);

    // A widget taken out with clean-up and put back takes touches again, with one listener.
    Button* pooled = button(scene, 0, 0, 5);
    // Holds the button while it is outside the tree, since removing it would otherwise let it die.
    RefPtr<Button> keep(pooled);
    pooled->removeFromParent();
    scene->addChild(pooled);
    // Turning touch on twice, or off and on, must not stack up listeners. A second one could
    // report one tap as two clicks.
    pooled->setTouchEnabled(false);
    pooled->setTouchEnabled(true);
    pooled->setTouchEnabled(true);
    EXPECT_EQ(runner().getEventDispatcher().listenerCount(TouchListener::kListenerId), 1u);
    tap(Vec2(10, 10));
    // The first entry comes from the dialog's button, which was never given a tag.
    EXPECT_EQ(clicks, (std::vector<int>{Node::kInvalidTag, 5}));
}

TEST_F(WidgetTest, LoadingBarClampsItsPercent) {
    LoadingBar* bar = LoadingBar::create();
    // NaN compares false with everything, so a plain range check could let it through; here it
    // must become 0. Infinity is clamped to 100 like other values that are too large.
    const std::vector<std::pair<float, float>> cases = {
        {-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {140, 100},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 100},
    };
    for (const auto& [in, out] : cases) {
        bar->setPercent(in);
        EXPECT_EQ(bar->getPercent(), out) << in;
    }
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::Left);
    bar->setDirection(LoadingBar::Direction::Right);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::Right);
}

TEST_F(WidgetTest, PicturesComeFromFilesOrFramesAndAMissingOneKeepsTheLook) {
    LogCapture log(true);
    Button* b = Button::create("gres/pic.png");
    EXPECT_EQ(b->getNormalPicture().source, TextureSource::Local);
    ASSERT_NE(b->getNormalPicture().texture.get(), nullptr);
    EXPECT_EQ(b->getNormalPicture().texture->getPath(), "gres/pic.png");
    EXPECT_EQ(b->getContentSize(), Size(6, 4)) << "the picture sizes a button until it is resized";
    // No size was set by hand yet, so the button goes from 6 x 4 to the frame's 30 x 20.
    b->loadTextureNormal("btn_on.png", TextureSource::Frame);
    EXPECT_EQ(b->getNormalPicture().name, "btn_on.png");
    EXPECT_EQ(b->getContentSize(), Size(30, 20));
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    // A failed load changes neither name nor source. The source is checked too because the first
    // attempt asks for a file while the old picture is a frame.
    for (auto source : {TextureSource::Local, TextureSource::Frame}) {
        b->loadTextureNormal("missing.png", source);
        EXPECT_EQ(b->getNormalPicture().name, "btn_on.png");
        EXPECT_EQ(b->getNormalPicture().source, TextureSource::Frame);
    }
    EXPECT_TRUE(log.contains(LogLevel::Error, "sprite frame \"missing.png\" not found; the old picture stays"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "picture file \"missing.png\" not found"));

    // A size set by hand ends the automatic sizing: the 6 x 4 picture loaded next leaves the
    // button at 100 x 100.
    b->setContentSize(Size(100, 100));
    b->loadTextureNormal("gres/pic.png");
    EXPECT_EQ(b->getContentSize(), Size(100, 100));
    EXPECT_EQ(b->getNormalPicture().name, "gres/pic.png");

    ImageView* image = ImageView::create("btn_on.png", TextureSource::Frame);
    // The view shares the cached frame instead of making its own copy.
    EXPECT_EQ(image->getPicture().frame.get(), SpriteFrameCache::instance().get("btn_on.png"));
    EXPECT_EQ(image->getContentSize(), Size(30, 20));
    EXPECT_FALSE(image->isTouchEnabled());
}

TEST_F(WidgetTest, ScrollViewItemsLiveInItsInnerContainer) {
    ScrollView* sv = ScrollView::create();
    sv->setContentSize(Size(100, 100));
    scene->addChild(sv);
    Node* inner = sv->getInnerContainer();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getParent(), sv);
    // The one direct child is the container, which already exists in an empty view and starts at
    // the view's size.
    EXPECT_EQ(sv->getChildrenCount(), 1u);
    EXPECT_EQ(sv->getInnerContainerSize(), Size(100, 100));

    Node* back = Node::create();
    back->setName("back");
    // Adding to the view really adds to the container, and lookups by name or tag follow it there,
    // so callers need not know that the container exists.
    sv->addChild(back, 0, 77);
    EXPECT_EQ(back->getParent(), inner);
    EXPECT_EQ(sv->getChildByName("back"), back);
    // Code that knows the view only as a node must get the same answer. A lookup that was not
    // virtual would search the direct children and find just the container.
    EXPECT_EQ(static_cast<Node*>(sv)->getChildByTag(77), back) << "through a Node pointer too";
    EXPECT_EQ(scene->findChildByName("back"), back);

    // Never smaller than the view; a new size shows the top.
    sv->setInnerContainerSize(Size(50, 300));
    // The width of 50 is raised to the view's 100, while the height of 300 is kept.
    EXPECT_EQ(sv->getInnerContainerSize(), Size(100, 300));
    // Showing the top puts the container at 100 - 300 = -200, so the upper edges of content and
    // view meet; the bottom is at 0.
    EXPECT_EQ(inner->getPosition(), Vec2(0, -200));
    sv->jumpToBottom();
    EXPECT_EQ(inner->getPosition(), Vec2(0, 0));

    // Clears the items but keeps the container, which later additions still need.
    sv->removeAllChildren();
    EXPECT_EQ(inner->getChildrenCount(), 0u);
    EXPECT_EQ(sv->getInnerContainer(), inner);
    EXPECT_EQ(inner->getParent(), sv);
}

TEST_F(WidgetTest, ADragScrollsTheContainerAndCancelsTheItemsClick) {
    groundListener();
    ScrollView* sv = ScrollView::create();
    sv->setContentSize(Size(100, 100));
    sv->setInnerContainerSize(Size(100, 300));  // shows the top: container y = -200
    scene->addChild(sv);
    // A world y is the item's own y plus the container's -200, so 250 becomes 50.
    button(sv, 10, 250, 1);  // world y 50..70
    button(sv, 10, 10, 2);   // world y -190..-170: clipped away

    tap(Vec2(20, 60));
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_TRUE(ground.empty());
    // The point lies on the second button's rectangle but below the view, so the tap goes through
    // to the ground.
    tap(Vec2(20, -180));
    EXPECT_EQ(clicks, std::vector<int>{1}) << "an item outside the view is not hit";
    EXPECT_EQ(ground, (std::vector<std::string>{"began", "ended"}));
    ground.clear();

    // Within the threshold: still a click, nothing scrolls.
    clicks.clear();
    runner().touchBegan(Vec2(20, 60));
    // A move of exactly the threshold is not yet a drag. The touch must also end on the button,
    // whose top edge is at y 70, for the click to count.
    runner().touchMoved(Vec2(20, 60 + ScrollView::kDragThreshold));
    runner().touchEnded(Vec2(20, 60 + ScrollView::kDragThreshold));
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(sv->getInnerContainer()->getPositionY(), -200);

    // Past it: the container follows the finger, within its bounds; no click.
    clicks.clear();
    runner().touchBegan(Vec2(20, 60));
    runner().touchMoved(Vec2(20, 75));
    EXPECT_TRUE(sv->isDragging());
    // The container moves by the full 15, from -200 to -185; the threshold is not taken off the
    // distance.
    EXPECT_EQ(sv->getInnerContainer()->getPositionY(), -185);
    runner().touchMoved(Vec2(25, 80));
    EXPECT_EQ(sv->getInnerContainer()->getPosition(), Vec2(0, -180)) << "vertical only";
    runner().touchEnded(Vec2(20, 65));
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(sv->isDragging());
    runner().touchBegan(Vec2(50, 95));  // on the view, off the items
    // A pull of 595 downwards would take the container far below -200, but there the content's top
    // already meets the view's top.
    runner().touchMoved(Vec2(50, -500));
    runner().touchEnded(Vec2(50, -500));
    EXPECT_EQ(sv->getInnerContainer()->getPositionY(), -200) << "clamped";
    // The touches that began on the button were swallowed, so the two entries come from the last
    // drag alone. A view can scroll and still pass the touch on.
    EXPECT_EQ(ground, (std::vector<std::string>{"began", "ended"})) << "the view's own touch passed on";
}

TEST_F(WidgetTest, ListViewStacksItsItemsAndFindsThemByName) {
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 100));
    list->setItemsMargin(5);
    scene->addChild(list);
    for (int i = 0; i < 3; ++i) {
        Panel* cell = Panel::create();
        cell->setName("cell" + std::to_string(i + 1));
        // Heights of 30, 40 and 50, so a mistake in the stacking order changes the positions
        // checked below.
        cell->setContentSize(Size(80, 30.0f + 10.0f * i));
        list->pushBackItem(cell);
    }
    EXPECT_EQ(list->getItemCount(), 3u);
    // The heights add up to 120, and two margins of 5 make 130. Stacking starts at the top: 130 -
    // 30 = 100, then 100 - 5 - 40 = 55, then 55 - 5 - 50 = 0.
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 130));
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(0, 100));
    EXPECT_EQ(list->getItem(1)->getPosition(), Vec2(0, 55));
    EXPECT_EQ(list->getItem(2)->getPosition(), Vec2(0, 0));
    // An index past the end gives null instead of failing.
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getItemByName("cell2"), list->getItem(1));
    EXPECT_EQ(list->getChildByName("cell3"), list->getItem(2));
    EXPECT_EQ(list->getChildByName("cell9"), nullptr);

    // Removing an item lays out the rest again: 40 + 5 + 50 = 95 is less than the view, so the
    // container stays at 100. The first item still hangs from the top, at 100 - 40 = 60.
    list->removeItem(0);
    EXPECT_EQ(list->getItemCount(), 2u);
    EXPECT_EQ(list->getItem(0)->getName(), "cell2");
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 100)) << "95 high content, 100 high view";
    EXPECT_EQ(list->getItem(0)->getPosition(), Vec2(0, 60));
}

TEST_F(WidgetTest, CloneCopiesTheTreeButNotTheClickCallbacks) {
    Panel* cell = Panel::create();
    cell->setName("cell");
    cell->setTag(3);
    cell->setContentSize(Size(200, 60));
    cell->setTouchEnabled(true);
    cell->setOpacity(100);
    Button* ask = Button::create("btn_on.png", TextureSource::Frame);
    ask->setName("askBtn");
    ask->setTag(7);
    ask->setEnabled(false);
    ask->setPosition(150, 10);
    // Would record -1 if the clone carried this callback along, which the final comparison of
    // clicks would reveal.
    ask->addClickListener([this](Ref*) { clicks.push_back(-1); });
    cell->addChild(ask, 2);
    Sprite* head = Sprite::createWithFrameName("btn_on.png");
    head->setName("head");
    head->setGreyed(true);
    // Added second but with the lowest order, so it must come first among the children of the copy
    // as well.
    cell->addChild(head, -1);
    Label* text = Label::createWithBMFont("f.fnt", "hello");
    text->setName("word");
    head->addChild(text);
    LoadingBar* bar = LoadingBar::create();
    bar->setName("bar");
    bar->setPercent(70);
    bar->setDirection(LoadingBar::Direction::Right);
    cell->addChild(bar);

    // Called on a panel and returned as a plain widget pointer; the casts below check that the
    // copy and its children keep their real types.
    Widget* copy = cell->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(dynamic_cast<Panel*>(copy), nullptr);
    EXPECT_EQ(copy->getName(), "cell");
    EXPECT_EQ(copy->getTag(), 3);
    EXPECT_EQ(copy->getContentSize(), Size(200, 60));
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_TRUE(copy->isTouchEnabled());
    ASSERT_EQ(copy->getChildrenCount(), 3u);
    EXPECT_EQ(copy->getChildren().front()->getName(), "head") << "z order kept";

    auto* askCopy = dynamic_cast<Button*>(copy->getChildByName("askBtn"));
    ASSERT_NE(askCopy, nullptr);
    EXPECT_NE(askCopy, ask);
    EXPECT_EQ(askCopy->getTag(), 7);
    EXPECT_EQ(askCopy->getLocalZOrder(), 2);
    EXPECT_EQ(askCopy->getPosition(), Vec2(150, 10));
    EXPECT_FALSE(askCopy->isEnabled());
    EXPECT_EQ(askCopy->getNormalPicture().name, "btn_on.png");
    EXPECT_EQ(askCopy->getContentSize(), Size(30, 20));
    // The original keeps its listener while the copy has none, so whoever clones a cell has to
    // bind the copy's buttons again.
    EXPECT_FALSE(askCopy->hasClickListener());
    EXPECT_TRUE(ask->hasClickListener());

    auto* headCopy = dynamic_cast<Sprite*>(copy->getChildByName("head"));
    ASSERT_NE(headCopy, nullptr);
    EXPECT_EQ(headCopy->getFrameName(), "btn_on.png");
    EXPECT_TRUE(headCopy->isGreyed());
    // The label sits under a sprite, so cloning has to go deeper than the direct children and
    // through nodes that are not widgets.
    auto* textCopy = dynamic_cast<Label*>(headCopy->getChildByName("word"));
    ASSERT_NE(textCopy, nullptr);
    EXPECT_EQ(textCopy->getString(), "hello");
    EXPECT_EQ(textCopy->getKind(), Label::Kind::BitmapFont);
    auto* barCopy = dynamic_cast<LoadingBar*>(copy->getChildByName("bar"));
    ASSERT_NE(barCopy, nullptr);
    EXPECT_EQ(barCopy->getPercent(), 70);
    EXPECT_EQ(barCopy->getDirection(), LoadingBar::Direction::Right);

    // The copy lives on its own and takes its own handler.
    askCopy->setName("changed");
    EXPECT_EQ(ask->getName(), "askBtn");
    // The disabled state was copied too, so without this the tap below would not click.
    askCopy->setEnabled(true);
    askCopy->addClickListener([this](Ref* sender) { clicks.push_back(static_cast<Node*>(sender)->getTag()); });
    scene->addChild(copy);
    // The copied button covers 150..180 by 10..30. It lies on a panel that also takes touches, and
    // being in front it gets the tap.
    tap(Vec2(160, 20));
    EXPECT_EQ(clicks, std::vector<int>{7});

    // Scroll views copy their items into their own container.
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 50));
    // The cell is 60 high in a list of 50, so the container stands at -10. A clone that left its
    // container at the default of 0 would fail the last check.
    list->pushBackItem(cell);
    auto* listCopy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(listCopy, nullptr);
    // The container itself must not be copied as an item; that would give nested containers or a
    // wrong count.
    EXPECT_EQ(listCopy->getItemCount(), 1u);
    EXPECT_NE(listCopy->getItemByName("cell"), cell);
    EXPECT_EQ(listCopy->getItemByName("cell")->getParent(), listCopy->getInnerContainer());
    EXPECT_EQ(listCopy->getInnerContainerSize(), list->getInnerContainerSize());
    EXPECT_EQ(listCopy->getInnerContainer()->getPosition(), list->getInnerContainer()->getPosition());
}

TEST_F(WidgetTest, LayoutsBuildWidgetsWithTheirKeys) {
    const std::string json = R"({ "root": { "type": "Node", "name": "root", "children": [
        { "type": "Button", "name": "ok", "normal": "btn_on.png", "source": "frame", "tag": 4,
          "enabled": false, "children": [ { "type": "Node", "name": "count" } ] },
        { "type": "Button", "name": "file", "normal": "gres/pic.png", "size": [80, 40], "swallow": false },
        { "type": "Button", "name": "off", "touchEnabled": false },
        { "type": "ImageView", "name": "mess", "frame": "btn_on.png", "touchEnabled": true },
        { "type": "LoadingBar", "name": "hp_bar", "image": "gres/pic.png", "percent": 140, "direction": "right" },
        { "type": "Panel", "name": "itemBack", "size": [300, 200], "touchEnabled": true },
        { "type": "ScrollView", "name": "sv", "size": [100, 100], "innerSize": [100, 400], "scrollBar": false,
          "direction": "horizontal", "children": [ { "type": "Node", "name": "back" } ] },
        { "type": "ListView", "name": "list", "itemsMargin": 4 }
    ] } })";
    LogCapture log(true);
    Node* root = LayoutLoader::createNodeFromText(json, "widgets.json");
    ASSERT_NE(root, nullptr);
    // None of the keys above may be reported as an error, including the percent of 140, which is
    // clamped and not rejected.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    auto* ok = dynamic_cast<Button*>(root->getChildByName("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getNormalPicture().source, TextureSource::Frame);
    // This entry has no size key, so the button takes the size of its picture.
    EXPECT_EQ(ok->getContentSize(), Size(30, 20));
    EXPECT_FALSE(ok->isEnabled());
    // Being disabled is kept apart from the touch flag, so enabling the button later is enough to
    // make it clickable again.
    EXPECT_TRUE(ok->isTouchEnabled());
    EXPECT_TRUE(ok->isSwallowTouches());
    EXPECT_EQ(ok->getTag(), 4);
    EXPECT_NE(ok->getChildByName("count"), nullptr);
    auto* file = dynamic_cast<Button*>(root->getChildByName("file"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getNormalPicture().source, TextureSource::Local);
    EXPECT_EQ(file->getContentSize(), Size(80, 40)) << "the size key wins over the picture";
    EXPECT_FALSE(file->isSwallowTouches());
    // Checks the touch key alone: this button has no picture and no size.
    EXPECT_FALSE(dynamic_cast<Button*>(root->getChildByName("off"))->isTouchEnabled());
    auto* mess = dynamic_cast<ImageView*>(root->getChildByName("mess"));
    ASSERT_NE(mess, nullptr);
    EXPECT_EQ(mess->getPicture().name, "btn_on.png");
    EXPECT_TRUE(mess->isTouchEnabled());
    auto* bar = dynamic_cast<LoadingBar*>(root->getChildByName("hp_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::Right);
    EXPECT_EQ(bar->getPicture().name, "gres/pic.png");
    auto* panel = dynamic_cast<Panel*>(root->getChildByName("itemBack"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isTouchEnabled());
    auto* sv = dynamic_cast<ScrollView*>(root->getChildByName("sv"));
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(sv->getInnerContainerSize(), Size(100, 400));
    // 100 - 400 = -300: a loaded view shows its top as well, even though its direction is
    // horizontal.
    EXPECT_EQ(sv->getInnerContainer()->getPosition(), Vec2(0, -300));
    EXPECT_FALSE(sv->isScrollBarEnabled());
    EXPECT_EQ(sv->getDirection(), ScrollView::Direction::Horizontal);
    // No swallow key is given, so this is the scroll view's default, the opposite of the button's
    // above.
    EXPECT_FALSE(sv->isSwallowTouches());
    ASSERT_NE(sv->getChildByName("back"), nullptr);
    // Children from the layout end up in the container, just like those added by code.
    EXPECT_EQ(sv->getChildByName("back")->getParent(), sv->getInnerContainer());
    auto* list = dynamic_cast<ListView*>(root->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItemsMargin(), 4);

    // Bad values are logged and skipped; the widget keeps its default.
    log.clear();
    // Several bad keys in one widget must each be reported; the first one may not end the reading
    // of that widget.
    Node* bad = LayoutLoader::createNodeFromText(R"({ "root": { "type": "Node", "children": [
        { "type": "LoadingBar", "name": "b", "percent": "full", "direction": "up" },
        { "type": "Button", "name": "k", "normal": "btn_on.png", "source": "web", "enabled": 1 },
        { "type": "ScrollView", "name": "s", "innerSize": [10], "direction": 2 } ] } })",
                                                 "bad.json");
    ASSERT_NE(bad, nullptr);
    // The direction key fails in two ways: the bar gets an unknown word, and the scroll view gets
    // a number where text is needed.
    for (const char* text : {"\"percent\" must be a number", "\"direction\" must be \"left\" or \"right\"",
                             "\"source\" must be \"local\" or \"frame\"", "\"enabled\" must be a bool",
                             "\"innerSize\" must be", "\"direction\" must be a string"})
        EXPECT_TRUE(log.contains(LogLevel::Error, text)) << text;
    auto* k = dynamic_cast<Button*>(bad->getChildByName("k"));
    ASSERT_NE(k, nullptr);
    // A 1 is not taken for true; it is reported, and the button stays enabled by default.
    EXPECT_TRUE(k->isEnabled());
    EXPECT_EQ(k->getNormalPicture().source, TextureSource::Local) << "the frame name is then tried as a file";
    // The name belongs to a registered frame but not to a file, so with the source back at its
    // default nothing is found and the button has no picture.
    EXPECT_TRUE(k->getNormalPicture().empty());
    EXPECT_EQ(dynamic_cast<LoadingBar*>(bad->getChildByName("b"))->getPercent(), 0);
}

}  // namespace
