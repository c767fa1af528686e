// The HTTP client through libcurl against a server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../gfx/GfxTestSupport.h"
#include "FrameWait.h"
#include "LoopbackHttpServer.h"
#include "ProbeNode.h"
#include "TempDir.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/SceneRunner.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using Reply = LoopbackHttpServer::Reply;

namespace {

using gfxtest::contentDir;

std::string readFile(const std::string& path) { return TempDir::readFile(path); }

// One finished request as the completion saw it. The fields are copied out, so tests can check
// them after the response object is gone.
struct Got {
    std::string tag;
    bool succeeded = false;
    long status = 0;
    std::string body;
    std::string error;
    // The thread the completion ran on, compared later with the test's own thread.
    std::thread::id thread;
};

// Requests sent through get() record their outcome in the shared list `got` when the completion
// runs. Completions are delivered by frames, so a test sends, then steps frames with
// frameUntilGot(), then inspects the list. The scene runner is global state and is reset on both
// sides of each test.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { engine::SceneRunner::instance().reset(); }
    void TearDown() override {
        // Completions from get() capture `this` and write to `got`, so transfers still pending
        // must be cancelled while the fixture's members are alive.
        client.shutdown();
        engine::SceneRunner::instance().reset();
    }

    void get(const std::string& url, const std::string& tag) {
        HttpRequest* request = HttpRequest::create();
        request->setURL(url);
        request->setTag(tag);
        // The tag is read back through the response's request, which is how a test tells replies
        // apart when they arrive in a different order from the sends.
        request->setCompletion([this](HttpClient* from, HttpResponse* response) {
            EXPECT_EQ(from, &client);
            got.push_back({response->getRequest()->getTag(), response->isSucceed(), response->getStatusCode(),
                           response->getBody(), response->getErrorText(), std::this_thread::get_id()});
        });
        client.send(request);
        engine::AutoreleasePool::drain();  // the caller's reference is gone; the client keeps its own
    }

    // Steps frames until at least n completions have been recorded in total, not n new ones. A
    // false result means the wait ended first, so callers assert on it before indexing `got`.
    bool frameUntilGot(size_t n) {
        return testsupport::frameUntil([&]() { return got.size() >= n; });
    }

    LoopbackHttpServer server;
    HttpClient client;
    std::vector<Got> got;
};

TEST_F(HttpClientTest, PictureArrivesWholeOnTheMainThread) {
    // Four pixels of four bytes each make the 16 bytes.
    const std::string png = gfxtest::makePng(2, 2, std::vector<uint8_t>(16, 0xAB));
    server.route("/pic.png", Reply::answer(200, png, {{"Content-Type", "image/png"}}));

    get(server.url("/pic.png"), "pic");
    // Still 1 however fast the server answers, because a request counts as pending until its
    // completion has run, and no frame has been stepped yet.
    EXPECT_EQ(client.getPendingCount(), 1u);
    ASSERT_TRUE(frameUntilGot(1));

    EXPECT_EQ(got[0].tag, "pic");
    EXPECT_TRUE(got[0].succeeded);
    EXPECT_EQ(got[0].status, 200);
    // Compares the whole binary body, so a cut at a zero byte would show.
    EXPECT_EQ(got[0].body, png);
    EXPECT_EQ(got[0].error, "");
    EXPECT_EQ(got[0].thread, std::this_thread::get_id());
    EXPECT_EQ(client.getPendingCount(), 0u);
}

