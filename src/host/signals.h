// Ctrl-C and the termination signals. The handlers only note the signal; the console
// notices it at its next write or key read and ends the program through the usual end, so
// the screen and the terminal modes are always put back.
#pragma once

namespace corvane {

enum class PendingSignal {
  kNone,
  kBreak,      // SIGINT: Ctrl-Break, exit code 255
  kTerminate,  // SIGTERM: exit code 143
  kHangUp,     // SIGHUP: exit code 129
};

inline constexpr int kExitTerminated = 143;  // 128 + SIGTERM, as shells report it
inline constexpr int kExitHangUp = 129;      // 128 + SIGHUP

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, without restarting interrupted
// reads, so a key wait ends; the destructor puts the previous handlers back.
class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
};

// While a SignalHold lives, a signal that arrives is only noted: SignalPending and
// TakePendingSignal act as if none had come, so a commit whose record is on the disk runs
// to its end and the run ends as it would have. What was noted counts once the last hold
// ends.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

// The signal noted first since the last call, and forgets it; Ctrl-Break goes first.
PendingSignal TakePendingSignal();
// Whether a signal is noted, without forgetting it.
bool SignalPending();
// Forgets keys typed ahead on a terminal standard input.
void DiscardTerminalInput();

}  // namespace corvane
