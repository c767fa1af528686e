/*
 * Checks the logging functions by what a LogCapture records while it is in scope: level, tag and
 * formatted message. Captures also decide whether lines still reach stderr, and they can nest, so
 * the tests rely on block scopes to end a capture at a known point.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/Log.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

TEST(Log, CaptureRecordsLevelTagAndFormattedMessage) {
    LogCapture capture;
    engine::logDebug("main", "time:%d, rand:%d", 12, 3456);
    engine::logInfo("net", "%s", "hello");
    engine::logWarn("w", "plain");
    // 3.14159 rounds to 3.1 and is zero-padded to width 5, giving 003.1; 255 in hex is ff.
    engine::logError("e", "%05.1f|%x", 3.14159, 255);
    ASSERT_EQ(capture.getLines().size(), 4u);
    EXPECT_EQ(capture.getLines()[0].level, LogLevel::Debug);
    EXPECT_EQ(capture.getLines()[0].tag, "main");
    EXPECT_EQ(capture.getLines()[0].message, "time:12, rand:3456");
    EXPECT_EQ(capture.getLines()[3].message, "003.1|ff");
    // Without a level, the search also covers the tag, written in brackets before the message.
    EXPECT_TRUE(capture.contains("[net] hello"));
    EXPECT_TRUE(capture.contains(LogLevel::Warn, "plain"));
    EXPECT_FALSE(capture.contains(LogLevel::Error, "plain"));
    EXPECT_EQ(capture.count(LogLevel::Error), 1u);
    capture.clear();
    EXPECT_TRUE(capture.getLines().empty());
}

TEST(Log, LongMessagesAreKeptWhole) {
    LogCapture capture;
    // Long enough to overrun a typical fixed formatting buffer; the whole message is 5002
    // characters.
    std::string big(5000, 'x');
    engine::logInfo("t", "<%s>", big.c_str());
    ASSERT_EQ(capture.getLines().size(), 1u);
    EXPECT_EQ(capture.getLines()[0].message, "<" + big + ">");
}

TEST(Log, AssertionIsAnErrorUnderTagAssertAndDoesNotAbort) {
    LogCapture capture;
    engine::logAssert("Config.cpp", "open", "json path not exist.");
    // Null for every argument must still produce a line, which makes the count 2.
    engine::logAssert(nullptr, nullptr, nullptr);
    ASSERT_EQ(capture.getLines().size(), 2u);
    EXPECT_EQ(capture.getLines()[0].level, LogLevel::Error);
    EXPECT_EQ(capture.getLines()[0].tag, "assert");
    EXPECT_NE(capture.getLines()[0].message.find("Config.cpp"), std::string::npos);
    EXPECT_NE(capture.getLines()[0].message.find("open"), std::string::npos);
    EXPECT_NE(capture.getLines()[0].message.find("json path not exist."), std::string::npos);
}

TEST(Log, StderrLineFormatAndQuietCaptures) {
    testing::internal::CaptureStderr();
    {
        // With false, lines are recorded and also written to stderr.
        LogCapture loud(false);
        engine::logWarn("tag", "x=%d", 5);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARN [tag] x=5\n");

    testing::internal::CaptureStderr();
    {
        LogCapture quiet;
        engine::logError("tag", "hidden");
        EXPECT_TRUE(quiet.contains("hidden"));
    }
    // Once the quiet capture has ended, output returns to stderr. The comparison is exact, so
    // "hidden" must never have reached it.
    engine::logError("tag", "shown");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR [tag] shown\n");
}

TEST(Log, CapturesNest) {
    LogCapture outer;
    engine::logInfo("t", "one");
    {
        LogCapture inner;
        engine::logInfo("t", "two");
        EXPECT_FALSE(inner.contains("one"));
        EXPECT_TRUE(inner.contains("two"));
    }
    engine::logInfo("t", "three");
    // The outer capture also receives what was logged inside the inner one, so "three" is at index
    // 2.
    ASSERT_EQ(outer.getLines().size(), 3u);
    EXPECT_EQ(outer.getLines()[2].message, "three");
}

TEST(Log, LinesFromManyThreadsAreAllKept) {
    LogCapture capture;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 500; ++i) engine::logDebug("worker", "%d:%d", t, i);
        });
    // Reading the lines is safe from races only after the joins; 4 threads times 500 lines makes
    // 2000.
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(capture.getLines().size(), 2000u);
    EXPECT_TRUE(capture.contains("3:499"));
}

}  // namespace
