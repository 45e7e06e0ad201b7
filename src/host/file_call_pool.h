// One system call per path on a few threads while the caller goes on: the flushes of a
// run's outputs, the deletions of its consumed inputs. Each works on its own path, so their
// order does not matter; the results are kept in the order the paths were added.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

class FileCallPool {
 public:
  // The call gives the errno of what failed, 0 when it went well.
  using Call = int (*)(const std::string& path);

  explicit FileCallPool(std::size_t max_threads) : max_threads_(max_threads) {}
  ~FileCallPool();  // waits for the calls under way; those not begun are not made
  FileCallPool(const FileCallPool&) = delete;
  FileCallPool& operator=(const FileCallPool&) = delete;

  void Add(std::string path, Call call);
  // Waits for every call added and gives their errnos in the order added. After a signal
  // (SignalPending) the calls not yet begun are not made: EINTR. The threads stay for the
  // next calls.
  std::vector<int> Finish();

 private:
  struct Item {
    std::string path;
    Call call;
  };
  // Takes the next call to make, waiting for one when wait says so; false when there is
  // none (and, waiting, none will come).
  bool Next(bool wait, std::size_t* index, const Item** item);
  void Work(bool wait);

  static constexpr std::size_t kCallsPerWake = 8;

  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::size_t> queued_;  // indexes into items_
  // A deque keeps each item in place as more come, so the threads read them where they
  // are: a thread that allocates or frees gets an arena of its own from the C library.
  std::deque<Item> items_;
  std::vector<int> errors_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace corvane
