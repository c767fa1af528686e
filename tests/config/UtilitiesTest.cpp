// Utilities: geometry in 32-bit floats, the splitter, saturating sums, the
// millisecond clock, the day number from the platform, node-space conversion and
// the sprite frame fallback.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "ConfigTestSupport.h"
#include "engine/Clock.h"
#include "engine/JavaCall.h"
#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

using configtest::ConfigTest;

namespace {

// Copies the bytes, since reading a float through a uint32_t pointer would be undefined behaviour.
// Comparing the patterns is stricter than ==, which takes 0.0f and -0.0f as equal.
uint32_t bitsOf(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

TEST(ConfigAngle, ReproducesTheFloatsOfTheShortPi) {
    struct Case {
        engine::Vec2 a, b;
        float expected;
    };
    // Each non-zero result lies one float step away from the round angle: 45 plus 2^-18, 90 plus
    // 2^-17, 180 plus 2^-16. An angle computed in double and rounded at the end would give the
    // round values and fail. The last case starts at (5, 5) to show that the difference of the
    // points counts, not their position.
    const std::vector<Case> cases = {
        {{0, 0}, {0, 10}, 90.0000076f},     {{0, 0}, {-10, 0}, 180.0000153f}, {{0, 0}, {10, 10}, 45.0000038f},
        {{0, 0}, {10, 0}, 0.0f},            {{0, 0}, {0, -10}, -90.0000076f}, {{5, 5}, {5, 15}, 90.0000076f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.b.x << ", " << c.b.y << ")");
        const float got = Config::angle(c.a, c.b);
        EXPECT_EQ(bitsOf(got), bitsOf(c.expected)) << got;
    }
    // Not exactly 90: one unit in the last place above it.
    EXPECT_EQ(Config::angle({0, 0}, {0, 10}), std::nextafter(90.0f, 100.0f));
}

// The differences are 0 or form the 3-4-5 triangle, so squares, sum and root are exact in a float
// and EXPECT_EQ needs no tolerance. From (-1, -1) to (2, 3) the difference is again (3, 4).
TEST(ConfigRange, IsTheFloatDistance) {
    EXPECT_EQ(Config::range({3, 4}, {3, 4}), 0.0f);
    EXPECT_EQ(Config::range({0, 0}, {3, 4}), 5.0f);
    EXPECT_EQ(Config::range({-1, -1}, {2, 3}), 5.0f);
}

// A cut happens at one character out of the separator, yet the next piece starts a whole separator
// length later. In "ab\ncd\nef" with "\r\n" the first cut is at index 2 and the next piece starts
// at 4, which drops the "c". An empty separator has no character to match, so the text stays
// whole.
TEST(ConfigSplit, CutsAtAnySeparatorCharacterAndSkipsTheSeparatorLength) {
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string text, sep;
        Pieces pieces;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
        {"", "\r\n", {""}},
        {"abc", "\r\n", {"abc"}},
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        // Bare line feeds: the character after each one is lost.
        {"ab\ncd\nef", "\r\n", {"ab", "d", "f"}},
        // A separator character at the very end moves past the text: one empty piece.
        {"a\r", "\r\n", {"a", ""}},
        {"a\n", "\r\n", {"a", ""}},
        {"\r", "\r\n", {"", ""}},
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"a,b", "", {"a,b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // The vector starts out filled to show that split appends to what the caller passes and
        // does not clear it.
        Pieces out = {"kept"};
        Config::split(c.text, c.sep, out);
        Pieces expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected);
    }
}

// INT_MIN is listed because its positive counterpart does not fit an int: a conversion that
// negates first and prints the digits afterwards would overflow.
TEST(ConfigInt2str, IsDecimalText) {
    EXPECT_EQ(Config::int2str(0), "0");
    EXPECT_EQ(Config::int2str(-5), "-5");
    EXPECT_EQ(Config::int2str(INT_MAX), "2147483647");
    EXPECT_EQ(Config::int2str(INT_MIN), "-2147483648");
}

TEST(ConfigSaturated, SumsAndConversionsStopAtTheEndsOfTheIntRange) {
    struct Sum {
        int64_t a, b;
        int sum;
    };
    // The operands are 64 bits wide, so the true sum exists before it is clamped. INT_MAX - 10
    // plus 10 lands exactly on the limit. -int64_t{INT_MIN} is 2147483648, one above INT_MAX; it
    // is widened before the minus sign because negating INT_MIN as an int overflows.
    const Sum sums[] = {
        {2, 3, 5},
        {INT_MAX, 1, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX - 10, 10, INT_MAX},
        {INT_MIN, -1, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, -1},
        {0, -int64_t{INT_MIN}, INT_MAX},  // a difference of INT_MIN
        {5, -int64_t{7}, -2},
    };
    for (const Sum& c : sums) {
        SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
        EXPECT_EQ(Config::addSaturated(c.a, c.b), c.sum);
        // Swapped operands must give the same sum, so neither side may be clamped by itself
        // beforehand.
        EXPECT_EQ(Config::addSaturated(c.b, c.a), c.sum);
    }

    struct Conversion {
        double v;
        int to;
    };
    // Fractions are cut toward zero, so -2.9 gives -2. 2147483520 is the largest float below 2^31
    // and has to pass unclamped. NaN compares false with both limits, so it needs a case of its
    // own: casting it to int is undefined.
    const Conversion conversions[] = {
        {2.9, 2}, {-2.9, -2}, {1e20, INT_MAX}, {-1e20, INT_MIN}, {2147483647.5, INT_MAX},
        {static_cast<double>(2147483520.0f), 2147483520}, {std::nan(""), 0}, {HUGE_VAL, INT_MAX}, {-HUGE_VAL, INT_MIN},
    };
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Config::toIntSaturated(c.v), c.to);
    }
}

