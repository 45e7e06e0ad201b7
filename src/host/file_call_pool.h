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

  FileCallPool(Call call, std::size_t max_threads) : call_(call), max_threads_(max_threads) {}
  ~FileCallPool();  // waits for the calls under way; those not begun are not made
  FileCallPool(const FileCallPool&) = delete;
  FileCallPool& operator=(const FileCallPool&) = delete;

  void Add(std::string path);
  // Waits for every call added and gives their errnos in the order added. After a signal
  // (SignalPending) the calls not yet begun are not made: EINTR. The pool starts afresh.
  std::vector<int> Finish();

 private:
  void Work();
  // Takes the next path to call on; false when there is none and none will come.
  bool Next(std::size_t* index, const std::string** path);

  const Call call_;
  const std::size_t max_threads_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::size_t> queued_;  // indexes into paths_
  // A deque keeps each path in place as more come, so the threads read them where they
  // are: a thread that allocates or frees gets an arena of its own from the C library.
  std::deque<std::string> paths_;
  std::vector<int> errors_;
  std::size_t idle_ = 0;
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace corvane
