// The frame model: order within a frame, when things first run, timer time keeping,
// pause, and deferred scene replacement.
#include <cmath>

#include "CoreFixture.h"
#include "engine/Action.h"
#include "engine/MainThread.h"

using namespace engine;
using coretest::kFrame;

namespace {

// Frames last 0.025 s unless a test passes its own time, so one second is 40 frames. Most of the
// expected frame numbers below come from that ratio.
class FrameModel : public coretest::RunnerTest {
protected:
    // The scene owns the node, so the returned pointer is good only while the node stays in the
    // tree or something else retains it.
    Node* addNode() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
    // The count goes up after a frame's work is done, so during the first step it still reads 0
    // and this gives 1. Between steps the result is the number of the frame about to run.
    int frameNo() const { return static_cast<int>(runner().getFrameCount()) + 1; }  // 1-based, during a step
};

class LoggingNode : public Node {
public:
    static LoggingNode* create(std::vector<std::string>* log) {
        auto* n = createAutoreleased<LoggingNode>();
        n->log_ = log;
        return n;
    }
    void update(float) override { log_->push_back("update"); }

private:
    std::vector<std::string>* log_ = nullptr;
};

class PhysicsScene : public Scene {
public:
    static PhysicsScene* create(std::vector<std::string>* log) {
        auto* s = createAutoreleased<PhysicsScene>();
        s->log_ = log;
        return s;
    }
    void stepPhysics(double) override { log_->push_back("physics"); }

private:
    std::vector<std::string>* log_ = nullptr;
};

// The callbacks are registered in a different order from the one expected: the action is set up
// after the update and the timer, yet must run first. The log therefore shows the order of the
// frame's phases and not that of registration.
TEST_F(FrameModel, OneFrameRunsActionsUpdatesTimersQueueThenPhysics) {
    // The fixture has already started a plain scene. The runner is emptied so that run() enters
    // the physics scene at once instead of following another one.
    runner().reset();
    PhysicsScene* s = PhysicsScene::create(&log);
    runner().run(s);
    LoggingNode* n = LoggingNode::create(&log);
    s->addChild(n);
    n->scheduleUpdate();
    n->schedule([this](float) { log.push_back("timer"); }, 0.0f, "every-frame");
    n->runAction(CallFunc::create([this] { log.push_back("action"); }));
    MainThreadQueue::post([this] { log.push_back("queue"); });

    runner().step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update", "timer", "queue", "physics"}));
}

// 1.0 / 0.025 gives 40 frames a tick, so 400 frames give ten. Since 0.025 has no exact binary
// form, a running sum can land slightly below 1.0; the tick must still not slip to frame 41 or
// drift over the later ones. The handler receives the exact interval, not the summed time.
TEST_F(FrameModel, OneSecondTimerFiresOnceEvery40FramesWithDtOne) {
    Node* n = addNode();
    std::vector<int> firedIn;
    std::vector<float> dts;
    n->schedule(
        [&](float dt) {
            firedIn.push_back(frameNo());
            dts.push_back(dt);
        },
        1.0f, "tick");
    frames(400);
    ASSERT_EQ(firedIn.size(), 10u);
    for (size_t i = 0; i < firedIn.size(); ++i) {
        EXPECT_EQ(firedIn[i], 40 * static_cast<int>(i + 1));
        EXPECT_EQ(dts[i], 1.0f);
    }
}

// A long frame fires the timer once for each whole interval it covers and carries the rest over.
// With 0.25: 0.6 fires twice and leaves 0.1, adding 0.15 reaches 0.25 and fires once, and the last
// 0.25 fires once more.
TEST_F(FrameModel, IntervalTimerCatchesUpOnLongFramesAndKeepsTheRemainder) {
    struct Case {
        float interval;
        std::vector<double> frameDts;
        std::vector<int> firesPerFrame;
    };
    const Case cases[] = {
        {0.25f, {1.0}, {4}},
        {0.25f, {0.6, 0.15, 0.25}, {2, 1, 1}},
        {0.1f, {0.025, 0.025, 0.025, 0.025}, {0, 0, 0, 1}},
        {0.05f, {0.3, 0.025, 0.025}, {6, 0, 1}},
        {0.0f, {0.025, 0.05}, {1, 1}},  // interval 0: once per frame, with the frame's dt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval));
        // A fresh runner for each row drops the previous row's timer along with its carried time.
        // That timer's handler refers to a dts vector that no longer exists once the loop has
        // moved on.
        runner().reset();
        Scene* s = Scene::create();
        runner().run(s);
        Node* n = Node::create();
        s->addChild(n);
        std::vector<float> dts;
        n->schedule([&](float dt) { dts.push_back(dt); }, c.interval, "t");
        for (size_t f = 0; f < c.frameDts.size(); ++f) {
            dts.clear();
            runner().step(c.frameDts[f]);
            ASSERT_EQ(static_cast<int>(dts.size()), c.firesPerFrame[f]) << "frame " << f;
            // Catch-up calls each receive the interval, so four calls at 0.25 add up to the
            // one-second frame. An interval of 0 has no such step and passes on the frame's own
            // time.
            float expected = c.interval > 0.0f ? c.interval : static_cast<float>(c.frameDts[f]);
            for (float dt : dts) EXPECT_EQ(dt, expected);
        }
    }
}

// Frame 1 runs just the outer callback. In frame 2 n's two new actions run in the order they were
// started, followed by later's, since n is stepped first. The timer has 0.025 s after frame 2 and
// reaches 0.05 s in frame 3.
TEST_F(FrameModel, ActionsStartedDuringAFrameTakeTheirFirstStepInTheNext) {
    Node* n = addNode();
    Node* later = addNode();
    n->runAction(CallFunc::create([&] {
        log.push_back("first@" + std::to_string(frameNo()));
        later->runAction(CallFunc::create([&] { log.push_back("other node@" + std::to_string(frameNo())); }));
        // Started inside frame 1's action pass: waits for frame 2.
        n->runAction(CallFunc::create([&] { log.push_back("second@" + std::to_string(frameNo())); }));
        // A zero delay completes at the next action step, before that frame's updates.
        n->runAction(Sequence::create({DelayTime::create(0.0f), CallFunc::create([&] {
                                           log.push_back("zero-delay@" + std::to_string(frameNo()));
                                       })}));
        // A timer scheduled here counts from frame 2 on: 0.05 s is reached in frame 3.
        n->scheduleOnce([&](float) { log.push_back("timer@" + std::to_string(frameNo())); }, 0.05f, "once");
    }));
    // This long delay already gives later a place in the action pass, behind n. The callback added
    // to it during n's turn could otherwise be reached within frame 1, and the test checks that it
    // is not.
    later->runAction(DelayTime::create(10.0f));  // later's actions are stepped after n's
    EXPECT_TRUE(log.empty()) << "runAction never steps the action at once";
    frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"first@1", "second@2", "zero-delay@2", "other node@2", "timer@3"}));
}

