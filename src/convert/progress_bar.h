// The bar a long step of the archive form draws on a terminal: what it shows, and when.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct ProgressFigures {
  std::uint64_t done = 0;   // bytes; more than total counts as total
  std::uint64_t total = 0;  // bytes
  double seconds = 0;       // since the step began
};

// One line of fewer than columns characters (filling the last column makes some terminals
// wrap), e.g. "Converting  [#########.........]  48.2/100.0 MB  95.1 MB/s  0:01 left".
// Where the line does not fit, the time left goes first, then the rate, then the bar;
// columns of 0 or less mean 80.
std::string ProgressBarText(std::string_view label, const ProgressFigures& figures, int columns);
// text cut to fewer than columns characters (UTF-8 sequences kept whole), so that a
// carriage return gets back to its start; columns of 0 or less mean 80.
std::string FitToWidth(std::string_view text, int columns);

// When a step's bar is drawn: not before the step has taken half a second, so quick steps
// never flicker, and then at most ten times a second.
class ProgressPace {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kFirstAfter{500};
  static constexpr std::chrono::milliseconds kRedrawAfter{100};

  explicit ProgressPace(TimePoint start) : start_(start) {}
  // Whether to draw at now; a yes counts as drawn.
  bool Due(TimePoint now);
  double SecondsSinceStart(TimePoint now) const;

 private:
  TimePoint start_;
  std::optional<TimePoint> drawn_;
};

}  // namespace corvane
