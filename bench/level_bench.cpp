// Level play on the sample content: one frame of a level scene (the layer's update and the
// physics step) on a full board, idle and with 50 cut-loose bubbles falling, each beside its
// floor (the same bodies in a bare Chipmunk space); the group and drop searches on a full
// board; and whole levels played by the automatic player, with the slowest frames of levels
// 1 to 20.
#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "BenchEnv.h"
#include "FloorReporter.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "model/User.h"

namespace {

constexpr double kFrame = 0.025;
constexpr int kBoardLevel = 9001;  // a record of our own, not in the sample table
constexpr int kBoardRows = 8;      // full rows hanging from the top
constexpr int kDropRows = 5;       // 5 x 10 = 50 bubbles cut loose below an empty row
constexpr int kColumns = 10;
// Frames timed after each cut: the 50 bubbles are all still in the air for these.
constexpr int kFallWindow = 16;

engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }

// The process-wide game set-up the level scenes need, made once.
bench::GameEnv& env() {
    static bench::GameEnv e("level-bench");
    return e;
}

// Mixed colours in blocks of 3 columns by 2 rows: groups of up to six, none touching
// another of its colour.
std::string colourAt(int row, int col) { return std::to_string(1 + (col / 3 + 2 * (row / 2)) % 5); }

// A board record: kBoardRows full rows, no descent, no shot or time limit, rows == view + 1
// so that the intro does not scroll.
stLevelInfo boardRecord(bool oneColour) {
    stLevelInfo level;
    level.id = kBoardLevel;
    level.downSpeedRatio = 0.0f;
    level.initLines = kBoardRows - 1;
    level.waitBalls = {"1", "2"};
    level.starScore = {100, 200, 300};
    level.winType = 3;
    for (int r = 0; r < kBoardRows; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < kColumns; ++c) cells.push_back(oneColour ? "1" : colourAt(r, c));
        level.balls[r] = cells;
    }
    return level;
}

// Runs a level scene into play (as after the first touch) and lets the board settle.
NewGameLayer* startScene(int chapter, int level, eGameType type) {
    runner().reset();
    engine::NotificationCenter::instance().clear();
    engine::AutoreleasePool::drain();
    engine::Scene* scene = NewGameLayer::createScene(chapter, level, type);
    if (scene == nullptr) return nullptr;
    runner().run(scene);
    NewGameLayer* layer = nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* l = dynamic_cast<NewGameLayer*>(child)) layer = l;
    }
    return layer;
}

NewGameLayer* startBoard(bool oneColour) {
    env();
    Config::_levelInfoConfig[kBoardLevel] = boardRecord(oneColour);
    NewGameLayer* layer = startScene(1, kBoardLevel, kGameStory);
    if (layer == nullptr) return nullptr;
    for (int i = 0; i < 800 && layer->gameState != kStateReady; ++i) runner().step(kFrame);
    if (layer->gameState != kStateReady) return nullptr;
    runner().touchBegan(engine::Vec2(360.0f, 1000.0f));
    runner().touchCancelled(engine::Vec2(360.0f, 1000.0f));
    if (layer->gameState != kStatePlay) return nullptr;
    // The catch-up scroll and the launcher's first deal.
    for (int i = 0; i < 200; ++i) runner().step(kFrame);
    return layer->gameState == kStatePlay ? layer : nullptr;
}

// Places 50 bubbles below an empty row and lets the drop check cut them loose, as after a
// burst: the next frame gives each its physics body.
void cutLoose(NewGameLayer* layer) {
    LogicBubble* logic = layer->logic;
    for (int r = kBoardRows + 1; r <= kBoardRows + kDropRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            ItemBubble* b = layer->createBubble(colourAt(r, c), r, c);
            layer->boardNode->addChild(b);
            logic->addBubble(b, r, c);
        }
    }
    logic->findDrops(logic->dropList, 0);
}

// What is still falling leaves the board; the recorder forgets the sounds.
void clearFalling(NewGameLayer* layer) {
    const engine::RefVector<ItemBubble> falling = layer->logic->fallList;
    for (ItemBubble* b : falling) b->removeFromParent();
    layer->logic->checkDroping();
    engine::Audio::instance().clearCalls();
}

