// The picture download through libcurl against a server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameWait.h"
#include "GameTestEnv.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "engine/EventDispatcher.h"
#include "engine/Http.h"
#include "engine/SceneRunner.h"
#include "net/RequestImage.h"

using Reply = LoopbackHttpServer::Reply;

namespace {

// Picture requests go over real HTTP to a loopback server, and what comes back is observed through
// the engine's event dispatcher. A test routes replies on the server, issues requests, then steps
// frames until the HTTP client has nothing pending. The listener set up before each test copies
// the index and the decoded size into a shared list, and the checks read that list. Failed or
// unreadable replies must leave it empty, and its order shows the order of arrival.
std::string contentFile(const std::string& rel) { return TempDir::readFile(gametest::contentRoot() + "/" + rel); }

// Plain numbers copied inside the callback, so the checks don't depend on how long the image
// lives.
struct Arrived {
    int index;
    int width;
    int height;
};

class RequestImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner().reset();
        png = contentFile("gres/error.png");
        ASSERT_FALSE(png.empty());
        // The listener captures the fixture, so it must not fire once the fixture is gone. Its
        // cast is unchecked: whoever dispatches this event has to pass an ImageInfo.
        runner().getEventDispatcher().addCustomListener(kEvent, [this](engine::EventCustom* event) {
            auto* info = static_cast<ImageInfo*>(event->getUserData());
            arrived.push_back({info->index, info->image->getWidth(), info->image->getHeight()});
        });
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the client stops while the
        // server still exists.
        engine::HttpClient::instance().shutdown();
        // The client is a singleton: a shortened timeout would otherwise carry over into the next
        // test.
        engine::HttpClient::instance().setTransferTimeout(engine::HttpClient::kDefaultTransferTimeout);
        runner().reset();
    }
    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }

    static void request(const std::string& url, int index) {
        RequestImage::create()->requestGoodsImageFromWeb(url, kEvent, index);
    }
    // Every reply has been handled (or dropped) in the frame loop.
    static bool allHandled() {
        return testsupport::frameUntil([]() { return engine::HttpClient::instance().getPendingCount() == 0; });
    }

    static constexpr const char* kEvent = "updateImage";
    LoopbackHttpServer server;
    std::string png;
    std::vector<Arrived> arrived;
};

TEST_F(RequestImageTest, PictureIsDispatchedWithItsIndexAndDecodedImage) {
    server.route("/a.png", Reply::answer(200, png));
    request(server.url("/a.png"), 7);
    ASSERT_TRUE(allHandled());
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].index, 7);
    EXPECT_GT(arrived[0].width, 0);
    EXPECT_GT(arrived[0].height, 0);
}

TEST_F(RequestImageTest, NoEventUnlessTheReplySucceededWithAPicture) {
    struct Case {
        std::string path;
        Reply reply;
    };
    Reply hang;
    hang.hang = true;
    const std::vector<Case> cases = {
        {"/missing.png", Reply::answer(404, png)},  // an error page that happens to be a picture
        {"/empty.png", Reply::answer(200, "")},
        {"/text.png", Reply::answer(200, "<html>no picture here</html>")},
        {"/truncated.png", Reply::answer(200, png.substr(0, png.size() / 2))},
        {"/slow.png", hang},
    };
    // The hanging reply ends through this timeout, so it is set before the requests go out.
    engine::HttpClient::instance().setTransferTimeout(0.3);
    int index = 0;
    for (const Case& c : cases) {
        server.route(c.path, c.reply);
        request(server.url(c.path), ++index);
    }
    request("", ++index);
    EXPECT_EQ(engine::HttpClient::instance().getPendingCount(), cases.size());  // the empty url issued nothing
    ASSERT_TRUE(allHandled());
    // One hit per path shows that the requests did reach the server, so the missing events come
    // from the replies.
    for (const Case& c : cases) EXPECT_EQ(server.hits(c.path), 1) << c.path;
    EXPECT_TRUE(arrived.empty());
}

TEST_F(RequestImageTest, RepliesArriveInTheirOwnOrderAfterTheRequesterIsGone) {
    for (const char* gate : {"one", "two"}) {
        Reply r = Reply::answer(200, png);
        r.gate = gate;
        server.route(std::string("/") + gate, r);
    }
    request(server.url("/one"), 1);
    request(server.url("/two"), 2);
    engine::AutoreleasePool::drain();  // both requesters are freed before any reply

    server.open("two");
    // Waits for one arrival rather than for an idle client, because "/one" is still held behind
    // its gate and stays pending.
    ASSERT_TRUE(testsupport::frameUntil([&]() { return arrived.size() == 1; }));
    server.open("one");
    ASSERT_TRUE(allHandled());
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].index, 2);
    EXPECT_EQ(arrived[1].index, 1);
}

}  // namespace
