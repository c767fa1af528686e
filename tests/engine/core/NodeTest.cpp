// Node tree, transforms and conversions, look; the view and the application base.
#include "CoreFixture.h"
#include "engine/Log.h"

using namespace engine;

namespace {

// Adds nothing to the runner fixture, whose scene and runner() the tests use; the name groups
// them. Some trees below are never added to the scene, as naming, ordering, lookup and cascading
// work without it.
class NodeTree : public coretest::RunnerTest {};

// Rotation goes through sines and cosines in floating point, so results are compared within a
// thousandth and not exactly.
void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

TEST_F(NodeTree, NodeToWorldFollowsPositionRotationScaleAndAnchor) {
    // World is position + rotation(scale × (local − anchor × size)). For "scale about the anchor",
    // (0, 0) − (25, 20) doubled is (−50, −40), giving (50, 160). For the 90-degree case, (50, 20)
    // − (25, 20) is (25, 0), which turns clockwise to (0, −25), giving (100, 175). The last case
    // fixes the order: (1, 0) is scaled to (2, 0) and then turned to (0, 2); turning first would
    // give (0, 1).
    const struct {
        const char* name;
        Vec2 position, anchor;
        Size size;
        float scaleX, scaleY, rotation;
        Vec2 local, world;
    } cases[] = {
        {"origin is the lower-left corner", {100, 200}, {0, 0}, {50, 40}, 1, 1, 0, {0, 0}, {100, 200}},
        {"far corner", {100, 200}, {0, 0}, {50, 40}, 1, 1, 0, {50, 40}, {150, 240}},
        {"centred anchor", {100, 200}, {0.5f, 0.5f}, {50, 40}, 1, 1, 0, {0, 0}, {75, 180}},
        {"anchor lands on the position", {100, 200}, {0.5f, 0.5f}, {50, 40}, 1, 1, 0, {25, 20}, {100, 200}},
        {"scale about the anchor", {100, 200}, {0.5f, 0.5f}, {50, 40}, 2, 2, 0, {0, 0}, {50, 160}},
        {"separate axes", {100, 200}, {0, 0}, {50, 40}, 2, 3, 0, {10, 10}, {120, 230}},
        {"90 degrees is clockwise", {100, 200}, {0.5f, 0.5f}, {50, 40}, 1, 1, 90, {50, 20}, {100, 175}},
        {"rotation then scale", {0, 0}, {0, 0}, {10, 10}, 2, 1, -90, {1, 0}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        scene->addChild(n);
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScaleX(c.scaleX);
        n->setScaleY(c.scaleY);
        n->setRotation(c.rotation);
        expectNear(n->convertToWorldSpace(c.local), c.world);
        // The inverse must lead back to the start. That needs scales other than zero, which the
        // table keeps to.
        expectNear(n->convertToNodeSpace(c.world), c.local);
    }
}

TEST_F(NodeTree, ConversionsComposeThroughParentsAndBoundingBoxIsInParentSpace) {
    Node* parent = Node::create();
    scene->addChild(parent);
    parent->setPosition(10, 20);
    parent->setScale(2.0f);
    Node* child = Node::create();
    parent->addChild(child);
    child->setPosition(5, 5);
    child->setContentSize(Size(50, 40));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    // (25, 20) is the child's anchor, so it lands on the child's position (5, 5) in the parent,
    // and then on (10 + 2 × 5, 20 + 2 × 5) = (20, 30).
    expectNear(child->convertToWorldSpace(Vec2(25, 20)), Vec2(20, 30));
    expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(20, 30));
    // AR points are measured from the anchor: 2 world units right of (20, 30) are 1 unit in the
    // child, because the parent doubles lengths.
    expectNear(child->convertToNodeSpaceAR(Vec2(22, 30)), Vec2(1, 0));
    // A point in one node's space, taken into another's (parent's world, then target space).
    Node* other = Node::create();
    scene->addChild(other);
    other->setPosition(100, 100);
    // A node's position is given in its parent's space, so the parent converts it, not the child:
    // (20, 30) − (100, 100) = (−80, −70).
    expectNear(other->convertToNodeSpace(parent->convertToWorldSpace(child->getPosition())), Vec2(-80, -70));

    // The corner is (5 − 25, 5 − 20), and the size stays 50 × 40: the parent's scale of 2 has no
    // part in it.
    EXPECT_EQ(child->getBoundingBox(), Rect(-20, -15, 50, 40));
    child->setScale(2.0f);
    child->setRotation(90);
    Rect box = child->getBoundingBox();
    // Doubled, the child is 100 × 80, and the quarter turn swaps the sides. The centre stays at x
    // = 5 because scale and rotation work about the centred anchor.
    EXPECT_NEAR(box.size.width, 80, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
    EXPECT_NEAR(box.getMidX(), 5, 1e-3);
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsPoint(Vec2(10, 0))) << "edges are inside";
    // The nearest corner (10, 10) is (3, 4) away from the centre, a distance of exactly 5, so a
    // circle that just touches counts.
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersectsCircle(Vec2(13, 14), 5.0f));
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersectsCircle(Vec2(13, 14), 4.9f));
}

