// What the archive form tells the user: report lines on standard output (none with
// --quiet), warnings and failures on standard error. When standard error is a terminal a
// step in progress shows there as one line, its name at once and, once the step has taken
// half a second, a bar of the bytes it has read; the next output replaces it. Elsewhere,
// and with --quiet, only plain lines are written, and the steps' work is not counted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "convert/progress_bar.h"
#include "convert/read_counting_host.h"
#include "host/host.h"

namespace corvane {

class ConvertReport {
 public:
  ConvertReport(Host& host, bool quiet);
  ~ConvertReport();  // a progress line still shown is taken away
  ConvertReport(const ConvertReport&) = delete;
  ConvertReport& operator=(const ConvertReport&) = delete;

  void Line(const std::string& text);
  // What the run did, on standard error as the classic form's summary is; none with --quiet.
  void Summary(const std::string& text);
  void Warn(const std::string& text);
  void Fail(const std::string& text);

  // The host the steps' work goes through: where a bar is drawn it counts what is read.
  Host& work_host() { return counting_ ? *counting_ : host_; }
  // A step under way: text ("Unpacking MYBBS.SU1...") at once, later the bar, named label,
  // of the bytes read through work_host() from now against total (no bar when 0).
  void Step(const std::string& text, std::string label, std::uint64_t total);
  // The step is over (or the run ends at once): its line goes, and no bar is drawn until the
  // next step.
  void EndStep();

 private:
  struct StepUnderWay {
    std::string label;
    std::uint64_t total;
    ProgressPace pace;
  };

  void ClearProgress();
  void Tick(std::uint64_t read);

  Host& host_;
  bool quiet_;
  bool terminal_;
  std::unique_ptr<ReadCountingHost> counting_;  // on a terminal only
  std::optional<StepUnderWay> step_;
  bool progress_shown_ = false;
};

}  // namespace corvane
