// Console stream text as plain lines on standard output: code page 437 shown as UTF-8, no
// control byte passed on. A line that ends in a bare CR (a progress line that a screen
// would overwrite) becomes a line of its own, so each one stays readable.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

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

}  // namespace corvane