void BM_FrameFullBoardIdle(benchmark::State& state) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(false);
    if (layer == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    for (auto _ : state) runner().step(kFrame);
    state.counters["placed"] = static_cast<double>(layer->logic->bubbleList.size());
    if (layer->gameState != kStatePlay) state.SkipWithError("the level left play");
}
BENCHMARK(BM_FrameFullBoardIdle)->Unit(benchmark::kMicrosecond);

void BM_FrameFullBoard50Falling(benchmark::State& state) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(false);
    if (layer == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    LogicBubble* logic = layer->logic;
    int frame = kFallWindow;
    double fallingSum = 0.0;
    size_t placed = 0;
    for (auto _ : state) {
        if (frame == kFallWindow) {
            state.PauseTiming();
            clearFalling(layer);
            cutLoose(layer);
            runner().step(kFrame);  // the drop: 50 bodies join the world
            frame = 0;
            state.ResumeTiming();
        }
        runner().step(kFrame);
        ++frame;
        fallingSum += static_cast<double>(logic->fallList.size());
        placed = logic->bubbleList.size();
    }
    state.counters["falling"] = fallingSum / static_cast<double>(state.iterations());
    state.counters["placed"] = static_cast<double>(placed);
    if (layer->gameState != kStatePlay) state.SkipWithError("the level left play");
}
BENCHMARK(BM_FrameFullBoard50Falling)->Unit(benchmark::kMicrosecond);

// The floor of a frame: a bare Chipmunk space holding copies of the level's bodies (same
// shapes, masses, materials, filters, positions and velocities), stepped as the level's
// world steps it, with no nodes, listeners or game code around it.
class BareSpace {
public:
    explicit BareSpace(const engine::PhysicsWorld& world) : substeps_(world.getSubsteps()) {
        space_ = cpSpaceNew();
        cpSpaceSetGravity(space_, cpv(world.getGravity().x, world.getGravity().y));
        cpSpaceSetIterations(space_, world.getIterations());
        cpSpaceSetSleepTimeThreshold(space_, std::numeric_limits<double>::infinity());
        for (engine::PhysicsBody* body : world.getBodies()) copy(*body);
    }
    ~BareSpace() {
        for (cpShape* s : shapes_) {
            cpSpaceRemoveShape(space_, s);
            cpShapeFree(s);
        }
        for (cpBody* b : bodies_) {
            if (b != cpSpaceGetStaticBody(space_)) {
                cpSpaceRemoveBody(space_, b);
                cpBodyFree(b);
            }
        }
        cpSpaceFree(space_);
    }
    BareSpace(const BareSpace&) = delete;
    BareSpace& operator=(const BareSpace&) = delete;

    void frame(double dt) {
        const double h = dt / substeps_;
        for (int i = 0; i < substeps_; ++i) cpSpaceStep(space_, h);
    }
    size_t dynamicBodies() const { return dynamic_; }

private:
    void copy(const engine::PhysicsBody& body) {
        cpBody* b = nullptr;
        if (body.isDynamic()) {
            const double moment = body.isRotationEnabled() ? 1.0 : std::numeric_limits<double>::infinity();
            b = cpBodyNew(body.getMass(), moment);
            cpBodySetVelocity(b, cpv(body.getVelocity().x, body.getVelocity().y));
            ++dynamic_;
        } else {
            b = cpBodyNewStatic();
        }
        cpBodySetPosition(b, cpv(body.getPosition().x, body.getPosition().y));
        cpBodySetAngle(b, body.getAngle());
        cpSpaceAddBody(space_, b);
        bodies_.push_back(b);
        for (engine::PhysicsShape* shape : body.getShapes()) {
            const engine::Vec2 offset = shape->getOffset();
            cpShape* s = nullptr;
            if (shape->getType() == engine::PhysicsShape::Type::Circle) {
                s = cpCircleShapeNew(b, shape->getRadius(), cpv(offset.x, offset.y));
            } else {
                const double hw = shape->getSize().width * 0.5;
                const double hh = shape->getSize().height * 0.5;
                s = cpBoxShapeNew2(b, cpBBNew(offset.x - hw, offset.y - hh, offset.x + hw, offset.y + hh), 0.0);
            }
            cpShapeSetElasticity(s, shape->getMaterial().restitution);
            cpShapeSetFriction(s, shape->getMaterial().friction);
            cpShapeSetFilter(s, cpShapeFilterNew(CP_NO_GROUP, static_cast<cpBitmask>(static_cast<unsigned>(shape->getCategoryBitmask())),
                                                 static_cast<cpBitmask>(static_cast<unsigned>(shape->getCollisionBitmask()))));
            cpSpaceAddShape(space_, s);
            shapes_.push_back(s);
        }
    }

