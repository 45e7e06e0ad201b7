/*
 * Drives BackgroundFlush with GatedFlush in place of a real flush. Request returns while the flush
 * runs on another thread, and Finish waits for it and gives its error. The Gate lets a test hold a
 * flush at a chosen moment and count the calls; the flush reaches it through a global pointer that
 * the fixture sets before each test.
 */
#include "host/background_flush.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A flush that counts its calls, holds the first one until released, and fails with the
// descriptor as its errno when the descriptor is not 0.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  bool entered = false;
  // Atomic because the tests read it without the mutex.
  std::atomic<int> calls{0};
};
Gate* gate = nullptr;

int GatedFlush(int descriptor) {
  std::unique_lock lock(gate->mutex);
  gate->entered = true;
  gate->changed.notify_all();
  gate->changed.wait(lock, [] { return gate->open; });
  ++gate->calls;
  return descriptor;
}

class BackgroundFlushTest : public ::testing::Test {
 protected:
  // The fixture outlives the BackgroundFlush inside a test, so a late flush still finds its gate.
  BackgroundFlushTest() { gate = &gate_; }
  ~BackgroundFlushTest() override { gate = nullptr; }
  Gate gate_;
};

TEST_F(BackgroundFlushTest, RequestsDuringAFlushMakeOneMoreAfterIt) {
  BackgroundFlush flushes(0, GatedFlush);
  EXPECT_EQ(flushes.Finish(), 0);
  EXPECT_EQ(gate_.calls, 0) << "no request, no flush";

  gate_.open = false;
  flushes.Request();
  {
    // Without this wait the five requests could merge with the first before it starts, and only
    // one flush would run.
    std::unique_lock lock(gate_.mutex);
    gate_.changed.wait(lock, [this] { return gate_.entered; });
  }
  for (int i = 0; i < 5; ++i) flushes.Request();
  {
    std::lock_guard lock(gate_.mutex);
    gate_.open = true;
  }
  gate_.changed.notify_all();
  EXPECT_EQ(flushes.Finish(), 0);
  EXPECT_EQ(gate_.calls, 2);

  flushes.Request();  // after Finish it starts afresh
  EXPECT_EQ(flushes.Finish(), 0);
  EXPECT_EQ(gate_.calls, 3);
}

TEST_F(BackgroundFlushTest, FinishGivesTheFirstFailureOnce) {
  BackgroundFlush flushes(EIO, GatedFlush);
  flushes.Request();
  EXPECT_EQ(flushes.Finish(), EIO);
  EXPECT_EQ(flushes.Finish(), 0);
}

TEST_F(BackgroundFlushTest, GoesWithAFlushAsked) {
  BackgroundFlush flushes(0, GatedFlush);
  flushes.Request();
}

}  // namespace
}  // namespace corvane
