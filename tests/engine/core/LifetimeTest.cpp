// Reference counting, the pool, death timing, and callbacks that remove or destroy the
// node running them.
#include <map>

#include "CoreFixture.h"
#include "engine/Action.h"
#include "engine/Log.h"

using namespace engine;
using coretest::kFrame;
using coretest::Probe;

namespace {

// Deaths are read from the fixture's log: a probe made here appends "dead <name>" when it is
// destroyed, and dead() looks for that exact line. The tests can so ask about an object that may
// be gone without touching it. A step of the runner also drains the autorelease pool, so one step
// after building a tree leaves the tree as the owner of its probes.
class Lifetime : public coretest::RunnerTest {
protected:
    // A probe that records its death under the name.
    Probe* probe(const std::string& name) {
        // The name is captured by value because the callback runs after this call has returned.
        // The fixture is captured by pointer, so a probe has to die before the fixture does.
        return Probe::create([this, name] { log.push_back("dead " + name); });
    }
    bool dead(const std::string& name) const {
        return std::find(log.begin(), log.end(), "dead " + name) != log.end();
    }
};

TEST_F(Lifetime, CountsThePoolAndTheOrderOfDeaths) {
    Probe* a = probe("a");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_TRUE(AutoreleasePool::contains(a));
    // The pool owns the creation reference, so the count goes from 1 to 2 here, back to 1 at the
    // drain and to 0 at the release, which destroys the probe on the spot.
    a->retain();
    AutoreleasePool::drain();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_FALSE(dead("a"));
    a->release();
    EXPECT_TRUE(dead("a"));

    // Nobody holds it: it dies at the drain, not before. Objects that destructors create
    // and autorelease go in the same drain.
    probe("b");
    // The unnamed probe makes "c" from its own death callback, so the pool grows while it is being
    // drained. The drain has to go on until the late entry is gone too, hence the pending count of
    // 0 below.
    Probe::create([this] { probe("c"); });
    EXPECT_FALSE(dead("b"));
    AutoreleasePool::drain();
    EXPECT_TRUE(dead("b"));
    EXPECT_TRUE(dead("c"));
    EXPECT_EQ(AutoreleasePool::getPendingCount(), 0u);
}

TEST_F(Lifetime, RemovedChildDiesAtOnceUnlessThePoolStillHoldsIt) {
    Probe* old = probe("old");
    scene->addChild(old);
    runner().step(kFrame);  // the creation reference is gone
    // The tree holds the last reference, so the count falls to 0 inside this call and `old`
    // dangles afterwards.
    scene->removeChild(old);
    EXPECT_TRUE(dead("old")) << "removal releases the child at once";

    Probe* fresh = probe("fresh");
    scene->addChild(fresh);
    // Pool and tree hold one reference each; the removal gives back the tree's, and the pool's
    // carries the probe to the next step.
    scene->removeChild(fresh);
    EXPECT_FALSE(dead("fresh"));
    runner().step(kFrame);
    EXPECT_TRUE(dead("fresh")) << "made this frame: dies at the frame's drain";
}

TEST_F(Lifetime, ReleaseBelowThePoolsReferenceIsLoggedAndTheDrainStaysSafe) {
    LogCapture capture;
    Probe* p = probe("p");
    p->release();  // one release too many: the pool still holds a reference
    // p points to a destroyed object from here on, so the checks go by the log and the pool's
    // count.
    EXPECT_TRUE(dead("p"));
    EXPECT_TRUE(capture.contains("autorelease pool"));
    AutoreleasePool::drain();  // must not touch the dead object
    EXPECT_EQ(AutoreleasePool::getPendingCount(), 0u);
}

TEST_F(Lifetime, RefVectorAndRefMapHoldOneReferencePerEntry) {
    RefPtr<Probe> a(probe("a")), b(probe("b"));
    // Without the creation references each probe stands at 1, held by its RefPtr; the counts below
    // build on that.
    AutoreleasePool::drain();
    {
        RefVector<Probe> v;
        v.pushBack(a.get());
        v.pushBack(b.get());
        v.insert(0, b.get());
        v.pushBack(nullptr);
        // The null is refused, which leaves b, a, b: three entries, a at index 1, and b at 3 (its
        // RefPtr plus two entries).
        EXPECT_EQ(v.size(), 3u);
        EXPECT_EQ(b->getReferenceCount(), 3u);
        EXPECT_EQ(v.index(a.get()), 1u);
        EXPECT_EQ(v.index(nullptr), RefVector<Probe>::npos);
        EXPECT_EQ(v.at(7), nullptr);
        {
            RefVector<Probe> copy = v;  // a copy retains as well
            EXPECT_EQ(b->getReferenceCount(), 5u);
        }
        v.eraseObject(b.get());  // the first one only
        EXPECT_EQ(v.front(), a.get());
        EXPECT_EQ(b->getReferenceCount(), 2u);
        // The vector is now a, b, so this takes a back to the single reference of its RefPtr.
        v.erase(0);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_TRUE(v.contains(b.get()));
    }
    EXPECT_EQ(b->getReferenceCount(), 1u) << "destroying the vector releases";

    RefMap<std::string, Probe> m;
    m.insert("k", a.get());
    m.insert("k", b.get());  // replaces and releases a
    m.insert("j", a.get());
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(m.at("k"), b.get());
    EXPECT_EQ(m.at("missing"), nullptr);
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"j", "k"}));
    m.erase("k");
    EXPECT_EQ(b->getReferenceCount(), 1u);
    // b has lost its map entry and dies with its RefPtr, while a lives on through "j" until
    // clear().
    a.reset();
    b.reset();
    EXPECT_FALSE(dead("a"));
    EXPECT_TRUE(dead("b"));
    m.clear();
    EXPECT_TRUE(dead("a"));

    EXPECT_EQ(Integer::create(-42)->getValue(), -42);
}

