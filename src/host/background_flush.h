// Flushes one open file to the device on a thread of its own whenever asked, while the file
// is still being written: the device then empties its cache as the data comes, and the
// flush at the end finds little left. A request while a flush runs makes one more after it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {

class BackgroundFlush {
 public:
  // Gives the errno of a failed flush, 0 when it went well.
  using Flush = int (*)(int descriptor);

  explicit BackgroundFlush(int descriptor, Flush flush = FlushData)
      : descriptor_(descriptor), flush_(flush) {}
  ~BackgroundFlush() { (void)Finish(); }
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Only a hint: without a thread to be had, nothing happens.
  void Request();
  // Waits for the flushes asked for and gives the errno of the first that failed, 0 when
  // none did. Later requests start afresh.
  int Finish();

  // fdatasync's errno, 0 when it went well; devices and pipes have nothing to flush.
  static int FlushData(int descriptor);

 private:
  void Run();

  const int descriptor_;
  const Flush flush_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool wanted_ = false;   // a flush is asked for and not yet begun
  bool running_ = false;  // one is under way
  bool quit_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace corvane
