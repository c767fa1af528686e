// A broken programming assumption stops the process with its sentence and place; a kept
// one costs nothing but the test.
#include <gtest/gtest.h>

#include "engine/Assert.h"

namespace {

TEST(AssertDeathTest, ABrokenAssumptionAbortsWithItsSentenceFileAndLine) {
    const char* what = "board";
    EXPECT_DEATH(ENGINE_ASSERT(what == nullptr, "the layout holds a \"%s\"", what),
                 "\\[assert\\] the layout holds a \"board\" \\(what == nullptr failed at .*AssertTest.cpp:[0-9]+\\)");
}

TEST(AssertDeathTest, AKeptAssumptionGoesOn) {
    int evaluated = 0;
    ENGINE_ASSERT(++evaluated == 1, "the condition runs once");
    EXPECT_EQ(evaluated, 1);
}

}  // namespace
