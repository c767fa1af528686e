// The loading scene: the loading sequence inside its creation, the 23 texture requests,
// the frames registered once all have arrived, and the hand-over to the menu, once,
// 1.02 s after the last texture.
#include <set>
#include <string>
#include <vector>

#include "ContentSheets.h"
#include "GameTestEnv.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Timeline.h"
#include "scene/BoxChange.h"
#include "scene/FormMenu.h"
#include "scene/LoadingScene.h"

namespace {

// 0.02 s frames make 0.5 s and 0.52 s whole numbers of frames (25 and 26).
constexpr double kDt = 0.02;

// The loading scene runs the loading sequence and registers the sheets itself.
class LoadingSceneTest : public gametest::GameTest {
protected:
    LoadingSceneTest() : GameTest(options()) {}

    static gametest::EnvOptions options() {
        gametest::EnvOptions o;
        o.tables = false;
        o.sheets = false;
        o.textures = true;
        return o;
    }

    static void frames(int n) { GameTest::frames(n, kDt); }

    // Runs the first scene as the launch does; returns its layer.
    LoadingScene* launch() {
        engine::Scene* scene = LoadingScene::createScene();
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr) return nullptr;
        runner().run(scene);
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        return dynamic_cast<LoadingScene*>(scene->getChildren().front());
    }

    void expectNoErrors() const {
        for (const engine::LogLine& line : log.getLines()) {
            EXPECT_NE(line.level, engine::LogLevel::Error) << "[" << line.tag << "] " << line.message;
        }
    }

