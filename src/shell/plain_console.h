// The console for pipes, files, small terminals and TERM unset or dumb: no frame, no
// escape sequences, the console stream text as plain lines on standard output.
#pragma once

#include "host/host.h"
#include "host/signals.h"
#include "shell/plain_lines.h"
#include "shell/program_console.h"

namespace corvane {

class PlainConsole final : public ProgramConsole {
 public:
  explicit PlainConsole(Host& host) : host_(host), lines_(host) {}
  ~PlainConsole() override;

  void Write(std::string_view text) override;
  // A key from the host: one key from a terminal, else one byte; -1 at end of input.
  int ReadKey() override;
  void WriteAt(int column, int row, std::string_view text) override;
  void Flush() override { lines_.Flush(); }
  void StartLine() override { lines_.StartLine(); }
  void DrawMainScreen() override {}
  void RestoreMainScreen(bool failed) override;

 private:
  void CheckSignals();

  Host& host_;
  SignalGuard signals_;
  PlainLines lines_;
};

}  // namespace corvane
