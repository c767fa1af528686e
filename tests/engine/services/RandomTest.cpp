/*
 * Tests the shared generator behind Random: repeatable sequences for a seed, and the bounds of
 * each kind of draw. Because the state is shared, every test seeds it first, which makes the
 * outcomes the same on each run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/Random.h"

using engine::Random;

namespace {

// Reseeds before drawing, so the result depends on the arguments alone and not on earlier draws.
std::vector<int> draw(uint32_t seed, int n) {
    Random::seed(seed);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(Random::next());
    return v;
}

TEST(Random, SameSeedSameSequenceOtherSeedOtherSequence) {
    EXPECT_EQ(draw(42, 100), draw(42, 100));
    EXPECT_NE(draw(42, 100), draw(43, 100));
    EXPECT_NE(draw(0, 100), draw(1, 100));
    // Pinned: recorded outcomes must not change between builds or machines.
    EXPECT_EQ(draw(2024, 4), (std::vector<int>{1239022444, 677019254, 1935710588, 1889131877}));
}

TEST(Random, NextStaysInRandRange) {
    Random::seed(7);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        int v = Random::next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7fffffff);
        seen.insert(v % 5);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(Random, RangeIsInclusiveAndCoversBothEnds) {
    struct Case { int lo, hi; };
    // {5, 1} checks that reversed bounds are accepted, and INT_MIN to INT_MAX spans 2^32 values,
    // more than an int can count.
    const Case cases[] = {{1000, 9999}, {1, 5}, {-3, 3}, {0, 0}, {5, 1}, {INT_MIN, INT_MAX}, {INT_MAX - 1, INT_MAX}};
    Random::seed(99);
    for (const Case& c : cases) {
        int lo = std::min(c.lo, c.hi), hi = std::max(c.lo, c.hi);
        bool sawLo = false, sawHi = false;
        for (int i = 0; i < 5000; ++i) {
            int v = Random::range(c.lo, c.hi);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            sawLo = sawLo || v == lo;
            sawHi = sawHi || v == hi;
        }
        // Widened first because INT_MAX - INT_MIN overflows an int. For 1000..9999 there are 9000
        // values but 5000 draws, so seeing both ends depends on seed 99 and the order of the
        // cases.
        if (static_cast<long long>(hi) - lo < 10000) {
            EXPECT_TRUE(sawLo) << c.lo << ".." << c.hi;
            EXPECT_TRUE(sawHi) << c.lo << ".." << c.hi;
        }
    }
}

TEST(Random, RealsStayInTheirInterval) {
    Random::seed(5);
    // Both start outside -1..1, so the first draw replaces them.
    float lowest = 2.0f, highest = -2.0f;
    for (int i = 0; i < 100000; ++i) {
        float r = Random::real(0.5f, 0.75f);
        ASSERT_GE(r, 0.5f);
        // The upper bound is excluded here, while minusOneToOne may return 1 itself.
        ASSERT_LT(r, 0.75f);
        float m = Random::minusOneToOne();
        ASSERT_GE(m, -1.0f);
        ASSERT_LE(m, 1.0f);
        lowest = std::min(lowest, m);
        highest = std::max(highest, m);
    }
    EXPECT_LT(lowest, -0.99f);
    EXPECT_GT(highest, 0.99f);
    // An empty interval gives its bound.
    EXPECT_EQ(Random::real(3.0f, 3.0f), 3.0f);
}

}  // namespace
