/*
 * Exercises the shared texture cache: synchronous loads, asynchronous requests and clearing. A
 * synchronous load returns its texture or null at once, while a request hands its result to a
 * callback that runs during a frame. The asynchronous tests therefore queue requests, sometimes
 * let the worker finish with waitForAsync, and then call step to have the results delivered. The
 * tests share one singleton, so the exact sizes and pending counts they expect hold only if the
 * cache is empty when a test begins.
 */
#include <thread>

#include "GfxTestSupport.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Texture.h"

using namespace engine;

namespace {

class TextureCacheTest : public gfxtest::GfxTest {
protected:
    TextureCache& cache = TextureCache::instance();
};

TEST_F(TextureCacheTest, SyncLoadIsCachedOnce) {
    Texture2D* first = cache.addImage("gres/pic.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 6);
    EXPECT_EQ(first->getHeight(), 4);
    EXPECT_EQ(first->getPath(), "gres/pic.png");
    EXPECT_EQ(cache.addImage("gres/pic.png"), first);
    EXPECT_EQ(cache.get("gres/pic.png"), first);
    EXPECT_EQ(cache.size(), 1u);

    // The cache keeps it alive past the frame's pool drain.
    step();
    EXPECT_EQ(cache.get("gres/pic.png"), first);
    EXPECT_EQ(first->getWidth(), 6);
}

TEST_F(TextureCacheTest, SyncFailuresAreLoggedAndNotCached) {
    LogCapture log;
    EXPECT_EQ(cache.addImage("gres/missing.png"), nullptr);
    EXPECT_TRUE(log.contains("gres/missing.png"));
    EXPECT_EQ(cache.addImage("gres/notpic.png"), nullptr);
    EXPECT_TRUE(log.contains("gres/notpic.png"));
    // An empty path also gives null and must leave no entry behind.
    EXPECT_EQ(cache.addImage(""), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.get("gres/missing.png"), nullptr);
}

TEST_F(TextureCacheTest, SearchPathsFindTheSamePicture) {
    FileLayer::instance().addSearchPath("gres");
    Texture2D* bare = cache.addImage("pic.png");
    ASSERT_NE(bare, nullptr);
    // Equal pointers show that the cache goes by the file it found, not by the text of the
    // request. Otherwise one picture would be held twice under two spellings.
    EXPECT_EQ(cache.addImage("gres/pic.png"), bare);
}

TEST_F(TextureCacheTest, ClearForgetsTexturesButHoldersKeepThem) {
    RefPtr<Texture2D> held = cache.addImage("gres/pic.png");
    cache.clear();
    EXPECT_EQ(cache.get("gres/pic.png"), nullptr);
    EXPECT_EQ(held->getWidth(), 6);
    // The held texture is still alive, so a new one cannot reuse its address, and different
    // pointers prove that the file was loaded again.
    EXPECT_NE(cache.addImage("gres/pic.png"), held.get());
}

// What one callback saw. The callback receives just the texture, so the path comes from the
// request that registered it.
struct Completion {
    std::string path;
    Texture2D* texture;
    std::thread::id thread;
};

TEST_F(TextureCacheTest, AsyncCompletesOnTheMainThreadDuringAFrame) {
    std::vector<Completion> done;
    // Two pictures, two failing paths and a repeat, mixed so that delivery in order of finishing
    // would show up as wrong paths.
    const std::vector<std::string> paths = {"sheets/sheet.png", "gres/missing.png", "gres/pic.png",
                                            "gres/notpic.png", "gres/pic.png"};
    LogCapture log;
    for (const auto& p : paths)
        cache.addImageAsync(p, [&done, p](Texture2D* t) { done.push_back({p, t, std::this_thread::get_id()}); });
    EXPECT_EQ(cache.getPendingAsyncCount(), paths.size());

    // Without this wait a decode could still be running when the frame comes, and the single step
    // below would not be sure to deliver all five.
    cache.waitForAsync();
    EXPECT_TRUE(done.empty()) << "completions wait for the frame";
    step();

    // Stops the test on a wrong count, because the code below indexes done up to 4.
    ASSERT_EQ(done.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(done[i].path, paths[i]) << "request order";
        EXPECT_EQ(done[i].thread, std::this_thread::get_id());
    }
    ASSERT_NE(done[0].texture, nullptr);
    EXPECT_EQ(done[0].texture->getWidth(), 16);
    EXPECT_EQ(done[1].texture, nullptr);
    EXPECT_EQ(done[3].texture, nullptr);
    EXPECT_TRUE(log.contains("gres/missing.png"));
    EXPECT_TRUE(log.contains("gres/notpic.png"));
    // Left in the cache under its path; the second request of a path gets the same texture.
    EXPECT_EQ(cache.get("sheets/sheet.png"), done[0].texture);
    EXPECT_EQ(done[2].texture, done[4].texture);
    EXPECT_EQ(cache.get("gres/pic.png"), done[2].texture);
    EXPECT_EQ(cache.getPendingAsyncCount(), 0u);
}

// A load of a picture that asynchronous requests also ask for, whether the worker has it
// queued, is decoding it or is done: one texture for all, each callback once, no error.
TEST_F(TextureCacheTest, SyncLoadSharesThePicturesOfPendingRequests) {
    LogCapture log;
    std::vector<Texture2D*> done;
    for (const char* p : {"sheets/sheet.png", "gres/pic.png", "sheets/sheet.png", "gres/pic.png"})
        cache.addImageAsync(p, [&done](Texture2D* t) { done.push_back(t); });
    Texture2D* sheet = cache.addImage("sheets/sheet.png");
    Texture2D* pic = cache.addImage("gres/pic.png");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(sheet->getWidth(), 16);
    EXPECT_EQ(pic->getWidth(), 6);
    cache.waitForAsync();
    step();
    // Four requests for two files still make four calls, in request order, with the pointers that
    // the synchronous loads returned.
    EXPECT_EQ(done, (std::vector<Texture2D*>{sheet, pic, sheet, pic}));
    EXPECT_FALSE(log.contains("cannot load"));
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(TextureCacheTest, SynchronousModeCompletesInRequestOrderOnTheNextFrame) {
    cache.setSynchronousAsync(true);
    cache.addImage("gres/pic.png");  // already cached: still waits for the frame
    std::vector<std::string> order;
    // A null texture is recorded as the path with an exclamation mark, so order and failure are
    // checked in one list.
    for (const char* p : {"gres/pic.png", "sheets/sheet.png", "gres/missing.png"})
        cache.addImageAsync(p, [&order, p](Texture2D* t) { order.push_back(std::string(p) + (t ? "" : "!")); });
    EXPECT_TRUE(order.empty());
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"gres/pic.png", "sheets/sheet.png", "gres/missing.png!"}));
    step();
    EXPECT_EQ(order.size(), 3u) << "each callback runs once";
}

