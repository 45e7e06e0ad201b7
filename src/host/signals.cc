#include "host/signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace corvane {
namespace {

// Signal handlers can reach nothing but process-wide flags. A signal may come on any of
// the host's threads, so the flags are lock-free atomics, which a handler may also use.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_break{0};
std::atomic<int> g_terminate{0};
std::atomic<int> g_hang_up{0};
std::atomic<int> g_holds{0};

// Guards may nest (a console made inside a test that holds one); only the outermost one
// installs and restores.
std::atomic<int> g_guards{0};
struct sigaction g_previous_int, g_previous_term, g_previous_hup;

extern "C" void NoteSignal(int number) {
  switch (number) {
    case SIGINT:
      g_break = 1;
      break;
    case SIGTERM:
      g_terminate = 1;
      break;
    case SIGHUP:
      g_hang_up = 1;
      break;
  }
}

// A signal that the program was started with ignored (nohup, a background job) stays
// ignored.
void Catch(int number, const struct sigaction& action, struct sigaction* previous) {
  sigaction(number, nullptr, previous);
  if (previous->sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
}

void ForgetSignals() {
  g_break = 0;
  g_terminate = 0;
  g_hang_up = 0;
}

}  // namespace

SignalGuard::SignalGuard() {
  if (g_guards++ != 0) return;
  ForgetSignals();
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked key read returns
  Catch(SIGINT, action, &g_previous_int);
  Catch(SIGTERM, action, &g_previous_term);
  Catch(SIGHUP, action, &g_previous_hup);
}

SignalGuard::~SignalGuard() {
  if (--g_guards != 0) return;
  sigaction(SIGINT, &g_previous_int, nullptr);
  sigaction(SIGTERM, &g_previous_term, nullptr);
  sigaction(SIGHUP, &g_previous_hup, nullptr);
  ForgetSignals();
}

SignalHold::SignalHold() { ++g_holds; }
SignalHold::~SignalHold() { --g_holds; }

PendingSignal TakePendingSignal() {
  if (g_holds != 0) return PendingSignal::kNone;
  if (g_break.exchange(0) != 0) return PendingSignal::kBreak;
  if (g_terminate.exchange(0) != 0) return PendingSignal::kTerminate;
  if (g_hang_up.exchange(0) != 0) return PendingSignal::kHangUp;
  return PendingSignal::kNone;
}

bool SignalPending() { return g_holds == 0 && (g_break || g_terminate || g_hang_up); }

void DiscardTerminalInput() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace corvane