TEST_F(NodeTree, ChildrenAreOrderedByZThenInsertion) {
    const struct {
        const char* name;
        int z;
    } adds[] = {{"a", 1}, {"b", 0}, {"c", 1}, {"d", -1}, {"e", 0}};
    Node* parent = Node::create();
    for (const auto& a : adds) {
        Node* n = Node::create();
        n->setName(a.name);
        parent->addChild(n, a.z);
    }
    auto names = [&] {
        std::string out;
        for (Node* n : parent->getChildren()) out += n->getName();
        return out;
    };
    // By z: d at −1, then b and e at 0, then a and c at 1, equal ones in the order they were
    // added.
    EXPECT_EQ(names(), "dbeac");
    parent->getChildByName("c")->setLocalZOrder(-2);
    EXPECT_EQ(names(), "cdbea");
    // A change of z must not count as a new insertion: a was added before b, so it goes in front
    // of b and e, not behind them.
    parent->getChildByName("a")->setLocalZOrder(0);
    EXPECT_EQ(names(), "cdabe") << "a keeps its place of insertion among equal z";
}

TEST_F(NodeTree, LookupByNameTagAndDepthFirstSearch) {
    Node* root = Node::create();
    Node* first = Node::create();
    Node* deep = Node::create();
    Node* second = Node::create();
    deep->setName("t");
    second->setName("t");
    root->addChild(first, 0, 5);
    first->addChild(deep);
    root->addChild(second, 0, 6);
    // getChildByName() looks at direct children alone, so it passes over the "t" below first;
    // findChildByName() goes down into first before it reaches second.
    EXPECT_EQ(root->getChildByName("t"), second);
    EXPECT_EQ(root->findChildByName("t"), deep) << "a child's subtree before the next child";
    EXPECT_EQ(root->getChildByTag(6), second);
    EXPECT_EQ(root->getChildByTag(99), nullptr);
    // This takes deep out along with first, which leaves second as the one match.
    root->removeChildByTag(5);
    EXPECT_EQ(root->findChildByName("t"), second);
    root->removeAllChildren();
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTree, BadAdoptionsAreLoggedAndRefused) {
    LogCapture capture;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(c);
    b->addChild(c);
    EXPECT_TRUE(capture.contains("already has a parent"));
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);

    c->addChild(a);  // would make a cycle
    a->addChild(a);
    a->addChild(nullptr);
    // One error for each refusal: the second parent, the cycle, the node added to itself and the
    // null. A refused call leaves both sides as they were.
    EXPECT_EQ(capture.count(LogLevel::Error), 4u);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(c->getChildrenCount(), 0u);
}

