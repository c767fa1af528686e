/*
 * Follows a particle system from its file through its running time to the moment its last
 * particles are gone. Two states are told apart: an active system is still within its duration, a
 * finished one has also outlived the particles already sent out. Time moves by step, 0.025 s a
 * frame, and a system waits while it is outside the running scene. Unusable files and values out
 * of range must still give an object, with a message in the log.
 */
#include "GfxTestSupport.h"
#include "engine/Log.h"
#include "engine/Particle.h"

using namespace engine;

namespace {

class ParticleTest : public gfxtest::GfxTest {};

TEST_F(ParticleTest, ReadsTheFileState) {
    ParticleSystem* p = ParticleSystem::create("par/fx.plist");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isFileLoaded());
    EXPECT_EQ(p->getFile(), "par/fx.plist");
    EXPECT_FLOAT_EQ(p->getDuration(), 0.5f);
    EXPECT_EQ(p->getPositionType(), ParticlePositionType::Relative);
    EXPECT_FLOAT_EQ(p->getLifespan(), 0.25f);
    EXPECT_FLOAT_EQ(p->getLifespanVariance(), 0.05f);
    EXPECT_EQ(p->getMaxParticles(), 30);
    EXPECT_EQ(p->getBlendFunc().src, 0x304u);
    EXPECT_EQ(p->getBlendFunc().dst, 0x301u);
    EXPECT_EQ(p->getTextureFile(), "fx.png");
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getAnchorPoint(), Vec2(0, 0));
}

TEST_F(ParticleTest, RunsItsDurationThenItsParticlesLiveOut) {
    ParticleSystem* p = ParticleSystem::create("par/fx.plist");
    scene->addChild(p);
    // 19 steps reach 0.475 s, and the 20th reaches the file's 0.5 s. The last particles may then
    // live 0.25 + 0.05 = 0.3 s, that is 12 more steps.
    step(19);
    EXPECT_TRUE(p->isActive());
    step(1);  // 0.5 s
    EXPECT_FALSE(p->isActive());
    EXPECT_FALSE(p->isFinished());
    step(11);  // 0.275 s of the 0.3 s the last particles live
    EXPECT_FALSE(p->isFinished());
    step(1);
    EXPECT_TRUE(p->isFinished());
    EXPECT_EQ(p->getParent(), scene) << "no auto-remove by default";

    // The finished system stayed in the scene, so it can start again there from 0.
    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    EXPECT_FALSE(p->isFinished());
    EXPECT_FLOAT_EQ(p->getElapsed(), 0);
    step(2);
    EXPECT_NEAR(p->getElapsed(), 0.05f, 1e-6);
}

TEST_F(ParticleTest, AutoRemoveTakesItOutOfItsParent) {
    ParticleSystem* p = ParticleSystem::create("par/fx.plist");
    p->setAutoRemoveOnFinish(true);
    RefPtr<Node> holder(Node::create());  // outlives the pool drains below
    holder->addChild(p);
    step(5);
    EXPECT_FLOAT_EQ(p->getElapsed(), 0) << "waits while outside the running scene";
    scene->addChild(holder.get());
    // 40 steps are 1 s, more than the 0.5 s of duration and 0.3 s of life together. The check goes
    // through holder, as the particle system may be gone by then.
    step(40);
    EXPECT_EQ(holder->getChildrenCount(), 0u);
}

TEST_F(ParticleTest, StopThenEndless) {
    ParticleSystem* p = ParticleSystem::create("par/endless.plist");
    scene->addChild(p);
    step(400);
    EXPECT_TRUE(p->isActive());
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    // Stopping ends the active state at once, but the particles already out need time to die; 41
    // steps give them 1.025 s.
    step(41);
    EXPECT_TRUE(p->isFinished());
}

TEST_F(ParticleTest, MissingFileIsLoggedOnceAndRunsEndless) {
    LogCapture log;
    for (int i = 0; i < 20; ++i) {
        ParticleSystem* p = ParticleSystem::create("par/none.plist");
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->isFileLoaded());
        EXPECT_LT(p->getDuration(), 0);
    }
    // The failure is remembered, so 20 calls give one message; the fixture clears the file cache,
    // so an earlier test cannot have used that message up. The second error below comes from
    // another file, which is a layout.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains("par/none.plist"));
    ParticleSystem* broken = ParticleSystem::create("layouts/bare.json");
    EXPECT_FALSE(broken->isFileLoaded());
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
}

// Numbers beyond what their fields hold are brought inside, each logged, never cast as
// they stand (a negative count used to become an enormous unsigned one).
TEST_F(ParticleTest, OutOfRangeNumbersAreKeptInRange) {
    LogCapture log;
    ParticleSystem* p = ParticleSystem::create("par/extreme.plist");
    ASSERT_NE(p, nullptr);
    // Values out of range do not make the file unusable; they end at a bound, such as 0 for the
    // count or 65535 for a blend factor.
    EXPECT_TRUE(p->isFileLoaded());
    EXPECT_FLOAT_EQ(p->getDuration(), 1.0e6f);
    EXPECT_EQ(p->getPositionType(), ParticlePositionType::Free);
    EXPECT_FLOAT_EQ(p->getLifespan(), 0.0f);
    EXPECT_FLOAT_EQ(p->getLifespanVariance(), 0.5f);
    EXPECT_EQ(p->getMaxParticles(), 0);
    EXPECT_EQ(p->getBlendFunc().src, 0u);
    EXPECT_EQ(p->getBlendFunc().dst, 65535u);
    EXPECT_EQ(log.count(LogLevel::Error), 6u);
}

}  // namespace