TEST_F(HttpClientTest, EachReplyKindGivesItsOutcome) {
    std::string big(3000, 'x');
    server.route("/empty", Reply::answer(200, ""));
    server.route("/text", Reply::answer(200, "<html>not a picture</html>"));
    server.route("/error", Reply::answer(500, "oops"));
    server.route("/big", Reply::answer(200, big));
    Reply chunkless = Reply::answer(200, big);
    // Without a length header the client can't reject the body up front and has to notice the
    // excess while receiving.
    chunkless.sendLength = false;
    server.route("/big-no-length", chunkless);
    server.route("/moved", Reply::redirect("/text"));
    server.route("/loop", Reply::redirect("/loop"));
    server.route("/to-file", Reply::redirect("file://" + contentDir() + "/gres/error.png"));
    // Below the 3000 bytes of `big`, and above every other body here.
    client.setMaxBodyBytes(2000);
    // Switched on so that the "/to-file" case proves redirects to files are refused even when
    // direct file URLs are allowed.
    client.setFileURLsAllowed(true);

    struct Case {
        std::string path;
        bool succeeded;
        long status;
        std::string body;
        // A fragment the error text must contain; empty means there must be no error at all.
        // "rotocol" leaves out the first letter so that its case doesn't matter.
        std::string errorHas;
    };
    const std::vector<Case> cases = {
        {"/missing", false, 404, "not found", "HTTP status 404"},
        {"/error", false, 500, "oops", "HTTP status 500"},
        {"/empty", true, 200, "", ""},
        {"/text", true, 200, "<html>not a picture</html>", ""},  // decoding is the caller's business
        {"/big", false, 200, "", "over the cap"},
        {"/big-no-length", false, 200, "", "over the cap"},
        {"/moved", true, 200, "<html>not a picture</html>", ""},
        {"/loop", false, 302, "", "redirect"},
        {"/to-file", false, 302, "", "rotocol"},  // a server cannot send us into local files
    };
    // All requests are in flight together, so results are matched by tag below rather than by
    // position.
    for (const Case& c : cases) get(server.url(c.path), c.path);
    ASSERT_TRUE(frameUntilGot(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Got* g = nullptr;
        for (const Got& each : got) {
            if (each.tag == c.path) g = &each;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->succeeded, c.succeeded);
        EXPECT_EQ(g->status, c.status);
        EXPECT_EQ(g->body, c.body);
        if (c.errorHas.empty()) {
            EXPECT_EQ(g->error, "");
        } else {
            EXPECT_NE(g->error.find(c.errorHas), std::string::npos) << g->error;
        }
    }
    // The first request plus one for each redirect followed before the limit stops the chain.
    EXPECT_EQ(server.hits("/loop"), HttpClient::kDefaultMaxRedirects + 1);
}

TEST_F(HttpClientTest, FileURLsAndTransportErrors) {
    const std::string png = readFile(contentDir() + "/gres/error.png");
    LoopbackHttpServer closed;
    const std::string refused = closed.url("/x");
    // Stopping the server after taking its URL leaves a port where nobody listens, so connecting
    // fails.
    closed.stop();

    const std::string file = "file://" + std::filesystem::absolute(contentDir() + "/gres/error.png").string();
    get(file, "file refused");  // off by default
    ASSERT_TRUE(frameUntilGot(1));
    client.setFileURLsAllowed(true);
    get(file, "file");
    get("file://" + contentDir() + "/no/such.png", "no file");
    get(refused, "refused");
    get("gopher://127.0.0.1/", "scheme");
    // The total is five: the refusal recorded earlier plus the four requests just sent.
    ASSERT_TRUE(frameUntilGot(5));
    for (const Got& g : got) {
        SCOPED_TRACE(g.tag);
        if (g.tag == "file") {
            EXPECT_TRUE(g.succeeded);
            EXPECT_EQ(g.body, png);
        } else {
            EXPECT_FALSE(g.succeeded);
            // No HTTP response was received, so there is no status to report.
            EXPECT_EQ(g.status, 0);
            EXPECT_EQ(g.body, "");
            EXPECT_NE(g.error, "");
        }
    }
}

TEST_F(HttpClientTest, SlowServerTimesOutWhileFramesGoOn) {
    Reply hang;
    hang.hang = true;
    server.route("/slow", hang);
    server.route("/fast", Reply::answer(200, "quick"));
    client.setTransferTimeout(0.3);

    get(server.url("/slow"), "slow");
    // Makes sure the slow transfer has reached the server before the fast one is sent.
    ASSERT_TRUE(server.waitForHits("/slow", 1));
    // The hanging transfer holds no one up: the frame loop and another transfer go on.
    get(server.url("/fast"), "fast");
    ASSERT_TRUE(frameUntilGot(1));
    EXPECT_EQ(got[0].tag, "fast");
    // Read after the fast reply, so any increase comes from frames stepped while the slow transfer
    // was outstanding.
    const uint64_t framesBefore = engine::SceneRunner::instance().getFrameCount();

    ASSERT_TRUE(frameUntilGot(2));
    EXPECT_GT(engine::SceneRunner::instance().getFrameCount(), framesBefore);
    EXPECT_EQ(got[1].tag, "slow");
    EXPECT_FALSE(got[1].succeeded);
    EXPECT_EQ(got[1].status, 0);
    EXPECT_NE(got[1].error.find("timed out"), std::string::npos) << got[1].error;
}

TEST_F(HttpClientTest, ManyRequestsCompleteOutOfOrderEachWithItsOwnReply) {
    // More than the worker runs at once: the rest wait and still complete.
    const int quick = HttpClient::kMaxActive * 3;
    for (int i = 0; i < quick; ++i) server.route("/n/" + std::to_string(i), Reply::answer(200, "body " + std::to_string(i)));
    for (int i = 0; i < quick; ++i) get(server.url("/n/" + std::to_string(i)), std::to_string(i));
    ASSERT_TRUE(frameUntilGot(static_cast<size_t>(quick)));
    // Order is left open here; what matters is that each body belongs to its own tag.
    for (const Got& g : got) EXPECT_EQ(g.body, "body " + g.tag);
    // frameUntilGot() counts from the start of the list, so the next part needs it empty.
    got.clear();

    // Replies released in an order of the test's choosing arrive in that order.
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const std::string& n : names) {
        Reply gated = Reply::answer(200, "reply " + n);
        // The server holds this reply until open() is called with the same name.
        gated.gate = n;
        server.route("/g/" + n, gated);
        get(server.url("/g/" + n), n);
    }
    const std::vector<std::string> order = {"c", "a", "e", "b", "d"};
    for (size_t i = 0; i < order.size(); ++i) {
        server.open(order[i]);
        // Waiting for each reply before opening the next gate is what fixes the arrival order.
        ASSERT_TRUE(frameUntilGot(i + 1));
    }
    ASSERT_EQ(got.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(got[i].tag, order[i]);
        EXPECT_EQ(got[i].body, "reply " + order[i]);
    }
}