TEST_F(NodeTree, VisibilityOpacityAndColourCascadeOnlyWhenAsked) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(100);
    child->setOpacity(200);
    parent->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(child->getDisplayedOpacity(), 200) << "cascade is off for nodes made in code";
    EXPECT_EQ(child->getDisplayedColor(), Color3B::white());
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // 200 × 100 / 255 is 78.4, cut to 78. Switching the cascade on is enough; the parent's values
    // need not be set again.
    EXPECT_EQ(child->getDisplayedOpacity(), 78);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));

    parent->setVisible(false);
    EXPECT_TRUE(child->isVisible()) << "own flag";
    EXPECT_FALSE(child->isVisibleInTree());
}

TEST_F(NodeTree, ScenesAndLayersTakeTheWindowSizeAndViewScalesExactly) {
    EXPECT_EQ(runner().getWinSize(), Size(720, 1280));
    EXPECT_EQ(Node::create()->getAnchorPoint(), Vec2(0, 0));

    // Holds the fixture's view while another takes its place, so that it can be put back at the
    // end.
    RefPtr<View> keep(runner().getView());
    View* view = View::create("test", Rect(0, 0, 1080, 1440), 1.0f);
    runner().setView(view);
    view->setDesignResolution(720, 1280, ResolutionPolicy::ExactFit);
    // ExactFit scales each axis by itself: 1080 / 720 = 1.5 and 1440 / 1280 = 1.125.
    EXPECT_EQ(view->getScaleX(), 1.5f);
    EXPECT_EQ(view->getScaleY(), 1.125f);
    // Frame points have their origin at the top-left; design points at the bottom-left.
    expectNear(view->toDesign(Vec2(0, 0)), Vec2(0, 1280));
    // x is 540 / 1.5 = 360; y is 720 / 1.125 = 640 from the top, which is also 640 from the bottom
    // of 1280.
    expectNear(view->toDesign(Vec2(540, 720)), Vec2(360, 640));
    expectNear(view->toFrame(Vec2(720, 0)), Vec2(1080, 1440));

    view->setDesignResolution(360, 640, ResolutionPolicy::ExactFit);
    // The window size follows the view that is already set, and scenes and layers made from now on
    // start with the new size.
    EXPECT_EQ(runner().getWinSize(), Size(360, 640));
    EXPECT_EQ(Scene::create()->getContentSize(), Size(360, 640));
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(360, 640));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0, 0));
    runner().setView(keep.get());
}

class TestApp : public Application {
public:
    bool onLaunch() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
    // Replaces the attributes during launch(); the depth of 24 differs from the test's earlier 5,
    // which shows that the hook ran.
    void contextAttributes() override { setContextAttributes({8, 8, 8, 8, 24, 8}); }
};

TEST(ApplicationBase, HoldsTheInstanceAndTheContextAttributesInFieldOrder) {
    {
        TestApp app;
        EXPECT_EQ(Application::instance(), &app);
        // Six different values, so that any two fields in the wrong order would show.
        Application::setContextAttributes({1, 2, 3, 4, 5, 6});
        Application::ContextAttributes a = Application::getContextAttributesInUse();
        EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
                  (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_TRUE(app.launch());
        EXPECT_EQ(Application::getContextAttributesInUse().depth, 24);
    }
    // The instance is cleared when the application is destroyed, hence the inner block.
    EXPECT_EQ(Application::instance(), nullptr);
}

TEST(ApplicationBase, OpenURLIsRecordedAndReportedInOrder) {
    TestApp app;
    // The list of URLs and the observer are static and outlast the application, so the test clears
    // both, the list before and after its own calls.
    Application::clearOpenedURLs();
    std::vector<std::string> told;
    Application::setOpenURLObserver([&](const std::string& url) { told.push_back(url); });
    EXPECT_TRUE(app.openURL("https://example.org/page"));
    EXPECT_TRUE(app.openURL("market://details?id=x"));
    // The observer refers to the local `told`, so it has to go before the test returns. The next
    // call is still recorded, which makes three URLs in the list against two reported.
    Application::setOpenURLObserver(nullptr);
    app.openURL("after");
    const std::vector<std::string> two = {"https://example.org/page", "market://details?id=x"};
    EXPECT_EQ(told, two);
    EXPECT_EQ(Application::getOpenedURLs().size(), 3u);
    Application::clearOpenedURLs();
}

}  // namespace