// The frame is the delay divided by 0.025, rounded up, with a minimum of 1: 0.66 / 0.025 is 26.4,
// so 27. As a float 0.1 is slightly more than a tenth, yet it must end in frame 4 and not 5, while
// 0.0251 really does need a second frame.
TEST_F(FrameModel, DelaysEndInTheFrameWhereTheirTimeIsReached) {
    const struct {
        float delay;
        int frame;
    } cases[] = {{0.0f, 1}, {0.025f, 1}, {0.0251f, 2}, {0.1f, 4}, {0.5f, 20}, {0.66f, 27}, {1.0f, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        Node* n = addNode();
        // This is the number of frames completed so far, so firedIn is counted from the start of
        // this delay: 1 means the very next step.
        const int before = frameNo() - 1;
        int firedIn = 0;
        n->runAction(
            Sequence::create({DelayTime::create(c.delay), CallFunc::create([&] { firedIn = frameNo() - before; })}));
        // The limit of 60 lies above the longest expected wait of 40 frames. A delay that does not
        // end leaves firedIn at 0 and fails the check instead of looping forever.
        for (int i = 0; i < 60 && firedIn == 0; ++i) runner().step(kFrame);
        EXPECT_EQ(firedIn, c.frame);
        // The removal cleans up the node's actions, so a callback that has not fired cannot write
        // to this round's firedIn later.
        n->removeFromParent();
    }
}

TEST_F(FrameModel, InstantActionsOfASequenceFireInOrderWhenTheirTurnComes) {
    Node* n = addNode();
    // The pointer is captured by value because the parameter is gone when mark returns, long
    // before the action runs.
    auto mark = [&](const char* what) { return CallFunc::create([&, what] { log.push_back(what); }); };
    // Instant actions take no time, so one step runs through them up to the next delay. The first
    // step logs a and b, hides the node and uses half of the 0.05 s; the second ends the delay and
    // runs the rest. Show and Hide then follow in the same step, and the later one decides.
    n->runAction(Sequence::create({mark("a"), Hide::create(), mark("b"), DelayTime::create(0.05f), mark("c"),
                                   Show::create(), Hide::create(), mark("d")}));
    runner().step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(n->isVisible());
    runner().step(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// Such an action counts as finished without ever setting its target value: MoveTo does not jump to
// (500, 500) and FadeTo does not set 10. The sequence still moves on to its callback within the
// same step.
TEST_F(FrameModel, NonPositiveDurationEndsWithoutApplyingTheChange) {
    const struct {
        const char* name;
        // The rows hold factories so that each action is created just before its node runs it. One
        // made up front would have no owner but the autorelease pool and would not last through
        // the steps of earlier rows.
        std::function<FiniteTimeAction*()> make;
    } cases[] = {
        {"MoveBy negative", [] { return MoveBy::create(-0.3f, Vec2(0, -120)); }},
        {"MoveBy zero", [] { return MoveBy::create(0.0f, Vec2(5, 5)); }},
        {"MoveTo negative", [] { return MoveTo::create(-1.0f, Vec2(500, 500)); }},
        {"ScaleTo negative", [] { return ScaleTo::create(-0.2f, 3.0f); }},
        {"FadeOut negative", [] { return FadeOut::create(-0.1f); }},
        {"FadeTo zero", [] { return FadeTo::create(0.0f, 10); }},
        {"eased negative", [] { return EaseSineIn::create(MoveBy::create(-1.0f, Vec2(9, 9))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        n->setPosition(10, 20);
        bool after = false;
        n->runAction(Sequence::create({c.make(), CallFunc::create([&] { after = true; })}));
        runner().step(kFrame);
        EXPECT_TRUE(after) << "ends within its first step";
        EXPECT_EQ(n->getPosition(), Vec2(10, 20));
        EXPECT_EQ(n->getScale(), 1.0f);
        EXPECT_EQ(n->getOpacity(), 255);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

// The move adds its share for each frame and does not work from a stored start. One frame of four
// adds a quarter of 40, so 500 becomes 510, and the other three bring 540. The x value set in
// between stays at 7.
TEST_F(FrameModel, MoveByAddsToTheCurrentPosition) {
    Node* n = addNode();
    n->setPosition(0, 300);
    n->runAction(MoveBy::create(0.1f, Vec2(0, 40)));
    n->setPositionY(500);  // set after the move started, before its first step
    runner().step(kFrame);
    EXPECT_FLOAT_EQ(n->getPositionY(), 510.0f);
    n->setPositionX(7);  // moved by someone else mid-way: kept
    frames(3);
    EXPECT_EQ(n->getPosition(), Vec2(7, 540));

    // Two moves at once add up.
    n->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    // Both moves act on the same node in the same frames. From (7, 540), adding (100, 0) and (0,
    // -50) gives (107, 490), which holds only if neither overwrites the other's part.
    n->runAction(MoveBy::create(0.5f, Vec2(0, -50)));
    frames(40);
    EXPECT_EQ(n->getPosition(), Vec2(107, 490));
}

// v - 2v + v is zero, and the first comparison is exact, so no rounding may stay behind. The parts
// last 0.24 s together, 9.6 frames, and the second one ends inside a frame, so leftover time has
// to pass to the next part. Twelve frames leave some spare.
TEST_F(FrameModel, MovesThatSumToZeroEndWhereTheyStarted) {
    Node* n = addNode();
    const Vec2 start(123.25f, 456.5f);
    n->setPosition(start);
    const Vec2 v(3.0f, -1.5f);
    n->runAction(Sequence::create(
        {MoveBy::create(0.15f, v), MoveBy::create(0.07f, v * -2.0f), MoveBy::create(0.02f, v)}));
    frames(12);
    EXPECT_EQ(n->getPosition(), start);

    // The snap bump (v, -1.2 v, 0.2 v) with a wobble running on the same node at once.
    const float r = 38.0f;
    const double theta = (90.0 - 33.0) * 3.14159265358979323846 / 180.0;
    const Vec2 bump(static_cast<float>(r * std::cos(theta) * 0.6), static_cast<float>(r * std::sin(theta) * 0.6));
    n->runAction(Sequence::create(
        {MoveBy::create(0.15f, bump), MoveBy::create(0.07f, bump * -1.2f), MoveBy::create(0.02f, bump * 0.2f)}));
    n->runAction(Sequence::create({MoveBy::create(0.05f, Vec2(2, 0)), MoveBy::create(0.05f, Vec2(-2, 0))}));
    frames(12);
    // The bump's components come from a cosine and a sine and mix with the wobble's additions in
    // the same frames, so small rounding errors are accepted here, unlike above.
    EXPECT_NEAR(n->getPositionX(), start.x, 1e-4);
    EXPECT_NEAR(n->getPositionY(), start.y, 1e-4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// The callback runs in frame 2, after 0.05 s, and merely requests the change. The old scene stays
// in place until frame 3 applies it and releases the old tree. The "late" callback was due 0.075 s
// after the request and is lost with its node.
TEST_F(FrameModel, SceneReplacementIsDeferredAndStopsTheOldScenesActions) {
    bool oldDead = false;
    runner().reset();
    auto* first = Scene::create();
    runner().run(first);
    EXPECT_TRUE(first->isRunning()) << "the first scene enters at once";
    auto* holder = coretest::Probe::create([&] { oldDead = true; });
    first->addChild(holder);

    // The test holds its own reference because next belongs to no one else during the frames
    // before replace() is called.
    RefPtr<Scene> next(Scene::create());
    holder->runAction(Sequence::create({DelayTime::create(0.05f), CallFunc::create([&] {
                                            runner().replace(next.get());
                                            log.push_back("replaced");
                                            EXPECT_EQ(runner().getRunningScene(), first);
                                        }),
                                        DelayTime::create(0.075f), CallFunc::create([&] { log.push_back("late"); })}));
    frames(2);
    EXPECT_EQ(log, std::vector<std::string>{"replaced"});
    EXPECT_EQ(runner().getRunningScene(), first);
    EXPECT_FALSE(next->isRunning());
    EXPECT_FALSE(oldDead);

    runner().step(kFrame);
    EXPECT_EQ(runner().getRunningScene(), next.get());
    EXPECT_TRUE(next->isRunning());
    EXPECT_TRUE(oldDead) << "the old scene is released when the replacement is applied";
    frames(20);
    EXPECT_EQ(log, std::vector<std::string>{"replaced"}) << "the old scene's later step never runs";
}

// Ten frames are 0.25 s, giving a quarter of the way and two ticks with 0.05 s left over. That
// rest must survive the pause: with the 0.75 s afterwards it makes 0.8 s, hence eight more ticks
// and ten in all. Losing it would give nine.
TEST_F(FrameModel, PauseFreezesActionsTimersUpdatesAndTheQueueThenResumeContinues) {
    LoggingNode* n = LoggingNode::create(&log);
    scene->addChild(n);
    n->scheduleUpdate();
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.1f, "t");
    n->runAction(MoveBy::create(1.0f, Vec2(40, 0)));
    frames(10);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10.0f);
    EXPECT_EQ(ticks, 2);

    runner().pause();
    bool queued = false;
    MainThreadQueue::post([&] { queued = true; });
    const size_t updates = log.size();
    frames(100);
    EXPECT_FLOAT_EQ(n->getPositionX(), 10.0f);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(log.size(), updates);
    EXPECT_FALSE(queued);
    EXPECT_EQ(runner().getFrameCount(), 110u) << "paused frames still count";

    runner().resume();
    frames(30);
    EXPECT_EQ(n->getPositionX(), 40.0f);
    EXPECT_EQ(ticks, 10);
    EXPECT_TRUE(queued);
}

// Unlike a pause, a stopped loop does not even count frames. The ten skipped steps are not made up
// after the restart: the first step moves the node by 40 * 0.025 = 1.
TEST_F(FrameModel, AStoppedLoopMakesStepDoNothing) {
    Node* n = addNode();
    n->runAction(MoveBy::create(1.0f, Vec2(40, 0)));
    runner().stopLoop();
    frames(10);
    EXPECT_EQ(runner().getFrameCount(), 0u);
    EXPECT_EQ(n->getPositionX(), 0.0f);
    runner().startLoop();
    runner().step(kFrame);
    EXPECT_EQ(runner().getFrameCount(), 1u);
    EXPECT_FLOAT_EQ(n->getPositionX(), 1.0f);
}

// Time spent outside the tree is not saved up. After ten idle frames, two frames inside give
// exactly 0.05 s: half of the move and one tick. The RefPtr owns the node while it has no parent.
TEST_F(FrameModel, NodesOutsideTheRunningSceneWaitUntilTheyEnter) {
    RefPtr<Node> n(Node::create());
    int ticks = 0;
    n->runAction(MoveBy::create(0.1f, Vec2(10, 0)));
    n->schedule([&](float) { ++ticks; }, 0.05f, "t");
    frames(10);
    EXPECT_EQ(n->getPositionX(), 0.0f);
    EXPECT_EQ(ticks, 0);

    scene->addChild(n.get());
    frames(2);
    EXPECT_FLOAT_EQ(n->getPositionX(), 5.0f);
    EXPECT_EQ(ticks, 1);

    // Without clean-up: paused while out, going on once back in the running tree.
    n->removeFromParentAndCleanup(false);
    frames(5);
    EXPECT_FLOAT_EQ(n->getPositionX(), 5.0f);
    Node* other = addNode();
    other->addChild(n.get());
    frames(2);
    EXPECT_EQ(n->getPositionX(), 10.0f);
    EXPECT_EQ(ticks, 2);

    // With clean-up: gone for good.
    n->runAction(MoveBy::create(0.1f, Vec2(10, 0)));
    n->removeFromParent();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(n->isScheduled("t"));
    // Adding the node again tells clean-up from pausing: a merely paused action or timer would go
    // on here, and the position and tick count would change.
    other->addChild(n.get());
    frames(5);
    EXPECT_EQ(n->getPositionX(), 10.0f);
    EXPECT_EQ(ticks, 2);
}

// Both timers share the key "k", so the second takes the first one's place and 40 frames give 1 /
// 0.25 = 4 slow calls and no fast ones.
TEST_F(FrameModel, ReschedulingAKeyReplacesItAndATimerMayUnscheduleItself) {
    Node* n = addNode();
    int fast = 0, slow = 0;
    n->schedule([&](float) { ++fast; }, 0.1f, "k");
    n->schedule([&](float) { ++slow; }, 0.25f, "k");
    frames(40);
    EXPECT_EQ(fast, 0);
    EXPECT_EQ(slow, 4);

    // Unscheduled from inside, also in the middle of a catch-up.
    int calls = 0;
    n->schedule(
        [&](float) {
            // The one-second step owes ten calls at 0.1 s. Unscheduling during the second must
            // cancel the other eight, though they belong to the same step.
            if (++calls == 2) n->unschedule("self");
        },
        0.1f, "self");
    runner().step(1.0);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(n->isScheduled("self"));

    // Scheduled again from inside its own call: the new one counts from the next frame.
    int once = 0;
    // The handler captures its own std::function by reference so that it can schedule itself
    // again, so the variable must outlive the frames below. Each wait takes two frames, which puts
    // the calls in frames 2, 4 and 6 and leaves the rest of the twenty quiet.
    std::function<void(float)> again = [&](float dt) {
        EXPECT_EQ(dt, 0.05f);
        if (++once < 3) n->scheduleOnce(again, 0.05f, "again");
    };
    n->scheduleOnce(again, 0.05f, "again");
    frames(20);
    EXPECT_EQ(once, 3);
}

// A target is just an address that identifies its timers, so a local int will do, and timers run
// without a scene. The second timer starts paused: its first 0.2 s give no calls and are not
// caught up after the resume, so the next 0.2 s give two calls, not four.
TEST_F(FrameModel, SchedulerServesTargetsThatAreNotNodes) {
    runner().reset();  // no scene at all
    Scheduler& s = runner().getScheduler();
    int clock = 0;
    int ticks = 0;
    s.schedule([&](float dt) {
        EXPECT_EQ(dt, 1.0f);
        ++ticks;
    },
               &clock, 1.0f, false, "clock");
    frames(80);
    EXPECT_EQ(ticks, 2);

    int waiting = 0;
    s.schedule([&](float) { ++waiting; }, &waiting, 0.1f, true, "paused");
    frames(8);
    EXPECT_EQ(waiting, 0);
    s.resumeTarget(&waiting);
    frames(8);
    EXPECT_EQ(waiting, 2);

    s.unscheduleAll(&clock);
    EXPECT_FALSE(s.isScheduled("clock", &clock));
    EXPECT_TRUE(s.isScheduled("paused", &waiting));
}

// Stopping by tag takes out both actions tagged 100 and leaves the one tagged 7. A tag also stops
// matching in the step that finishes its action: 0.05 s is two frames, so tag 99 is found after
// the first and gone after the second.
TEST_F(FrameModel, ActionTagsStopAllMatchesAndFinishedActionsAreNotFound) {
    Node* n = addNode();
    for (int tag : {100, 100, 7}) n->runAction(MoveBy::create(1.0f, Vec2(1, 0)))->setTag(tag);
    n->stopActionsByTag(100);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(n->getActionByTag(100), nullptr);
    ASSERT_NE(n->getActionByTag(7), nullptr);
    n->stopAction(n->getActionByTag(7));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    n->runAction(ScaleTo::create(0.05f, 1.2f))->setTag(99);
    runner().step(kFrame);
    EXPECT_NE(n->getActionByTag(99), nullptr);
    runner().step(kFrame);
    EXPECT_EQ(n->getActionByTag(99), nullptr);
    EXPECT_EQ(n->getScale(), 1.2f);
}

TEST_F(FrameModel, RepeatsSpawnsAndEasing) {
    Node* n = addNode();
    std::vector<int> at;
    auto markAt = [&] { return CallFunc::create([&] { at.push_back(frameNo()); }); };

    // n = 0 runs nothing and finishes at once; n = 3 runs three times.
    n->runAction(Sequence::create({Repeat::create(Sequence::create({DelayTime::create(0.1f), markAt()}), 0), markAt()}));
    frames(1);
    EXPECT_EQ(at, std::vector<int>{1});
    at.clear();
    // Frame 1 is already used, so the first 0.1 s covers frames 2 to 5. Each further round takes
    // four more frames, giving 9 and 13.
    n->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), markAt()}), 3));
    frames(20);
    EXPECT_EQ(at, (std::vector<int>{5, 9, 13}));

    // A spawn ends with its longest child.
    at.clear();
    const int start = frameNo();
    // The move's 0.3 s is 12 frames and outlasts the 0.1 s delay. With start as the first of them,
    // the twelfth is start + 11, and the callback follows in that same frame.
    n->runAction(Sequence::create({Spawn::create({DelayTime::create(0.1f), MoveBy::create(0.3f, Vec2(0, 3))}), markAt()}));
    frames(20);
    EXPECT_EQ(at, std::vector<int>{start + 11});
    EXPECT_EQ(n->getPositionY(), 3.0f);

    // Forever: up and down, back on the start after each 1.2 s cycle.
    n->setPosition(0, 0);
    n->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(0.6f, Vec2(0, 30)), MoveBy::create(0.6f, Vec2(0, -30))})));
    // The upward move takes 24 frames. The next 72 bring the total to 96, two full cycles of 48,
    // so the node must be back at exactly 0.
    frames(24);
    EXPECT_EQ(n->getPositionY(), 30.0f);
    frames(24 * 3);
    EXPECT_EQ(n->getPositionY(), 0.0f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    // A repeat without end stays in the list until stopped. Left running, it would spoil the count
    // of zero running actions checked after each easing.
    n->stopAllActions();

    const struct {
        const char* name;
        // Halfway is the position after 20 of 40 frames: about 29.3 for a slow start, 70.7 for a
        // slow end and 50 when both ends are slow. The curves change just the path, so each must
        // still finish at exactly 100.
        std::function<FiniteTimeAction*(FiniteTimeAction*)> ease;
        float halfway;
    } eases[] = {
        {"in", [](FiniteTimeAction* a) { return EaseSineIn::create(a); }, 100.0f * (1.0f - std::cos(0.25f * 3.14159265f))},
        {"out", [](FiniteTimeAction* a) { return EaseSineOut::create(a); }, 100.0f * std::sin(0.25f * 3.14159265f)},
        {"in-out", [](FiniteTimeAction* a) { return EaseSineInOut::create(a); }, 50.0f},
    };
    for (const auto& e : eases) {
        SCOPED_TRACE(e.name);
        n->setPosition(0, 0);
        n->runAction(e.ease(MoveTo::create(1.0f, Vec2(100, 0))));
        frames(20);
        EXPECT_NEAR(n->getPositionX(), e.halfway, 1e-3);
        frames(20);
        EXPECT_EQ(n->getPositionX(), 100.0f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

}  // namespace
