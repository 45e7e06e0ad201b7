#include "host/file_call_pool.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "host/signals.h"

namespace corvane {

FileCallPool::~FileCallPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.clear();
    finishing_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FileCallPool::Add(std::string path) {
  bool start_thread = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(paths_.size());
    paths_.push_back(std::move(path));
    errors_.push_back(0);
    start_thread = idle_ == 0 && threads_.size() < max_threads_;
  }
  if (start_thread) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread now: the ones running take it, or Finish does.
    }
  }
  work_.notify_one();
}

bool FileCallPool::Next(std::size_t* index, const std::string** path) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++idle_;
  work_.wait(lock, [this] { return !queued_.empty() || finishing_; });
  --idle_;
  if (queued_.empty()) return false;
  *index = queued_.front();
  queued_.pop_front();
  *path = &paths_[*index];
  return true;
}

void FileCallPool::Work() {
  std::size_t index = 0;
  const std::string* path = nullptr;
  while (Next(&index, &path)) {
    // A signal ends the run at once; what is left counts as not done.
    const int error = SignalPending() ? EINTR : call_(*path);
    std::lock_guard<std::mutex> lock(mutex_);
    errors_[index] = error;
  }
}

std::vector<int> FileCallPool::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  work_.notify_all();
  // Without a thread of its own the pool does the work here.
  if (threads_.empty()) Work();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  finishing_ = false;
  paths_.clear();
  return std::exchange(errors_, {});
}

}  // namespace corvane
