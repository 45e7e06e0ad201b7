// What the archive form tells the user: report lines on standard output (none with
// --quiet), warnings and failures on standard error. On a terminal a step in progress
// shows as one line that the next output replaces; elsewhere only plain lines are written.
#pragma once

#include <string>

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
  // The step now under way ("Unpacking MYBBS.SU1..."), on a terminal only.
  void Progress(const std::string& text);

 private:
  void ClearProgress();

  Host& host_;
  bool quiet_;
  bool terminal_;
  bool progress_shown_ = false;
};

}  // namespace corvane