class ClockTest : public ::testing::Test {
protected:
    // The fixed clock and the registered handlers are global and would leak into later tests. This
    // also runs after a failed assertion, and it drops the handler that refers to a local variable
    // of the day test.
    void TearDown() override {
        engine::Clock::useSystem();
        engine::JavaCall::clearInProcess();
    }
};

// The stamp is the reduced seconds times 1000 plus the whole milliseconds of the micros.
// 1766700000 leaves 700000 seconds, and 123456 micros add 123, which makes 700000123. The
// reduction starts above one million, so the largest stamp is 1000000999 and still fits an int.
TEST_F(ClockTest, TimeStampWrapsEveryMillionSeconds) {
    struct Case {
        int64_t seconds, micros;
        int expected;
    };
    const std::vector<Case> cases = {
        {1000001, 250000, 1250},
        {1000000, 250000, 1000000250},  // exactly one million: no reduction
        {1766700000, 123456, 700000123},
        {0, 999999, 999},
        {2000000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        engine::Clock::setFixed(c.seconds, c.micros);
        EXPECT_EQ(Config::getTimeStamp(), c.expected);
    }
}

TEST_F(ClockTest, TodayIsThePlatformSecondsDividedByADay) {
    // The handler below captures this string by reference, so the loop changes the platform's
    // answer without registering again.
    std::string answer;
    engine::JavaCall::registerInProcess(BUBBLE_JAVA_BRIDGE_CLASS, "getSDKMess", "(Ljava/lang/String;)Ljava/lang/String;",
                                        [&answer](const std::vector<engine::JavaArg>& args) {
                                            EXPECT_EQ(args.size(), 1u);
                                            // EXPECT_EQ does not end the function, so this check
                                            // keeps args[0] from being read out of an empty
                                            // vector.
                                            if (!args.empty()) {
                                                EXPECT_EQ(std::get<std::string>(args[0]), "1");
                                            }
                                            return answer;
                                        });
    struct Case {
        std::string answer;
        int day;
    };
    // Leading digits are parsed and divided by 86400, dropping the rest: 86399 is still day 0, and
    // 1766700000 / 86400 is 20447.9, so day 20447. Text without leading digits and negative
    // seconds give 0. Even the largest 64-bit count would be some 10^14 days, so the day itself
    // must be clamped to INT_MAX.
    const std::vector<Case> cases = {
        {"", 0},
        {"86399", 0},
        {"86400", 1},
        {"1766700000", 20447},
        // Milliseconds by mistake: more than 32 bits, still no overflow.
        {"1766700000123", 20447916},
        {"172800xyz", 2},
        {"abc", 0},
        {"-86400", 0},
        {"99999999999999999999999999", INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        EXPECT_EQ(Config::getTodayTime(), c.day);
    }
}

TEST_F(ClockTest, TodayIsZeroWhenThePlatformLacksTheMethod) {
    // With no handler registered the call has nothing to answer it, and the day must come out as
    // 0, as for an empty answer.
    engine::JavaCall::clearInProcess();
    EXPECT_EQ(Config::getTodayTime(), 0);
}

TEST(ConfigConvertPosTo, GoesThroughTheParentToTheTarget) {
    engine::RefPtr<engine::Node> root(engine::Node::create());
    engine::Node* parent = engine::Node::create();
    parent->setPosition(100.0f, 50.0f);
    root->addChild(parent);
    engine::Node* child = engine::Node::create();
    child->setPosition(10.0f, 10.0f);
    parent->addChild(child);
    engine::Node* target = engine::Node::create();
    target->setPosition(30.0f, 30.0f);
    root->addChild(target);

    // The child's position belongs to its parent's space: (10, 10) inside a parent at (100, 50) is
    // (110, 60) in the world. Taking off the target's (30, 30) leaves (80, 30). With the parent
    // itself as target both steps cancel out and (10, 10) comes back.
    const engine::Vec2 p = Config::convertPosTo(child, target);
    EXPECT_FLOAT_EQ(p.x, 80.0f);
    EXPECT_FLOAT_EQ(p.y, 30.0f);
    const engine::Vec2 same = Config::convertPosTo(child, parent);
    EXPECT_FLOAT_EQ(same.x, 10.0f);
    EXPECT_FLOAT_EQ(same.y, 10.0f);
}

// Both caches are singletons, so a frame or picture left by one test would hide a miss in the
// next. They are emptied inside the base fixture's own set-up and tear-down.
class SpriteFrameTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        engine::SpriteFrameCache::instance().clear();
        engine::TextureCache::instance().clear();
    }
    void TearDown() override {
        engine::SpriteFrameCache::instance().clear();
        engine::TextureCache::instance().clear();
        ConfigTest::TearDown();
    }
};