    cpSpace* space_ = nullptr;
    int substeps_ = 4;
    size_t dynamic_ = 0;
    std::vector<cpBody*> bodies_;
    std::vector<cpShape*> shapes_;
};

engine::PhysicsWorld* worldOf(NewGameLayer* layer) {
    auto* scene = dynamic_cast<engine::Scene*>(layer->getParent());
    return scene != nullptr ? scene->getPhysicsWorld() : nullptr;
}

void BM_FloorBareSpaceIdle(benchmark::State& state) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(false);
    engine::PhysicsWorld* world = layer != nullptr ? worldOf(layer) : nullptr;
    if (world == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    BareSpace bare(*world);
    for (auto _ : state) bare.frame(kFrame);
    state.counters["bodies"] = static_cast<double>(world->getBodies().size());
}
BENCHMARK(BM_FloorBareSpaceIdle)->Unit(benchmark::kMicrosecond);

void BM_FloorBareSpace50Falling(benchmark::State& state) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(false);
    engine::PhysicsWorld* world = layer != nullptr ? worldOf(layer) : nullptr;
    if (world == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    // The level's bodies just after the cut, copied afresh for each fall window.
    cutLoose(layer);
    runner().step(kFrame);
    std::unique_ptr<BareSpace> bare;
    int frame = kFallWindow;
    double falling = 0.0;
    for (auto _ : state) {
        if (frame == kFallWindow) {
            state.PauseTiming();
            bare.reset();
            bare.reset(new BareSpace(*world));
            falling = static_cast<double>(bare->dynamicBodies());
            frame = 0;
            state.ResumeTiming();
        }
        bare->frame(kFrame);
        ++frame;
    }
    state.counters["falling"] = falling;
}
BENCHMARK(BM_FloorBareSpace50Falling)->Unit(benchmark::kMicrosecond);