TEST_F(Lifetime, ActionCallbackMayRemoveItsOwnNodeOrAnAncestor) {
    Probe* grand = probe("grand");
    Probe* parent = probe("parent");
    Probe* self = probe("self");
    Probe* sibling = probe("sibling");
    scene->addChild(grand);
    grand->addChild(parent);
    parent->addChild(self);
    parent->addChild(sibling);
    runner().step(kFrame);

    bool siblingRan = false;
    // This action has to come up before the sibling's, or siblingRan would be true before the
    // removal could prevent it.
    self->runAction(CallFunc::create([&] {
        grand->removeFromParent();
        EXPECT_FALSE(dead("self")) << "kept alive for the length of the call";
        // The removal has dropped the whole subtree, this node included, so the write works only
        // because the running action's target is still held. Once the step is over the four
        // pointers dangle.
        self->setPosition(1, 1);
    }));
    sibling->runAction(CallFunc::create([&] { siblingRan = true; }));
    runner().step(kFrame);
    EXPECT_TRUE(dead("grand") && dead("parent") && dead("self") && dead("sibling"));
    EXPECT_FALSE(siblingRan) << "the cleaned-up sibling's action does not run";
}

TEST_F(Lifetime, RemoveSelfEndsTheSequenceAndTheNode) {
    Probe* p = probe("p");
    scene->addChild(p);
    runner().step(kFrame);
    bool after = false;
    p->runAction(Sequence::create({Hide::create(), RemoveSelf::create(), CallFunc::create([&] { after = true; })}));
    runner().step(kFrame);
    EXPECT_TRUE(dead("p"));
    EXPECT_FALSE(after);
}

TEST_F(Lifetime, CallbackMayStopAndStartActionsOnItsOwnTarget) {
    Node* n = Node::create();
    scene->addChild(n);
    bool rest = false;
    n->runAction(MoveBy::create(1.0f, Vec2(100, 0)))->setTag(100);
    // The callback stops the sequence it is running in and starts a new move on the same node, so
    // the list of actions changes while it is being stepped.
    n->runAction(Sequence::create({CallFunc::create([&] {
                                       n->stopAllActions();
                                       n->runAction(MoveBy::create(0.05f, Vec2(0, 10)));
                                   }),
                                   CallFunc::create([&] { rest = true; })}));
    runner().step(kFrame);
    EXPECT_FALSE(rest) << "stopping the running sequence ends its step";
    EXPECT_EQ(n->getActionByTag(100), nullptr);
    // The one action left is the new move; the stopped sequence does not count, although its
    // callback was running when it was stopped.
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // The tagged move may have shifted x before it was stopped, so x is read here, not assumed.
    // Two frames later it must be unchanged, with the 0.05 s move complete at y = 10.
    float xAfterFirst = n->getPositionX();
    frames(2);
    EXPECT_EQ(n->getPosition(), Vec2(xAfterFirst, 10));
}

class SelfRemovingNode : public Node {
public:
    // The counter belongs to the caller and has to outlive the node, since update() writes through
    // the pointer.
    static SelfRemovingNode* create(int* calls) {
        auto* n = createAutoreleased<SelfRemovingNode>();
        n->calls_ = calls;
        return n;
    }
    void update(float) override {
        ++*calls_;
        removeFromParent();
        setPosition(3, 3);  // still alive here
    }

private:
    int* calls_ = nullptr;
};

TEST_F(Lifetime, TimerAndUpdateCallbacksMayRemoveTheirOwnNode) {
    Probe* p = probe("timed");
    scene->addChild(p);
    int ticks = 0;
    p->schedule(
        [&](float) {
            ++ticks;
            p->removeFromParent();
            EXPECT_FALSE(dead("timed"));
        },
        0.025f, "t");
    int updates = 0;
    scene->addChild(SelfRemovingNode::create(&updates));
    // Both children have the default z, so the one added last is at the back: the self-removing
    // node.
    scene->getChildren().back()->scheduleUpdate();
    runner().step(1.0);  // a long frame: the timer would catch up 40 times
    // 1.0 s at an interval of 0.025 s makes 40 ticks due, but the removal in the first one has to
    // cancel the other 39.
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(dead("timed"));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    frames(3);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(updates, 1);
}

TEST_F(Lifetime, PooledNodesOutliveTheirParentAndCanBeAdoptedAgain) {
    // The map's reference keeps the effect alive once the level and the autorelease pool have let
    // go of it.
    RefMap<std::string, Node> pool;  // a process-wide effect pool
    Node* effect = Node::create();
    pool.insert("ef", effect);
    {
        Node* level = Node::create();
        scene->addChild(level);
        level->addChild(effect);
        effect->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        level->removeFromParent();
        runner().step(kFrame);  // the level dies
    }
    // A dying parent has to clear its children's parent pointer: a stale one would dangle, and
    // addChild() refuses a node that already has a parent, so the adoption below would fail.
    EXPECT_EQ(effect->getParent(), nullptr);
    EXPECT_EQ(effect->getNumberOfRunningActions(), 0u) << "stopped by the old parent's clean-up";
    Node* next = Node::create();
    scene->addChild(next);
    next->addChild(effect);
    EXPECT_EQ(effect->getParent(), next);
    EXPECT_TRUE(effect->isRunning());
}

}  // namespace
