/*
 * Stands in for a screen during a conversion: each write or key read first lets a pending signal
 * end the run, and only WriteLine keeps text, as cleaned lines in notices_.
 */
#include "convert/convert_console.h"

#include <exception>

#include "host/signals.h"
#include "run/program_end.h"

namespace corvane {
namespace {

constexpr std::size_t kNoticesKept = 200;

bool IsKeyPrompt(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start != std::string_view::npos && text.substr(start) == "<Hit Any Key to Exit>";
}

}  // namespace

void EndOnSignal() {
  // While an exception is unwinding the signal is not taken, so it stays for a later call.
  if (!SignalPending() || std::uncaught_exceptions() > 0) return;
  switch (TakePendingSignal()) {
    case PendingSignal::kNone: return;
    case PendingSignal::kBreak: EndProgram(kExitCtrlBreak);
    case PendingSignal::kTerminate: EndProgram(kExitTerminated);
    case PendingSignal::kHangUp: EndProgram(kExitHangUp);
  }
}

void ConvertConsole::Write(std::string_view) { EndOnSignal(); }

void ConvertConsole::WriteLine(std::string_view text) {
  EndOnSignal();
  if (IsKeyPrompt(text)) return;
  std::string line;
  // The cast keeps bytes from 0x80 up, which a signed char would make negative and drop.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) line += c;
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return;
  if (notices_.size() < kNoticesKept) notices_.push_back(line.substr(start));
}

int ConvertConsole::ReadKey() {
  EndOnSignal();
  return -1;
}

void ConvertConsole::WriteAt(int, int, std::string_view) { EndOnSignal(); }

}  // namespace corvane
