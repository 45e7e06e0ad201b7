#include "convert/convert_report.h"

#include "run/text.h"

namespace corvane {
namespace {

// Back to the start of the line, then erase it: understood by every terminal that is not
// "dumb".
constexpr const char* kEraseLine = "\r\x1b[K";

bool TerminalWithControls(Host& host) {
  if (!host.StandardOutputIsTerminal()) return false;
  const std::string term = host.GetEnvironment("TERM").value_or("");
  return !term.empty() && term != "dumb";
}

}  // namespace

ConvertReport::ConvertReport(Host& host, bool quiet)
    : host_(host), quiet_(quiet), terminal_(!quiet && TerminalWithControls(host)) {}

ConvertReport::~ConvertReport() { ClearProgress(); }

void ConvertReport::ClearProgress() {
  if (!progress_shown_) return;
  host_.WriteStandardOutput(kEraseLine);
  progress_shown_ = false;
}

void ConvertReport::Line(const std::string& text) {
  ClearProgress();
  if (!quiet_) host_.WriteStandardOutput(ShownName(text) + "\n");
}

void ConvertReport::Summary(const std::string& text) {
  ClearProgress();
  if (!quiet_) host_.WriteStandardError("corvane: " + ShownName(text) + "\n");
}

void ConvertReport::Warn(const std::string& text) {
  ClearProgress();
  host_.WriteStandardError("corvane: warning: " + ShownName(text) + "\n");
}

void ConvertReport::Fail(const std::string& text) {
  ClearProgress();
  host_.WriteStandardError("corvane: " + ShownName(text) + "\n");
}

void ConvertReport::Progress(const std::string& text) {
  if (!terminal_) return;
  host_.WriteStandardOutput(kEraseLine + ShownName(text));
  progress_shown_ = true;
}

}  // namespace corvane
