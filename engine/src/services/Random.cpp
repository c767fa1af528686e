#include "engine/Random.h"

#include <mutex>

namespace engine {
namespace {

// PCG32 (XSH RR): small, fast, and the same output everywhere for a given seed.
struct Pcg32 {
    uint64_t state = 0;
    static constexpr uint64_t kInc = 1442695040888963407ULL;

    void seed(uint32_t s) {
        state = 0;
        step();
        state += s;
        step();
    }
    void step() { state = state * 6364136223846793005ULL + kInc; }
    uint32_t next() {
        uint64_t old = state;
        step();
        uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        uint32_t rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

Pcg32& source() {
    static Pcg32 gen = [] {
        Pcg32 g;
        g.seed(1);  // like rand() before srand(): a fixed sequence
        return g;
    }();
    return gen;
}

uint32_t raw() {
    std::lock_guard<std::mutex> lock(mutex());
    return source().next();
}

}  // namespace

void Random::seed(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex());
    source().seed(value);
}

int Random::next() { return static_cast<int>(raw() >> 1); }

int Random::range(int lo, int hi) {
    if (lo > hi) {
        int t = lo;
        lo = hi;
        hi = t;
    }
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;  // 1..2^32
    // Rejection keeps every value equally likely.
    uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t r;
    do {
        r = raw();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

float Random::real(float a, float b) {
    // 24 random bits give a float in [0, 1) exactly.
    float unit = static_cast<float>(raw() >> 8) * (1.0f / 16777216.0f);
    float v = a + (b - a) * unit;
    if (a < b && v >= b) v = a;  // rounding can land on b for some a, b
    return v;
}

float Random::minusOneToOne() {
    // 2^24 + 1 evenly spaced values from -1 to 1, both ends included.
    int k = range(0, 1 << 24);
    return static_cast<float>(static_cast<double>(k) / 8388608.0 - 1.0);
}

}  // namespace engine
