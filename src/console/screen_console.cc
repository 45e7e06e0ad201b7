/*
 * Runs the console on a terminal in two modes, told apart by framed_: plain lines before the main
 * screen is up and after it is down, the in-memory screen in between. Framed text collects in
 * pending_, is streamed into screen_ in batches and reaches the display through Show, which skips
 * the drawing when nothing has changed. Writes and key reads check for a pending signal first.
 */
#include "console/screen_console.h"

#include <string>

#include "console/code_page_437.h"
#include "console/console_break.h"
#include "console/main_screen.h"
#include "console/screen_buffer.h"
#include "host/coarse_clock.h"

namespace corvane {

ScreenConsole::ScreenConsole(Host& host, std::unique_ptr<TerminalDisplay> display)
    : host_(host), display_(std::move(display)), plain_(host) {
  // NO_COLOR makes the display a monochrome one.
  auto no_colour = host_.GetEnvironment("NO_COLOR");
  // An empty NO_COLOR counts as not set.
  const bool mono = no_colour && !no_colour->empty();
  ConsoleInit(screen_, !mono);
}

ScreenConsole::~ScreenConsole() {
  if (framed_) display_->Stop();
  plain_.Finish();
}

void ScreenConsole::CheckSignals() {
  // The callback takes WriteText because Write would check the signals again from inside the
  // check.
  EndOnPendingSignal([this] { DiscardInput(); },
                     [this](std::string_view text) { WriteText(text); });
}

void ScreenConsole::DiscardInput() {
  if (framed_ && display_->ReadsKeys()) {
    display_->DiscardInput();
  } else {
    DiscardTerminalInput();
  }
}

namespace {
constexpr std::size_t kPendingLimit = 32 * 1024;
}  // namespace

void ScreenConsole::WriteText(std::string_view text) {
  if (!framed_) {
    plain_.Write(text);
    return;
  }
  pending_.append(text);
  // A bell is counted only once its text is streamed, so text holding one can't wait for the batch
  // to fill.
  if (pending_.size() >= kPendingLimit || text.find('\a') != std::string_view::npos)
    WritePending();
  Show(false);
}

void ScreenConsole::WritePending() {
  if (pending_.empty()) return;
  StreamWrite(screen_, pending_);
  pending_.clear();
}

void ScreenConsole::Write(std::string_view text) {
  CheckSignals();
  WriteText(text);
}

void ScreenConsole::WriteAt(int column, int row, std::string_view text) {
  CheckSignals();
  if (!framed_) {
    plain_.WritePlaced(text);
    return;
  }
  // Text written earlier may scroll the window or cover the same cells, so it has to land first.
  WritePending();
  corvane::WriteAt(screen_, column, row, text);
  Show(false);
}

int ScreenConsole::ReadKey() {
  CheckSignals();
  int key;
  bool from_terminal;
  if (framed_) {
    Show(true);
    from_terminal = display_->ReadsKeys();
    key = from_terminal ? display_->ReadKey() : host_.ReadKey();
  } else {
    plain_.Flush();
    from_terminal = host_.StandardInputIsTerminal();
    key = host_.ReadKey();
  }
  // A signal may have come in during the wait for the key.
  CheckSignals();
  if (key == kCtrlCKey && from_terminal) {
    EndForBreak([this] { DiscardInput(); }, [this](std::string_view text) { WriteText(text); });
  }
  return key;
}

void ScreenConsole::Flush() {
  if (framed_)
    Show(true);
  else
    plain_.Flush();
}

void ScreenConsole::StartLine() {
  if (!framed_) {
    plain_.StartLine();
    return;
  }
  WritePending();
  const TextWindow& window = screen_.window;
  // A row of blanks counts as empty, even when spaces were written to it.
  for (int x = window.left; x <= window.right; ++x) {
    if (CellCharacter(screen_.cell(x, screen_.cursor_y)) != ' ') {
      WriteText(kLineEnd);
      return;
    }
  }
}

void ScreenConsole::DrawMainScreen() {
  if (framed_) return;
  // A failed start leaves framed_ false, so later text keeps going out as plain lines.
  if (!display_->Start(screen_.console.colour)) return;
  plain_.Finish();
  framed_ = true;
  corvane::DrawMainScreen(screen_);
  Show(true);
}

void ScreenConsole::RestoreMainScreen(bool failed) {
  if (!framed_) {
    plain_.Finish();
    return;
  }
  WritePending();
  std::vector<std::string> rows;
  // Read before the restore puts the user's cells over the listing.
  if (failed) rows = ListingWindowRows(screen_);
  corvane::RestoreMainScreen(screen_);
  display_->Stop();
  framed_ = false;
  std::string replay;
  for (const std::string& row : rows) {
    AppendCp437AsUtf8(replay, row);
    replay.push_back('\n');
  }
  if (!replay.empty()) host_.WriteStandardError(replay);
}

void ScreenConsole::Show(bool now) {
  for (; screen_.bells > 0; --screen_.bells) display_->Bell();
  if (shown_once_ && screen_.generation == shown_generation_ && pending_.empty()) return;
  const auto time = CoarseSteadyNow();
  // Text arriving 10 ms after the last draw is not shown yet. No timer draws it later: it waits
  // for a call after the 30 ms are over, or for one with now set.
  if (!now && shown_once_ && time - last_shown_ < kDrawInterval) return;
  WritePending();
  for (int i = 0; i < kScreenCells; ++i) {
    display_cells_[i] = {Cp437ToUnicode(CellCharacter(screen_.cells[i])),
                         CellAttribute(screen_.cells[i])};
  }
  display_->Draw(display_cells_, !screen_.cursor_hidden, screen_.cursor_x, screen_.cursor_y);
  // Taken after WritePending, which moves the generation on when it streams text.
  shown_generation_ = screen_.generation;
  shown_once_ = true;
  last_shown_ = time;
}

std::unique_ptr<ProgramConsole> MakeProgramConsole(Host& host) {
  if (host.StandardOutputIsTerminal()) {
    if (auto display = OpenTerminalDisplay()) {
      return std::make_unique<ScreenConsole>(host, std::move(display));
    }
  }
  return std::make_unique<PlainConsole>(host);
}

}  // namespace corvane