TEST_F(SpriteFrameTest, AKnownFrameIsReturnedAsIs) {
    // The frame needs no texture here: the lookup goes by name and the test compares pointers.
    engine::SpriteFrame* frame = engine::SpriteFrame::create(nullptr, engine::Rect{{0, 0}, {4, 4}});
    engine::SpriteFrameCache::instance().add(frame, "ball.png");
    EXPECT_EQ(Config::safeSpriteFrame("ball.png"), frame);
    EXPECT_FALSE(log.contains("is null!"));
}

TEST_F(SpriteFrameTest, AMissingFrameFallsBackToErrorPngCreatedOnce) {
    // The picture sits under "gres", found through the search path.
    useFixture("frames");
    // Without this path the bare name "error.png" would not be found, and the fallback would
    // return null.
    engine::FileLayer::instance().addSearchPath("gres");
    engine::SpriteFrame* first = Config::safeSpriteFrame("nothing.png");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(log.contains("SpriteFrame name : nothing.png is null!"));
    EXPECT_EQ(first->getRect().size.width, 3.0f);
    EXPECT_EQ(first->getRect().size.height, 2.0f);
    EXPECT_EQ(engine::SpriteFrameCache::instance().get("error.png"), first);

    // The second miss finds the registered frame; no second frame is made.
    engine::TextureCache::instance().clear();
    // The textures were just cleared, so loading the picture again would put "error.png" back into
    // that cache. The null lookup below shows that the second miss went no further than the
    // registered frame.
    engine::SpriteFrame* second = Config::safeSpriteFrame("other.png");
    EXPECT_EQ(second, first);
    EXPECT_EQ(engine::TextureCache::instance().get("error.png"), nullptr);
}

// This fixture offers no fallback picture, so the caller receives null and has to be ready for it.
TEST_F(SpriteFrameTest, WithoutErrorPngTheAssertionLogSaysSo) {
    useFixture("tables");
    EXPECT_EQ(Config::safeSpriteFrame("nothing.png"), nullptr);
    EXPECT_TRUE(log.contains("must have default file in resources folder is name error.png !"));
}
