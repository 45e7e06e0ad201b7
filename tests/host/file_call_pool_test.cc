/*
 * Queues calls by path on a FileCallPool and checks that Finish returns one error code for each,
 * in the order added, and leaves the pool ready for another batch.
 */
#include "host/file_call_pool.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/signals.h"
#include "console/console_test_support.h"

namespace corvane {
namespace {

// Fails on paths that end in '7', as a missing file would.
int FailOnSeven(const std::string& path) { return path.back() == '7' ? ENOENT : 0; }

std::vector<int> Expected(int count) {
  std::vector<int> errors;
  // The paths end in their number, so i % 10 == 7 picks those that FailOnSeven refuses.
  for (int i = 0; i < count; ++i) errors.push_back(i % 10 == 7 ? ENOENT : 0);
  return errors;
}

TEST(FileCallPoolTest, GivesEveryResultInTheOrderAddedBatchAfterBatch) {
  FileCallPool pool(8);
  EXPECT_TRUE(pool.Finish().empty());
  for (int count : {500, 3}) {
    for (int i = 0; i < count; ++i) pool.Add("file" + std::to_string(i), FailOnSeven);
    EXPECT_EQ(pool.Finish(), Expected(count)) << count;
  }
}

TEST(FileCallPoolTest, AfterASignalMakesNoFurtherCall) {
  testing::DefaultSignalDispositions dispositions;
  SignalGuard guard;
  std::raise(SIGTERM);
  FileCallPool pool(4);
  for (int i = 0; i < 20; ++i) pool.Add("file" + std::to_string(i), FailOnSeven);
  // The signal came before the first call, so even file7 and file17 give EINTR rather than ENOENT.
  EXPECT_EQ(pool.Finish(), std::vector<int>(20, EINTR));
  // The pool has left the signal pending for its caller to take.
  EXPECT_EQ(TakePendingSignal(), PendingSignal::kTerminate);
}

TEST(FileCallPoolTest, GoesWhileCallsAreStillQueued) {
  FileCallPool pool(2);
  for (int i = 0; i < 10000; ++i) pool.Add("file" + std::to_string(i), FailOnSeven);
}

}  // namespace
}  // namespace corvane
