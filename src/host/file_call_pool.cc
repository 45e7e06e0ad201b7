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
    quit_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FileCallPool::Add(std::string path, Call call) {
  bool start_thread = false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(items_.size());
    items_.push_back({std::move(path), call});
    errors_.push_back(0);
    start_thread = idle_ == 0 && threads_.size() < max_threads_;
    // Waking a thread costs the caller about as much as a short call: a few calls wait
    // for a thread that is running, for the next wake or for Finish.
    wake = idle_ > 0 && queued_.size() >= kCallsPerWake;
  }
  if (start_thread) {
    try {
      threads_.emplace_back([this] { Work(true); });
    } catch (const std::system_error&) {
      // No thread now: the ones running take it, or Finish does.
    }
  }
  if (wake) work_.notify_one();
}

bool FileCallPool::Next(bool wait, std::size_t* index, const Item** item) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) {
    ++idle_;
    work_.wait(lock, [this] { return !queued_.empty() || quit_; });
    --idle_;
  }
  if (queued_.empty()) return false;
  *index = queued_.front();
  queued_.pop_front();
  *item = &items_[*index];
  ++running_;
  return true;
}

void FileCallPool::Work(bool wait) {
  std::size_t index = 0;
  const Item* item = nullptr;
  while (Next(wait, &index, &item)) {
    // A signal ends the run at once; what is left counts as not done.
    const int error = SignalPending() ? EINTR : item->call(item->path);
    std::lock_guard<std::mutex> lock(mutex_);
    errors_[index] = error;
    --running_;
    done_.notify_all();
  }
}

std::vector<int> FileCallPool::Finish() {
  // Without a thread of its own the pool does the work here.
  if (threads_.empty()) Work(false);
  work_.notify_all();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return queued_.empty() && running_ == 0; });
  items_.clear();
  return std::exchange(errors_, {});
}

}  // namespace corvane
