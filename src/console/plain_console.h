// Plain output, for pipes, files, small terminals and TERM unset or dumb: no frame, no
// escape sequences. PlainLines turns console stream text into plain lines on standard
// output: code page 437 shown as UTF-8, no control byte passed on, and a line that ends in
// a bare CR (a progress line that a screen would overwrite) becomes a line of its own, so
// each one stays readable. PlainConsole is the whole console made of it.
#pragma once

#include <string>
#include <string_view>

#include "console/program_console.h"
#include "host/host.h"
#include "host/signals.h"

namespace corvane {

class PlainLines {
 public:
  explicit PlainLines(Host& host) : host_(host) {}

  void Write(std::string_view text);
  // A text placed at a screen position: a line of its own, after the line begun.
  void WritePlaced(std::string_view text);
  // Writes the line begun without ending it (a prompt before a key read).
  void Flush();
  // Ends the line begun, if any (collected, not yet written).
  void StartLine();
  // Ends the line begun, if any, and writes everything collected.
  void Finish();

 private:
  void EndLine();
  void WriteCollected();

  Host& host_;
  std::string line_;  // code page 437 bytes not yet written
  // Finished lines not yet handed to the host: a long listing costs a write per block of
  // lines rather than one per line.
  std::string collected_;
  bool line_started_ = false;  // part of the current line is already out (Flush)
  bool pending_cr_ = false;
};

class PlainConsole final : public ProgramConsole {
 public:
  explicit PlainConsole(Host& host) : host_(host), lines_(host) {}
  ~PlainConsole() override;

  void Write(std::string_view text) override;
  // A key from the host: one key from a terminal; -1 at once from anything else, and at
  // the end of input.
  int ReadKey() override;
  void WriteAt(int column, int row, std::string_view text) override;
  void Flush() override { lines_.Flush(); }
  void StartLine() override { lines_.StartLine(); }
  void DrawMainScreen() override {}
  void RestoreMainScreen(bool failed) override;
  void CheckSignals() override;

 private:
  Host& host_;
  SignalGuard signals_;
  PlainLines lines_;
};

}  // namespace corvane
