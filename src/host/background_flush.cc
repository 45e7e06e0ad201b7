/*
 * Runs a flush function on one worker thread, steered by flags under mutex_. Request sets wanted_
 * and starts the thread when none is joinable; Run turns wanted_ into running_ around each flush.
 * Finish waits until both are clear, then stops and joins the thread.
 */
#include "host/background_flush.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace corvane {

int BackgroundFlush::FlushData(int descriptor) {
  if (fdatasync(descriptor) == 0) return 0;
  // Devices and pipes have nothing to flush.
  return errno == EINVAL || errno == EROFS ? 0 : errno;
}

void BackgroundFlush::Request() {
  std::unique_lock lock(mutex_);
  wanted_ = true;
  if (!thread_.joinable()) {
    quit_ = false;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      wanted_ = false;
      return;
    }
  }
  lock.unlock();
  changed_.notify_all();
}

void BackgroundFlush::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return wanted_ || quit_; });
    // quit_ alone ends the thread; a request still pending is flushed first.
    if (!wanted_) return;
    wanted_ = false;
    running_ = true;
    // Unlocked so that Request can return during a slow flush.
    lock.unlock();
    const int error = flush_(descriptor_);
    lock.lock();
    running_ = false;
    if (error_ == 0) error_ = error;
    changed_.notify_all();
  }
}

int BackgroundFlush::Finish() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return std::exchange(error_, 0);
  changed_.wait(lock, [this] { return !wanted_ && !running_; });
  quit_ = true;
  lock.unlock();
  changed_.notify_all();
  thread_.join();
  lock.lock();
  return std::exchange(error_, 0);
}

}  // namespace corvane