// From the cut to the last catch: every frame of the fall, the jar contacts, pop-ups and
// sparkles included. max_us is the slowest frame seen.
void BM_FrameFullBoard50FallToJars(benchmark::State& state) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(false);
    if (layer == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    LogicBubble* logic = layer->logic;
    bool cut = false;
    int frame = 0;
    long drops = 0;
    double fallingSum = 0.0;
    double maxSeconds = 0.0;
    for (auto _ : state) {
        if (!cut || (frame > 1 && logic->fallList.empty()) || frame >= 400) {
            state.PauseTiming();
            clearFalling(layer);
            cutLoose(layer);
            cut = true;
            frame = 0;
            ++drops;
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        runner().step(kFrame);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (seconds > maxSeconds) maxSeconds = seconds;
        ++frame;
        fallingSum += static_cast<double>(logic->fallList.size());
    }
    state.counters["falling"] = fallingSum / static_cast<double>(state.iterations());
    state.counters["frames_per_drop"] = static_cast<double>(state.iterations()) / static_cast<double>(drops);
    state.counters["max_us"] = maxSeconds * 1e6;
    if (layer->gameState != kStatePlay) state.SkipWithError("the level left play");
}
BENCHMARK(BM_FrameFullBoard50FallToJars)->Unit(benchmark::kMicrosecond);

// The group search from the lowest bubble (its class, clear level 0), as a burst does it.
void findSamesFrom(benchmark::State& state, bool oneColour) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(oneColour);
    if (layer == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    LogicBubble* logic = layer->logic;
    ItemBubble* start = logic->findBottom();
    size_t found = 0;
    for (auto _ : state) {
        engine::RefVector<ItemBubble> group;
        group.pushBack(start);
        logic->findSames(group, start, start->infoRef().type, 0);
        found = group.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["group"] = static_cast<double>(found);
    state.counters["placed"] = static_cast<double>(logic->bubbleList.size());
}

void BM_FindSamesMixedBoard(benchmark::State& state) { findSamesFrom(state, false); }
BENCHMARK(BM_FindSamesMixedBoard)->Unit(benchmark::kMicrosecond);

// Worst case: the whole board is one group.
void BM_FindSamesOneColourBoard(benchmark::State& state) { findSamesFrom(state, true); }
BENCHMARK(BM_FindSamesOneColourBoard)->Unit(benchmark::kMicrosecond);

void findDropsOn(benchmark::State& state, bool withCut) {
    engine::LogCapture quiet;
    NewGameLayer* layer = startBoard(false);
    if (layer == nullptr) {
        state.SkipWithError("the board level did not start");
        return;
    }
    engine::RefPtr<NewGameLayer> keep(layer);
    LogicBubble* logic = layer->logic;
    if (withCut) {
        // 50 more below an empty row: the search walks the board and lists the 50.
        for (int r = kBoardRows + 1; r <= kBoardRows + kDropRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                ItemBubble* b = layer->createBubble(colourAt(r, c), r, c);
                layer->boardNode->addChild(b);
                logic->addBubble(b, r, c);
            }
        }
    }
    size_t found = 0;
    for (auto _ : state) {
        engine::RefVector<ItemBubble> drops;
        logic->findDrops(drops, 0);
        found = drops.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["drops"] = static_cast<double>(found);
    state.counters["placed"] = static_cast<double>(logic->bubbleList.size());
}

// Everything hangs: the whole board is walked and nothing drops.
void BM_FindDropsFullBoard(benchmark::State& state) { findDropsOn(state, false); }
BENCHMARK(BM_FindDropsFullBoard)->Unit(benchmark::kMicrosecond);

void BM_FindDropsFullBoardWith50Loose(benchmark::State& state) { findDropsOn(state, true); }
BENCHMARK(BM_FindDropsFullBoardWith50Loose)->Unit(benchmark::kMicrosecond);

// The automatic player's firing rule, with its aim computed outside the timed region:
// the same game as BM_WholeLevelAutoplay, timing only the level's own work.
struct ScriptedResult {
    bool finished = false;
    long frames = 0;
    int shots = 0;
    int score = 0;
    int win = 0;
    double maxFrameSeconds = 0.0;  // wall time of the slowest frame
    long slowFrames = 0;           // frames over the 250 us target
};

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// `frameSeconds`, when given, collects the wall time of every frame, `frameCpuSeconds` the
// thread's CPU time of every frame (the machine is shared: a frame's wall time may be
// another process's).
ScriptedResult playAimingUntimed(benchmark::State& state, NewGameLayer* layer, long maxFrames,
                                 std::vector<double>* frameSeconds = nullptr,
                                 std::vector<double>* frameCpuSeconds = nullptr) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr float kTouchY = 1000.0f;  // where the player's finger lifts
    AutoPlayer aim(layer, nullptr);
    LogicBubble* logic = layer->logic;
    ScriptedResult result;
    bool declined = false;
    bool waiting = false;
    int settledFrames = 0;
    engine::RefPtr<ItemBubble> flyer;
    engine::RefVector<ItemBubble> before;
    long frame = 0;
    for (; frame < maxFrames; ++frame) {
        if (layer->dialogs.winCount > 0 || layer->dialogs.failCount > 0) break;
        if (layer->dialogs.reviveCount > 0 && !declined) {
            declined = true;
            engine::NotificationCenter::instance().post("CancelRevive");
            continue;
        }
        const bool playing = layer->gameState == kStatePlay || layer->gameState == kStateReady;
        const bool quiet = logic->shootList.empty() && logic->clearList.empty() && logic->dropList.empty() &&
                           !layer->dropCheckPending;
        settledFrames = quiet ? settledFrames + 1 : 0;
        if (waiting) {
            const bool flying = flyer && logic->shootList.contains(flyer.get());
            // A bubble of the board as the shot left it, still playing its burst.
            auto inBurst = [](ItemBubble* b) {
                return b != nullptr && b->getState() == kBubbleClear && b->getParent() != nullptr;
            };
            bool bursting = inBurst(flyer.get());
            for (ItemBubble* b : before) bursting = bursting || inBurst(b);
            if ((!flying && settledFrames >= 2 && !bursting) || !playing) {
                waiting = false;
                flyer.reset();
                before.clear();
            }
        } else if (playing && !layer->paused && layer->isTouchEnabled() && settledFrames >= 2 &&
                   layer->frog->getShoot() && layer->frog->getCurBubble() != nullptr) {
            state.PauseTiming();
            const float angle = aim.chooseAngle();
            state.ResumeTiming();
            engine::Node* ready = layer->frog->getCurBubbleBack();
            engine::Node* parent = ready->getParent();
            const engine::Vec2 origin =
                parent != nullptr ? parent->convertToWorldSpace(ready->getPosition()) : ready->getPosition();
            const float a = static_cast<float>(static_cast<double>(angle) * kPi / 180.0);
            const float reach = (kTouchY - origin.y) / std::cos(a);
            const engine::Vec2 point(origin.x + reach * std::sin(a), origin.y + reach * std::cos(a));
            const std::size_t inFlight = logic->shootList.size();
            engine::RefVector<ItemBubble> board = logic->bubbleList;
            runner().touchBegan(point);
            runner().touchMoved(point);
            runner().touchEnded(point);
            if (logic->shootList.size() > inFlight) {
                flyer = logic->shootList.back();
                before = board;
                waiting = true;
                ++result.shots;
            }
        }
        const double cpu0 = frameCpuSeconds != nullptr ? threadSeconds() : 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        runner().step(kFrame);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (frameCpuSeconds != nullptr) frameCpuSeconds->push_back(threadSeconds() - cpu0);
        if (seconds > result.maxFrameSeconds) result.maxFrameSeconds = seconds;
        if (seconds > 250e-6) ++result.slowFrames;
        if (frameSeconds != nullptr) frameSeconds->push_back(seconds);
        if (std::getenv("BENCH_SLOW_FRAMES") != nullptr && (seconds > 1e-3 || (frameCpuSeconds != nullptr && frameCpuSeconds->back() > 300e-6))) {
            std::fprintf(stderr, "slow frame: level %d frame %ld, %.0f us wall, %.0f us cpu, from %.6f s (monotonic)\n",
                         layer->levelInfo.id, frame, seconds * 1e6,
                         frameCpuSeconds != nullptr ? frameCpuSeconds->back() * 1e6 : 0.0,
                         std::chrono::duration<double>(t0.time_since_epoch()).count());
        }
    }
    result.finished = layer->dialogs.winCount > 0 || layer->dialogs.failCount > 0;
    result.frames = frame;
    result.score = layer->user != nullptr ? layer->user->getCurScore() : 0;
    result.win = layer->user != nullptr ? layer->user->getWin() : 0;
    return result;
}

// A whole story level from a fixed seed: scene creation, intro, start tip and every shot
// through the touch path, to the result, frames stepped as fast as they run.
void BM_WholeLevelAutoplay(benchmark::State& state) {
    env();
    engine::LogCapture quiet;
    const int level = static_cast<int>(state.range(0));
    const uint32_t seed = 11;
    long frames = 0;
    int shots = 0;
    int win = -1;
    int divergent = 0;
    long firstFrames = -1;
    for (auto _ : state) {
        engine::Random::seed(seed);
        NewGameLayer* layer = startScene(Config::getChaptersID(level), level, kGameStory);
        if (layer == nullptr) {
            state.SkipWithError("the level did not start");
            return;
        }
        AutoPlayer player(layer, nullptr);
        const AutoPlayer::Result result = player.play(40L * 60 * 10, kFrame);
        if (!result.finished) {
            state.SkipWithError("the level did not finish");
            return;
        }
        frames = result.frames;
        shots = result.shots;
        win = result.win;
        if (firstFrames < 0) firstFrames = frames;
        if (frames != firstFrames) ++divergent;
        state.PauseTiming();
        engine::Audio::instance().clearCalls();
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["shots"] = shots;
    state.counters["win"] = win;
    state.counters["divergent"] = divergent;
    // Seconds of play per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(frames) * kFrame,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time: the frames that burst a group wait for the stored settings' disk writes.
BENCHMARK(BM_WholeLevelAutoplay)->Arg(1)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same levels with the player's aim untimed: scene creation and every frame.
// same_game is 1 when score, shots and result match the automatic player's own run;
// per_frame is the mean wall time of a frame, max_frame_us the slowest one, slow_frames
// the frames per level over 250 us.
void BM_WholeLevelGameOnly(benchmark::State& state) {
    env();
    engine::LogCapture quiet;
    const int level = static_cast<int>(state.range(0));
    const uint32_t seed = 11;
    const int chapter = Config::getChaptersID(level);

    engine::Random::seed(seed);
    NewGameLayer* reference = startScene(chapter, level, kGameStory);
    if (reference == nullptr) {
        state.SkipWithError("the level did not start");
        return;
    }
    AutoPlayer player(reference, nullptr);
    const AutoPlayer::Result expected = player.play(40L * 60 * 10, kFrame);

    ScriptedResult result;
    bool same = true;
    double maxFrame = 0.0;
    long slowFrames = 0;
    for (auto _ : state) {
        engine::Random::seed(seed);
        NewGameLayer* layer = startScene(chapter, level, kGameStory);
        if (layer == nullptr) {
            state.SkipWithError("the level did not start");
            return;
        }
        engine::RefPtr<NewGameLayer> keep(layer);
        result = playAimingUntimed(state, layer, 40L * 60 * 10);
        if (!result.finished) {
            state.SkipWithError("the level did not finish");
            return;
        }
        if (result.maxFrameSeconds > maxFrame) maxFrame = result.maxFrameSeconds;
        slowFrames += result.slowFrames;
        same = same && result.score == expected.score && result.shots == expected.shots && result.win == expected.win;
        state.PauseTiming();
        engine::Audio::instance().clearCalls();
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(result.frames);
    state.counters["shots"] = result.shots;
    state.counters["same_game"] = same ? 1 : 0;
    state.counters["max_frame_us"] = maxFrame * 1e6;
    state.counters["slow_frames"] = benchmark::Counter(static_cast<double>(slowFrames), benchmark::Counter::kAvgIterations);
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(result.frames),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeLevelGameOnly)->Arg(1)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Levels 1 to 20 from a fixed seed, the player's aim untimed: every frame's wall time,
// scene creation included in the run but not in the frame figures. max_frame_us is the
// slowest frame of all, p99_us the 99th percentile, over_2ms and over_250us the counts of
// frames above those lines (the platform calls a frame above 16 ms slow).
void BM_Levels1To20FrameTimes(benchmark::State& state) {
    env();
    engine::LogCapture quiet;
    std::vector<double> frames;
    std::vector<double> cpu;
    for (auto _ : state) {
        frames.clear();
        cpu.clear();
        for (int level = 1; level <= 20; ++level) {
            engine::Random::seed(11);
            NewGameLayer* layer = startScene(Config::getChaptersID(level), level, kGameStory);
            if (layer == nullptr) {
                state.SkipWithError("a level did not start");
                return;
            }
            engine::RefPtr<NewGameLayer> keep(layer);
            const ScriptedResult result = playAimingUntimed(state, layer, 40L * 60 * 10, &frames, &cpu);
            if (!result.finished) {
                state.SkipWithError("a level did not finish");
                return;
            }
            state.PauseTiming();
            engine::Audio::instance().clearCalls();
            state.ResumeTiming();
        }
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const auto over = [&sorted](double line) {
        return static_cast<double>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), line));
    };
    state.counters["frames"] = static_cast<double>(sorted.size());
    state.counters["max_frame_us"] = sorted.empty() ? 0.0 : sorted.back() * 1e6;
    state.counters["p99_us"] = sorted.empty() ? 0.0 : sorted[sorted.size() * 99 / 100] * 1e6;
    state.counters["median_us"] = sorted.empty() ? 0.0 : sorted[sorted.size() / 2] * 1e6;
    state.counters["over_2ms"] = over(2e-3);
    state.counters["over_250us"] = over(250e-6);
    std::sort(cpu.begin(), cpu.end());
    state.counters["max_cpu_us"] = cpu.empty() ? 0.0 : cpu.back() * 1e6;
    state.counters["p99_cpu_us"] = cpu.empty() ? 0.0 : cpu[cpu.size() * 99 / 100] * 1e6;
    state.counters["cpu_over_2ms"] = static_cast<double>(cpu.end() - std::upper_bound(cpu.begin(), cpu.end(), 2e-3));
}
BENCHMARK(BM_Levels1To20FrameTimes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithFloors(argc, argv,
                                {{"BM_FrameFullBoardIdle", "BM_FloorBareSpaceIdle"},
                                 {"BM_FrameFullBoard50Falling", "BM_FloorBareSpace50Falling"}});
}
