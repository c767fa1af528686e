// One-by-one touch dispatch: order, claims, swallowing, and handlers that change the tree.
#include <map>

#include "CoreFixture.h"
#include "engine/Log.h"
#include "engine/Touch.h"

using namespace engine;
using coretest::kFrame;
using coretest::Probe;

namespace {

// Each recording listener writes its calls into the fixture's log, and a test compares the log
// with the expected lines, so who is called, in what order and for which phase are checked at
// once. recorder() builds a listener without registering it, for tests that choose a priority or a
// claim by location; on() also binds it to a node with a fixed answer; tap() sends a whole touch
// and returns what was heard.
class Touches : public coretest::RunnerTest {
protected:
    EventDispatcher& events() { return runner().getEventDispatcher(); }

    // A listener that writes "<name> <phase>" for every call; began claims when `claims`
    // says so for the location.
    TouchListener* recorder(const std::string& name, std::function<bool(const Vec2&)> claims, bool swallow) {
        TouchListener* l = TouchListener::create();
        l->setSwallowTouches(swallow);
        // The line is written before the claim is decided, so a listener that refuses still shows
        // that it was asked. The name and the predicate are copied in because the listener
        // outlives this call.
        l->onBegan = [this, name, claims](Touch* t) {
            log.push_back(name + " began");
            return claims(t->getLocation());
        };
        l->onMoved = [this, name](Touch*) { log.push_back(name + " moved"); };
        l->onEnded = [this, name](Touch*) { log.push_back(name + " ended"); };
        l->onCancelled = [this, name](Touch*) { log.push_back(name + " cancelled"); };
        return l;
    }
    TouchListener* on(Node* node, const std::string& name, bool claim, bool swallow) {
        TouchListener* l = recorder(name, [claim](const Vec2&) { return claim; }, swallow);
        events().addTouchListener(l, node);
        return l;
    }
    // Starts from an empty log and returns a copy, so each tap stands alone and a later one cannot
    // change its result.
    std::vector<std::string> tap(const Vec2& p = Vec2(10, 10)) {
        log.clear();
        runner().touchBegan(p);
        runner().touchEnded(p);
        return log;
    }
};

using Log = std::vector<std::string>;

TEST_F(Touches, SceneGraphListenersGoInReverseDrawingOrder) {
    struct Spec {
        const char* name;
        // The parent has to come earlier in the list, as made.at() throws for a name that is not
        // there yet.
        const char* parent;  // "" = the scene
        int z;
    };
    struct Case {
        const char* what;
        std::vector<Spec> nodes;  // in insertion order
        Log order;
    };
    // Expected orders are the drawing order read backwards. In the fifth case a, a1, b1, b are
    // drawn in turn, b1 before its parent because of its negative z, so the touch goes to b, b1,
    // a1, a.
    const std::vector<Case> cases = {
        {"children before their parent", {{"p", "", 0}, {"c", "p", 0}}, {"c", "p"}},
        {"later siblings first", {{"a", "", 0}, {"b", "", 0}, {"c", "", 0}}, {"c", "b", "a"}},
        {"higher z first, whatever the insertion", {{"hi", "", 3}, {"lo", "", 1}, {"mid", "", 2}}, {"hi", "mid", "lo"}},
        {"negative z after the parent", {{"p", "", 0}, {"neg", "p", -1}, {"pos", "p", 1}}, {"pos", "p", "neg"}},
        {"a later subtree before an earlier one",
         {{"a", "", 0}, {"a1", "a", 0}, {"b", "", 0}, {"b1", "b", -2}},
         {"b", "b1", "a1", "a"}},
        {"a negative-z sibling after the scene's other children",
         {{"back", "", -1}, {"front", "", 0}, {"back1", "back", 0}},
         {"front", "back1", "back"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh runner and scene, so listeners and nodes of the one before cannot
        // join in.
        runner().reset();
        scene = Scene::create();
        runner().run(scene);
        std::map<std::string, Node*> made;
        for (const Spec& s : c.nodes) {
            Node* n = Node::create();
            (*s.parent ? made.at(s.parent) : scene)->addChild(n, s.z);
            made[s.name] = n;
            // Nobody claims or swallows, so the touch visits every listener and the began lines
            // give the full order.
            on(n, s.name, false, false);
        }
        log.clear();
        runner().touchBegan(Vec2(1, 1));
        Log order;
        // Cuts "a1 began" to "a1".
        for (const std::string& line : log) order.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(order, c.order) << c.what;
    }
}

TEST_F(Touches, FixedPrioritiesBracketTheSceneGraph) {
    on(scene, "scene", false, false);
    // Added out of order on purpose: the result has to follow the priority. Negative ones come
    // before the scene's listener and positive ones after it, the lower first on each side.
    for (int p : {5, -3, 1, -1}) {
        TouchListener* l = recorder("fixed " + std::to_string(p), [](const Vec2&) { return false; }, false);
        events().addTouchListener(l, p);
    }
    runner().touchBegan(Vec2(0, 0));
    EXPECT_EQ(log, (Log{"fixed -3 began", "fixed -1 began", "scene began", "fixed 1 began", "fixed 5 began"}));
}

// The tutorial overlay sits above the screen; inside its square it does not claim, so the
// button below gets the tap; elsewhere it claims and swallows, and neither the button nor
// the level layer hears of it.
TEST_F(Touches, AnOverlayThatDoesNotClaimInsideItsHoleLetsTheButtonBelowHaveTheTouch) {
    Node* layer = Node::create();
    Node* ui = Node::create();
    Node* overlay = Node::create();
    scene->addChild(layer);
    layer->addChild(ui);
    layer->addChild(overlay);
    const Rect button(100, 100, 50, 50);
    const Rect hole(110, 110, 20, 20);
    // Registered first but asked last: the layer is the parent of the other two. It claims every
    // point, so a touch that got past both would show up in the log.
    events().addTouchListener(recorder("layer", [](const Vec2&) { return true; }, true), layer);
    events().addTouchListener(
        recorder("button", [button](const Vec2& p) { return button.containsPoint(p); }, true), ui);
    events().addTouchListener(
        recorder("overlay", [hole](const Vec2& p) { return !hole.containsPoint(p); }, true), overlay);

    // The button spans 100 to 150 on both axes and the hole 110 to 130. Edges are inside, so (110,
    // 130) still belongs to the hole, while (140, 140) is on the button but the overlay claims it.
    const std::vector<std::pair<Vec2, Log>> cases = {
        {Vec2(120, 120), {"overlay began", "button began", "button ended"}},
        {Vec2(110, 130), {"overlay began", "button began", "button ended"}},  // on the hole's edge
        {Vec2(140, 140), {"overlay began", "overlay ended"}},                  // button, not hole
        {Vec2(500, 500), {"overlay began", "overlay ended"}},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(tap(p), expected) << p.x << "," << p.y;

    overlay->setVisible(false);  // visibility is the handler's business, not the dispatcher's
    EXPECT_EQ(tap(Vec2(500, 500)), (Log{"overlay began", "overlay ended"}));
    overlay->removeFromParent();
    // With the overlay's listener gone, the button is asked, refuses a point outside its
    // rectangle, and the layer below claims it.
    EXPECT_EQ(tap(Vec2(500, 500)), (Log{"button began", "layer began", "layer ended"}));
}

TEST_F(Touches, OnlyTheClaimersGetTheRestOfTheTouchInTheOrderTheyClaimed) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    // Equal z, so the node added last, d, is asked first and a would be last.
    for (Node* n : {a, b, c, d}) scene->addChild(n);
    on(d, "d", true, false);  // claims, passes on
    on(c, "c", false, true);  // does not claim: swallowing does not matter
    on(b, "b", true, true);   // claims and swallows
    on(a, "a", true, true);   // never asked

    runner().touchBegan(Vec2(1, 1));
    runner().touchMoved(Vec2(2, 2));
    runner().touchMoved(Vec2(4, 3));
    // The touch exists while it is down; after the end getCurrentTouch() is null, so t is not used
    // past that point.
    Touch* t = events().getCurrentTouch();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getStartLocation(), Vec2(1, 1));
    // The previous location is that of the last move, not the start: (4, 3) − (2, 2) gives the
    // delta (2, 1).
    EXPECT_EQ(t->getPreviousLocation(), Vec2(2, 2));
    EXPECT_EQ(t->getLocation(), Vec2(4, 3));
    EXPECT_EQ(t->getDelta(), Vec2(2, 1));
    runner().touchEnded(Vec2(4, 3));
    // c was asked but did not claim, so it gets no moves and no end; d and b get each phase in the
    // order in which they claimed.
    EXPECT_EQ(log, (Log{"d began", "c began", "b began", "d moved", "b moved", "d moved", "b moved", "d ended",
                        "b ended"}));
    EXPECT_EQ(events().getCurrentTouch(), nullptr);

    // No touch down: moves and ends go nowhere. A cancelled touch is cancelled, not ended.
    log.clear();
    runner().touchMoved(Vec2(3, 3));
    runner().touchEnded(Vec2(3, 3));
    EXPECT_TRUE(log.empty());
    runner().touchBegan(Vec2(1, 1));
    runner().touchCancelled(Vec2(1, 1));
    // The cancel has already closed the touch, so this end reaches nobody.
    runner().touchEnded(Vec2(1, 1));
    EXPECT_EQ(log, (Log{"d began", "c began", "b began", "d cancelled", "b cancelled"}));
}

TEST_F(Touches, ABeganWhileATouchIsDownCancelsTheLostOneFirst) {
    on(scene, "s", true, true);
    LogCapture capture(true);
    runner().touchBegan(Vec2(1, 1));
    runner().touchBegan(Vec2(5, 5));
    // The first claimer is told of the cancel before it is asked about the new touch, so it does
    // not hold two at once.
    EXPECT_EQ(log, (Log{"s began", "s cancelled", "s began"}));
    EXPECT_EQ(events().getCurrentTouch()->getStartLocation(), Vec2(5, 5));
    EXPECT_TRUE(capture.contains(LogLevel::Warn, "touch began while a touch is down"));
}

TEST_F(Touches, AHandlerMayRemoveItsOwnNodeOrReplaceTheScene) {
    bool deadNode = false;
    Probe* node = Probe::create([&] { deadNode = true; });
    Node* below = Node::create();
    scene->addChild(below);
    scene->addChild(node);
    runner().step(kFrame);  // only the tree holds the probe now
    on(below, "below", true, false);
    TouchListener* self = TouchListener::create();
    self->onBegan = [&](Touch*) {
        node->removeFromParent();
        // The tree held the last reference, so "alive" here means that the dispatcher keeps the
        // node for the length of the call.
        log.push_back(deadNode ? "dead during the call" : "alive during the call");
        return true;  // claims without swallowing: the touch goes on
    };
    events().addTouchListener(self, node);
    runner().touchBegan(Vec2(1, 1));
    runner().touchEnded(Vec2(1, 1));
    EXPECT_TRUE(deadNode);
    EXPECT_EQ(log, (Log{"alive during the call", "below began", "below ended"}));
    EXPECT_FALSE(self->isRegistered()) << "the clean-up removed the listener";

    // Ended removes a later claimer's node and replaces the scene: that claimer is skipped,
    // the next scene's listeners wait for the next touch, the old ones go with the old scene.
    log.clear();
    Scene* next = Scene::create();
    on(next, "next", true, true);
    // Added after `below` with the same z, so its listener is asked first, claims first and also
    // gets the end first.
    Node* front = Node::create();
    scene->addChild(front);
    TouchListener* closer = TouchListener::create();
    closer->onBegan = [](Touch*) { return true; };
    closer->onEnded = [&](Touch*) {
        // `below` has claimed this touch and is next in line for the end; taking it out of the
        // tree has to cancel that call.
        below->removeFromParent();
        runner().replace(next);
        log.push_back("replaced");
    };
    events().addTouchListener(closer, front);
    runner().touchBegan(Vec2(1, 1));
    runner().touchEnded(Vec2(1, 1));
    // Neither "below ended" nor a line from "next" appears: the touch stays with the listeners
    // that claimed it and does not pass to the new scene.
    EXPECT_EQ(log, (Log{"below began", "replaced"}));
    runner().step(kFrame);
    EXPECT_EQ(tap(), (Log{"next began", "next ended"}));
}

TEST_F(Touches, ListenersWaitOutsideTheRunningSceneAndDuringTheDispatchThatAddedThem) {
    Node* n = Node::create();
    // This node is never put into the tree, so the RefPtr is what keeps it.
    RefPtr<Node> outside(Node::create());
    on(outside.get(), "outside", true, false);
    on(n, "n", false, false);  // registered before its node enters: waits
    EXPECT_EQ(tap(), Log{});
    scene->addChild(n);
    EXPECT_EQ(tap(), Log{"n began"});

    // Added during a began: heard from the next touch on.
    TouchListener* adder = TouchListener::create();
    adder->onBegan = [&](Touch*) {
        on(scene, "late", true, false);
        // Makes the listener work once; otherwise each tap would add another "late". It stays
        // registered, and with no callback it claims nothing.
        adder->onBegan = nullptr;
        return false;
    };
    events().addTouchListener(adder, 100);
    EXPECT_EQ(tap(), Log{"n began"});
    // n is a child of the scene and so asked before "late", which sits on the scene itself.
    EXPECT_EQ(tap(), (Log{"n began", "late began", "late ended"}));

    // Removed without clean-up: paused; back again: heard. With clean-up: gone.
    n->removeFromParentAndCleanup(false);
    EXPECT_EQ(tap(), (Log{"late began", "late ended"}));
    scene->addChild(n);
    EXPECT_EQ(tap(), (Log{"n began", "late began", "late ended"}));
    n->removeFromParent();
    // The clean-up removed the listener for good, so adding the node again does not bring it back,
    // unlike the re-entry above.
    scene->addChild(n);
    EXPECT_EQ(tap(), (Log{"late began", "late ended"}));

    // A claimer taken out of the scene mid-touch hears nothing more of it.
    Node* m = Node::create();
    scene->addChild(m);
    on(m, "m", true, true);
    log.clear();
    runner().touchBegan(Vec2(1, 1));
    m->removeFromParentAndCleanup(false);
    runner().touchEnded(Vec2(1, 1));
    // The listener was paused, not removed, but having claimed the touch does not entitle it to
    // the end once its node is outside the scene.
    EXPECT_EQ(log, Log{"m began"});
}

TEST_F(Touches, TouchesFromInsideAHandlerAreRefused) {
    TouchListener* l = TouchListener::create();
    l->onBegan = [&](Touch*) {
        // The dispatcher is still in the middle of the began, so this end is refused and the touch
        // stays down. The claim that follows then holds, and the later end arrives exactly once.
        runner().touchEnded(Vec2(0, 0));
        return true;
    };
    l->onEnded = [&](Touch*) { log.push_back("ended"); };
    events().addTouchListener(l, scene);
    LogCapture capture(true);
    runner().touchBegan(Vec2(0, 0));
    EXPECT_TRUE(capture.contains(LogLevel::Error, "from inside a touch handler refused"));
    EXPECT_NE(events().getCurrentTouch(), nullptr);
    runner().touchEnded(Vec2(0, 0));
    EXPECT_EQ(log, Log{"ended"});
}

TEST_F(Touches, FramePointsGoThroughTheView) {
    std::vector<Vec2> seen;
    TouchListener* l = TouchListener::create();
    l->onBegan = [&](Touch* t) {
        seen.push_back(t->getLocation());
        // Claims nothing; the callback is there to note the location in design space.
        return false;
    };
    events().addTouchListener(l, scene);
    RefPtr<View> keepView(runner().getView());
    runner().setView(nullptr);
    runner().touchFromFrame(TouchPhase::Began, Vec2(10, 1280));  // no view: the design area, y flipped
    View* view = View::create("test", Rect(0, 0, 360, 640), 1.0f);
    view->setDesignResolution(720, 1280, ResolutionPolicy::ExactFit);
    runner().setView(view);
    runner().touchFromFrame(TouchPhase::Began, Vec2(90, 160));
    runner().setView(keepView.get());
    // Without a view y is flipped in the 1280-high design area: 1280 − 1280 = 0. With the view one
    // frame point is two design units, so (90, 160) becomes (180, 1280 − 320) = (180, 960).
    EXPECT_EQ(seen, (std::vector<Vec2>{Vec2(10, 0), Vec2(180, 960)}));
}

TEST_F(Touches, TheLayerTouchFlagIsAFlagOnly) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    EXPECT_FALSE(layer->isTouchEnabled());
    layer->setTouchEnabled(true);
    EXPECT_TRUE(layer->isTouchEnabled());
    // Switching the flag on registers no listener; a layer hears touches through a listener that
    // is added explicitly, as below.
    EXPECT_EQ(events().listenerCount(TouchListener::kListenerId), 0u);
    on(layer, "layer", true, true);
    // Off and on again must neither drop the layer's listener nor add a second one.
    layer->setTouchEnabled(false);
    layer->setTouchEnabled(true);
    EXPECT_EQ(tap(), (Log{"layer began", "layer ended"})) << "one listener, one call";
}

}  // namespace