TEST_F(TextureCacheTest, PausedRunnerHoldsCompletions) {
    cache.setSynchronousAsync(true);
    int calls = 0;
    cache.addImageAsync("gres/pic.png", [&calls](Texture2D*) { ++calls; });
    SceneRunner::instance().pause();
    // The request is held, not dropped: three paused frames deliver nothing, and one frame after
    // resuming does.
    step(3);
    EXPECT_EQ(calls, 0);
    SceneRunner::instance().resume();
    step();
    EXPECT_EQ(calls, 1);
}

TEST_F(TextureCacheTest, CallbackMayRequestMoreAndClearTheCache) {
    cache.setSynchronousAsync(true);
    std::vector<int> widths;
    cache.addImageAsync("gres/pic.png", [&](Texture2D* t) {
        ASSERT_NE(t, nullptr);
        cache.clear();
        widths.push_back(t->getWidth());  // alive for the length of the call
        // A request made inside a callback waits for the next frame. The first step therefore
        // records one width and the second step adds the other, so a callback that requests again
        // cannot keep a frame from ending.
        cache.addImageAsync("gres/pic.png", [&](Texture2D* again) {
            widths.push_back(again ? again->getWidth() : -1);
        });
    });
    step();
    EXPECT_EQ(widths, std::vector<int>{6});
    step();
    EXPECT_EQ(widths, (std::vector<int>{6, 6}));
}

TEST_F(TextureCacheTest, CancelledRequestsDoNotCallBack) {
    int calls = 0;
    cache.addImageAsync("gres/pic.png", [&calls](Texture2D*) { ++calls; });
    // By now the load has finished but its callback has not run, so cancelling has to drop ready
    // results as well as queued work.
    cache.waitForAsync();
    cache.cancelAsync();
    step(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cache.getPendingAsyncCount(), 0u);
}

}  // namespace
