/*
 * Keeps at most one progress line on standard error and takes it away before a report line,
 * warning or failure is written. Step shows the text at once; the reads counted behind work_host()
 * then call Tick, which redraws the line as a bar when the pace allows. progress_shown_ records
 * whether there is a line to erase, step_ whether reads may draw one.
 */
#include "convert/convert_report.h"

#include "run/text.h"

namespace corvane {
namespace {

// Back to the start of the line, then erase it: understood by every terminal that is not
// "dumb".
constexpr const char* kEraseLine = "\r\x1b[K";

bool TerminalWithControls(Host& host) {
  if (!host.StandardErrorIsTerminal()) return false;
  const std::string term = host.GetEnvironment("TERM").value_or("");
  return !term.empty() && term != "dumb";
}

}  // namespace

ConvertReport::ConvertReport(Host& host, bool quiet)
    : host_(host), quiet_(quiet), terminal_(!quiet && TerminalWithControls(host)) {
  // Without a terminal counting_ stays null, so Step must return on terminal_ before it touches
  // it. The callback holds this, which stays valid because a report cannot be copied.
  if (terminal_)
    counting_ = std::make_unique<ReadCountingHost>(host, [this](std::uint64_t read) { Tick(read); });
}

ConvertReport::~ConvertReport() { ClearProgress(); }

void ConvertReport::ClearProgress() {
  if (!progress_shown_) return;
  host_.WriteStandardError(kEraseLine);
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

void ConvertReport::Step(const std::string& text, std::string label, std::uint64_t total) {
  if (!terminal_) return;
  host_.WriteStandardError(kEraseLine + FitToWidth(ShownName(text), host_.StandardErrorColumns()));
  progress_shown_ = true;
  counting_->Reset();
  // A total of 0 leaves step_ empty, so the earlier step's bar cannot be drawn over the new text.
  step_.reset();
  if (total > 0) step_.emplace(StepUnderWay{std::move(label), total, ProgressPace(host_.SteadyNow())});
}

void ConvertReport::EndStep() {
  step_.reset();
  ClearProgress();
}

void ConvertReport::Tick(std::uint64_t read) {
  if (!step_) return;
  const ProgressPace::TimePoint now = host_.SteadyNow();
  if (!step_->pace.Due(now)) return;
  const ProgressFigures figures{read, step_->total, step_->pace.SecondsSinceStart(now)};
  // Drawn over the line shown, then the rest of it erased, so it never flickers.
  host_.WriteStandardError("\r" + ProgressBarText(step_->label, figures, host_.StandardErrorColumns()) + "\x1b[K");
  // Set again because a Warn in mid-step clears it; otherwise later output would not erase the
  // redrawn bar.
  progress_shown_ = true;
}

}  // namespace corvane
