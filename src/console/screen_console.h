// The console on a terminal: the in-memory screen with the framed main screen, mirrored
// onto the terminal. Drawing is coalesced (at most every kDrawInterval while text streams
// in, and always before a key wait), so a long listing costs little. Before DrawMainScreen
// and after RestoreMainScreen the text goes out as plain lines.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/plain_console.h"
#include "console/program_console.h"
#include "console/screen_state.h"
#include "host/host.h"
#include "host/signals.h"
#include "host/terminal_display.h"

namespace corvane {

class ScreenConsole final : public ProgramConsole {
 public:
  static constexpr std::chrono::milliseconds kDrawInterval{30};

  ScreenConsole(Host& host, std::unique_ptr<TerminalDisplay> display);
  ~ScreenConsole() override;

  void Write(std::string_view text) override;
  int ReadKey() override;
  void WriteAt(int column, int row, std::string_view text) override;
  void Flush() override;
  // A line end when the cursor's row of the window holds any text.
  void StartLine() override;
  // Falls back to plain lines when the terminal cannot be driven after all.
  void DrawMainScreen() override;
  // After a failed run the rows of the listing window go to standard error once the
  // terminal shows the user's screen again, so the reason stays visible.
  void RestoreMainScreen(bool failed) override;

  const Screen& screen() {
    WritePending();
    return screen_;
  }
  bool framed() const { return framed_; }

 public:
  void CheckSignals() override;

 private:
  void WriteText(std::string_view text);
  // Brings the screen up to date with the text written since.
  void WritePending();
  void DiscardInput();
  // Mirrors the screen onto the terminal; unless now, only when kDrawInterval has passed.
  void Show(bool now);

  Host& host_;
  std::unique_ptr<TerminalDisplay> display_;
  SignalGuard signals_;
  PlainLines plain_;
  Screen screen_;
  // Text for the framed screen not yet streamed into it: a listing then costs one pass over
  // the window per batch of lines instead of a scroll of the whole window per line. Written
  // before the screen is drawn, read or written otherwise, and before a bell.
  std::string pending_;
  bool framed_ = false;
  std::uint64_t shown_generation_ = 0;
  bool shown_once_ = false;
  std::chrono::steady_clock::time_point last_shown_{};
  std::array<DisplayCell, kScreenCells> display_cells_{};
};

}  // namespace corvane