    static int masksOn(engine::Node* node) {
        int n = 0;
        for (engine::Node* child : node->getChildren()) n += dynamic_cast<BoxChange*>(child) != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(LoadingSceneTest, CreationRunsTheLoadingSequenceAndRequestsEverySheet) {
    LoadingScene* layer = launch();
    ASSERT_NE(layer, nullptr);
    // The tables and the profile are read before the first frame.
    EXPECT_FALSE(Config::_levelInfoConfig.empty());
    EXPECT_NE(Config::getUser(), nullptr);

    EXPECT_EQ(layer->sheetNames(), contentsheets::names());
    EXPECT_EQ(layer->queuedTasks(), 0u);
    EXPECT_EQ(engine::TextureCache::instance().getPendingAsyncCount(), 23u);
    EXPECT_EQ(layer->completedCount(), 0);

    // One of the three layouts, looping its "ani".
    const std::set<std::string> layouts = {"res/box_loading.csb", "res/box_loading_1.csb", "res/box_loading_2.csb"};
    EXPECT_EQ(layouts.count(layer->layoutFile()), 1u);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    ASSERT_NE(LoadingScene::_ani, nullptr);
    EXPECT_TRUE(LoadingScene::_ani->isPlaying());
    EXPECT_TRUE(LoadingScene::_ani->isLooping());
    EXPECT_TRUE(LoadingScene::_ani->hasAnimation("ani"));

    // Frames come only once every texture is in.
    EXPECT_FALSE(engine::SpriteFrameCache::instance().has("back_mesh.png"));
    frames(1);
    EXPECT_EQ(layer->completedCount(), 23);
    EXPECT_TRUE(engine::SpriteFrameCache::instance().has("back_mesh.png"));
    EXPECT_TRUE(engine::SpriteFrameCache::instance().has("error.png"));
    for (const std::string& sheet : contentsheets::names()) {
        EXPECT_NE(engine::TextureCache::instance().get(sheet + ".png"), nullptr) << sheet;
    }
    expectNoErrors();
}

TEST_F(LoadingSceneTest, EachLayoutIsChosenByTheClockSeed) {
    // The generator is seeded with the time in seconds: launches at different seconds
    // show all three layouts, a launch at the same second the same one.
    std::set<std::string> seen;
    std::string first;
    for (int64_t t = 0; t < 12; ++t) {
        engine::Clock::setFixed(gametest::kNow + t);
        engine::RefPtr<LoadingScene> layer(LoadingScene::create());
        ASSERT_TRUE(layer);
        seen.insert(layer->layoutFile());
        if (t == 0) first = layer->layoutFile();
        engine::TextureCache::instance().cancelAsync();
    }
    EXPECT_EQ(seen.size(), 3u);
    engine::Clock::setFixed(gametest::kNow);
    engine::RefPtr<LoadingScene> again(LoadingScene::create());
    EXPECT_EQ(again->layoutFile(), first);
    expectNoErrors();  // every layout loads
}

TEST_F(LoadingSceneTest, HandsOverToTheMenuOnce102SecondsAfterTheLastTexture) {
    LoadingScene* layer = launch();
    ASSERT_NE(layer, nullptr);
    engine::Scene* loading = runner().getRunningScene();
    frames(1);  // every completion
    ASSERT_TRUE(layer->isHandingOver());
    // A completion after the hand-over has started starts nothing more.
    layer->loadCallBack(engine::TextureCache::instance().get("gres/img/stage.png"));
    EXPECT_EQ(layer->completedCount(), 24);

    frames(24);
    EXPECT_EQ(masksOn(layer), 0);
    frames(1);  // 0.5 s: the mask starts closing over the loading layer
    ASSERT_EQ(masksOn(layer), 1);
    EXPECT_FLOAT_EQ(dynamic_cast<BoxChange*>(layer->getChildren().back())->getStencil()->getScale(), 3.0f);

    frames(25);  // 1.0 s
    EXPECT_EQ(runner().getPendingScene(), nullptr);
    frames(1);  // 1.02 s: the menu scene, with an opening mask as its last child
    engine::Scene* menu = runner().getPendingScene();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_NE(dynamic_cast<FormMenu*>(menu->getChildren().at(0)), nullptr);
    auto* opening = dynamic_cast<BoxChange*>(menu->getChildren().at(1));
    ASSERT_NE(opening, nullptr);
    EXPECT_FLOAT_EQ(opening->getStencil()->getScale(), 0.0f);
    EXPECT_EQ(masksOn(layer), 1);

    engine::RefPtr<engine::Scene> keep(loading);
    frames(1);
    EXPECT_EQ(runner().getRunningScene(), menu);
    EXPECT_FALSE(loading->isRunning());
    frames(60);
    EXPECT_EQ(runner().getRunningScene(), menu);
    EXPECT_EQ(runner().getPendingScene(), nullptr);
    expectNoErrors();
}

TEST_F(LoadingSceneTest, TexturesDecodedOnTheWorkerCompleteInTheFrameLoop) {
    engine::TextureCache::instance().setSynchronousAsync(false);
    LoadingScene* layer = launch();
    ASSERT_NE(layer, nullptr);
    engine::TextureCache::instance().waitForAsync();
    EXPECT_EQ(layer->completedCount(), 0);  // nothing runs outside a frame
    frames(1);
    EXPECT_EQ(layer->completedCount(), 23);
    EXPECT_TRUE(engine::SpriteFrameCache::instance().has("back_mesh.png"));
    frames(52);
    ASSERT_NE(runner().getRunningScene(), nullptr);
    EXPECT_NE(dynamic_cast<FormMenu*>(runner().getRunningScene()->getChildren().front()), nullptr);
    expectNoErrors();
}

TEST_F(LoadingSceneTest, FailedTextureIsCountedAndItsSheetSkipped) {
    LoadingScene* layer = launch();
    ASSERT_NE(layer, nullptr);
    // Replace the scene's own requests: 22 real sheets and one picture that does not exist.
    engine::TextureCache::instance().cancelAsync();
    engine::RefPtr<LoadingScene> keep(layer);
    for (const std::string& sheet : contentsheets::names()) {
        const std::string picture = sheet == "gres/img/menu" ? "gres/img/no_such_sheet.png" : sheet + ".png";
        engine::TextureCache::instance().addImageAsync(picture,
                                                       [keep](engine::Texture2D* t) { keep->loadCallBack(t); });
    }
    frames(1);
    EXPECT_EQ(layer->completedCount(), 23);
    EXPECT_TRUE(layer->isHandingOver());
    EXPECT_TRUE(log.contains("gres/img/menu"));
    EXPECT_FALSE(engine::SpriteFrameCache::instance().has("dummy_menu.png"));
    EXPECT_TRUE(engine::SpriteFrameCache::instance().has("back_mesh.png"));

    frames(52);
    EXPECT_NE(dynamic_cast<FormMenu*>(runner().getRunningScene()->getChildren().front()), nullptr);
}

TEST_F(LoadingSceneTest, NoTextureAtAllStillReachesTheMenu) {
    LoadingScene* layer = launch();
    ASSERT_NE(layer, nullptr);
    engine::TextureCache::instance().cancelAsync();
    for (int i = 0; i < 23; ++i) layer->loadCallBack(nullptr);
    EXPECT_TRUE(layer->isHandingOver());
    // The mask's stencil falls back to "error.png" (a picture beside the sheets).
    frames(53);
    engine::Scene* scene = runner().getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<FormMenu*>(scene->getChildren().front()), nullptr);
    EXPECT_TRUE(log.contains("back_mesh.png"));
}

}  // namespace
