// A console for in-process tests: records everything written, answers key reads from a
// script (then -1), and keeps WriteAt calls.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "run/console.h"

namespace corvane::testing {

// Keeps what a conversion prints for a test to compare afterwards. Text from Write and StartLine
// gathers in one string, while WriteAt goes to a separate list and never shows in output(). Tests
// queue keys before the run, since a read does not wait for one.
class RecordingConsole final : public Console {
 public:
  void Write(std::string_view text) override { output_.append(text); }
  int ReadKey() override {
    // Counted before the queue is looked at, so reads that get -1 count too.
    ++keys_read_;
    if (keys_.empty()) return -1;
    int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void WriteAt(int column, int row, std::string_view text) override {
    placed_.push_back({column, row, std::string(text)});
  }

  void Flush() override { ++flushes_; }
  void StartLine() override {
    // After "abc" this adds CR LF; after "abc\r\n", or with nothing written since clear(), it adds
    // nothing.
    if (!output_.empty() && output_.back() != '\n') output_.append("\r\n");
  }

  struct Placed {
    int column;
    int row;
    std::string text;
  };

  const std::string& output() const { return output_; }
  void clear() { output_.clear(); }
  int keys_read() const { return keys_read_; }
  int flushes() const { return flushes_; }
  void QueueKey(int key) { keys_.push_back(key); }
  const std::vector<Placed>& placed() const { return placed_; }

 private:
  std::string output_;
  std::deque<int> keys_;
  int keys_read_ = 0;
  int flushes_ = 0;
  std::vector<Placed> placed_;
};

}  // namespace corvane::testing
