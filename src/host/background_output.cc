/*
 * Gathers output in collecting_ and, once a block is full, swaps it with writing_ for a second
 * thread to write, so the caller waits only while the previous block is still going out. busy_
 * says who owns writing_: the thread while it is set, the caller otherwise. One condition variable
 * serves both directions. Without a thread, blocks are written in place.
 */
#include "host/background_output.h"

#include <system_error>

#include "host/posix_calls.h"

namespace corvane {

BackgroundOutput::BackgroundOutput(int descriptor) : descriptor_(descriptor) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: each block is written by the caller.
  }
}

BackgroundOutput::~BackgroundOutput() {
  Flush();
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BackgroundOutput::Write(std::string_view bytes) {
  collecting_.append(bytes);
  if (collecting_.size() >= kBlockBytes) HandOver();
}

void BackgroundOutput::HandOver() {
  if (collecting_.empty()) return;
  if (!thread_.joinable()) {
    WriteAllBytes(descriptor_, collecting_.data(), collecting_.size());
    collecting_.clear();
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  writing_.swap(collecting_);
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
  collecting_.clear();
}

void BackgroundOutput::Flush() {
  HandOver();
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void BackgroundOutput::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || quit_; });
    // Quitting counts only when no block is waiting, so one handed over before quit_ was set is
    // still written.
    if (!busy_) return;
    lock.unlock();
    // A stream that cannot be written (a closed pipe) loses the rest, as before.
    WriteAllBytes(descriptor_, writing_.data(), writing_.size());
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace corvane
