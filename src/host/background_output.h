// Standard output that is not a terminal (a file or a pipe), collected in large blocks and
// written from a thread of its own: a long listing then costs the conversion a copy into
// memory rather than a write call per block of lines.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace corvane {

class BackgroundOutput {
 public:
  explicit BackgroundOutput(int descriptor);
  ~BackgroundOutput();  // writes everything collected
  BackgroundOutput(const BackgroundOutput&) = delete;
  BackgroundOutput& operator=(const BackgroundOutput&) = delete;

  void Write(std::string_view bytes);
  // Everything written so far is out when it returns: before another stream is written, a
  // key is read or the program waits.
  void Flush();

 private:
  static constexpr std::size_t kBlockBytes = 256 * 1024;

  void HandOver();
  void Run();

  int descriptor_;
  std::string collecting_;  // the caller's
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string writing_;  // the thread's while busy_
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace corvane
