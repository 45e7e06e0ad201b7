// The coarse clock paces drawing against steady_clock times: it must be on their time line.
#include "host/coarse_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvane {
namespace {

TEST(CoarseClockTest, ReadsTheSteadyClocksTimeLineToAFewMilliseconds) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 1000; ++i) {
    const auto before = std::chrono::steady_clock::now();
    const auto coarse = CoarseSteadyNow();
    const auto after = std::chrono::steady_clock::now();
    ASSERT_LE(coarse, after);
    ASSERT_GE(coarse, before - 50ms);
  }
}

}  // namespace
}  // namespace corvane
