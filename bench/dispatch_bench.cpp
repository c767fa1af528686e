// Touch dispatch over a large running tree: the listener order is kept between touches and
// worked out again only after the tree or the listeners change.
#include <benchmark/benchmark.h>

#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Touch.h"

namespace {

using engine::Node;

// A scene of `groups` panels, each holding 20 nodes; every 10th node listens for touches
// (and claims none), as the buttons of a busy screen would.
engine::Scene* busyScene(int groups) {
    engine::Scene* scene = engine::Scene::create();
    for (int g = 0; g < groups; ++g) {
        Node* panel = Node::create();
        scene->addChild(panel, g % 3 - 1);
        for (int i = 0; i < 20; ++i) {
            Node* node = Node::create();
            panel->addChild(node, i % 5);
            if (i % 10 == 0) {
                engine::TouchListener* listener = engine::TouchListener::create();
                listener->onBegan = [](engine::Touch*) { return false; };
                engine::SceneRunner::instance().getEventDispatcher().addTouchListener(listener, node);
            }
        }
    }
    return scene;
}

void touch() {
    engine::SceneRunner& runner = engine::SceneRunner::instance();
    runner.touchBegan(engine::Vec2(100.0f, 100.0f));
    runner.touchEnded(engine::Vec2(100.0f, 100.0f));
}

void BM_TouchOnAnUnchangedTree(benchmark::State& state) {
    engine::SceneRunner& runner = engine::SceneRunner::instance();
    runner.reset();
    runner.run(busyScene(static_cast<int>(state.range(0))));
    runner.step(0.025);
    for (auto _ : state) touch();
    runner.reset();
}
BENCHMARK(BM_TouchOnAnUnchangedTree)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_TouchAfterATreeChange(benchmark::State& state) {
    engine::SceneRunner& runner = engine::SceneRunner::instance();
    runner.reset();
    engine::Scene* scene = busyScene(static_cast<int>(state.range(0)));
    runner.run(scene);
    runner.step(0.025);
    engine::RefPtr<Node> extra(Node::create());
    for (auto _ : state) {
        scene->addChild(extra.get());
        extra->removeFromParentAndCleanup(false);
        touch();
    }
    runner.reset();
}
BENCHMARK(BM_TouchAfterATreeChange)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
