#pragma once
// Shared by the core tests: a clean runner with a running scene, and a node that reports
// its death.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProbeNode.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"

namespace coretest {

constexpr double kFrame = 0.025;

using testsupport::Probe;

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner().reset();
        scene = engine::Scene::create();
        runner().run(scene);
    }
    void TearDown() override {
        runner().reset();
        engine::NotificationCenter::instance().clear();
    }
    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }
    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runner().step(dt);
    }

    engine::Scene* scene = nullptr;
    std::vector<std::string> log;
};

}  // namespace coretest