TEST_F(HttpClientTest, ShutdownCancelsPendingTransfersAndTheirQueuedCompletions) {
    Reply hang;
    hang.hang = true;
    server.route("/hang", hang);
    server.route("/done", Reply::answer(200, "done"));

    // Each completion holds a probe; cancelling must release it without calling anyone.
    testsupport::Probe* probe = testsupport::Probe::create();
    // Keeps the probe alive past the pool drain, so its count can be read after the completions
    // are gone.
    probe->retain();
    int calls = 0;
    auto send = [&](const std::string& path) {
        HttpRequest* request = HttpRequest::create();
        request->setURL(server.url(path));
        engine::RefPtr<testsupport::Probe> held(probe);
        request->setCompletion([held, &calls](HttpClient*, HttpResponse*) { ++calls; });
        client.send(request);
    };
    for (int i = 0; i < 3; ++i) send("/hang");
    send("/done");
    engine::AutoreleasePool::drain();
    ASSERT_TRUE(server.waitForHits("/hang", 3));
    // "/done" has finished on the worker; its completion waits in the main-thread queue.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls without stepping frames, since a frame would run the queued completion this test wants
    // to cancel.
    while (engine::MainThreadQueue::getPendingCount() == 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(engine::MainThreadQueue::getPendingCount(), 1u);
    // One reference from retain() above and one for each of the four completions, three hanging
    // and one queued.
    EXPECT_EQ(probe->getReferenceCount(), 5u);

    client.shutdown();
    EXPECT_EQ(client.getPendingCount(), 0u);
    EXPECT_EQ(probe->getReferenceCount(), 1u);
    // Gives a completion left in the queue the chance to run and be counted.
    for (int i = 0; i < 5; ++i) engine::SceneRunner::instance().step(0.025);
    EXPECT_EQ(calls, 0);
    probe->release();

    // The client works again after a shutdown.
    get(server.url("/done"), "again");
    ASSERT_TRUE(frameUntilGot(1));
    EXPECT_EQ(got[0].body, "done");
}

TEST_F(HttpClientTest, RequestWithoutURLIsRefused) {
    engine::LogCapture capture;
    client.send(nullptr);
    get("", "empty");
    // Neither the null request nor the one with an empty URL was queued.
    EXPECT_EQ(client.getPendingCount(), 0u);
    EXPECT_TRUE(capture.contains(engine::LogLevel::Error, "without a URL"));
}

}  // namespace
