// Shared pieces of the console tests.
#pragma once

#include <csignal>
#include <memory>

#include "host/host.h"
#include "testing/fault_host.h"

namespace corvane::testing {

// The real host behind a FaultHost: standard streams recorded, keys scripted, NO_COLOR
// unset whatever the environment says.
struct ConsoleHost {
  ConsoleHost() { host.SetEnvironment("NO_COLOR", std::nullopt); }
  std::unique_ptr<Host> real = MakePosixHost("corvane");
  FaultHost host{*real};
};

// The consoles leave a signal alone that the process was started with ignored; tests that
// raise signals must not depend on how the runner started them.
class DefaultSignalDispositions {
 public:
  DefaultSignalDispositions() {
    for (int i = 0; i < 3; ++i) saved_[i] = std::signal(kSignals[i], SIG_DFL);
  }
  ~DefaultSignalDispositions() {
    for (int i = 0; i < 3; ++i) std::signal(kSignals[i], saved_[i]);
  }

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  void (*saved_[3])(int);
};

}  // namespace corvane::testing
