#pragma once
// The one seedable pseudo-random source of the whole program. Same seed, same sequence,
// on every run and platform.
#include <cstdint>

namespace engine {

class Random {
public:
    static void seed(uint32_t value);
    static int next();                     // 0..0x7fffffff, like rand()
    static int range(int lo, int hi);      // inclusive; lo > hi are swapped
    static float real(float a, float b);   // [a, b)
    static float minusOneToOne();          // [-1, 1]
    static constexpr int kMax = 0x7fffffff;
};

}  // namespace engine
