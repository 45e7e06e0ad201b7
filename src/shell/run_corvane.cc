#include "shell/run_corvane.h"

#include <new>

#include "shell/select_run_mode.h"
#include "shell/show_usage.h"
#include "shell/start_up.h"
#include "support/dos_files.h"
#include "support/program_end.h"

namespace corvane {
namespace {

const ConversionEntry& EntryFor(const ConversionEntries& entries, RunMode mode) {
  switch (mode) {
    case RunMode::kBlueWaveToQwk:
      return entries.blue_wave_to_qwk;
    case RunMode::kBlueWaveToRep:
      return entries.blue_wave_to_rep;
    case RunMode::kRepToBlueWave:
      break;
  }
  return entries.rep_to_blue_wave;
}

// The run-time failure end for failures that arrive as C++ exceptions rather than through
// RuntimeFailure, with the location of the handler.
ProgramEnd FailureEnd(int failure_number) {
  try {
    RuntimeFailure(failure_number);
  } catch (const ProgramEnd& end) {
    return end;
  }
}

// Runtime error of an exception nothing else handles, as the language runtime numbers it.
constexpr int kRuntimeUnhandledException = 217;

// StartUp, mode selection and the conversion; every end comes back as a ProgramEnd.
ProgramEnd RunToEnd(Runtime& rt, ProgramConsole& console, std::span<const std::string> args,
                    const ConversionEntries& entries) {
  try {
    const Locations locations = StartUp(rt, console, args);
    const std::optional<RunMode> mode = SelectRunMode(args[2]);
    if (!mode) ShowUsage(rt.console);
    EntryFor(entries, *mode)(rt, locations);
    return ProgramEnd{kExitSuccess, {}};
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const std::bad_alloc&) {
    return FailureEnd(kRuntimeHeapExhausted);
  } catch (...) {
    // A fault of ours; still end through ExitHandler so the user gets the screen back.
    return FailureEnd(kRuntimeUnhandledException);
  }
}

}  // namespace

int RunCorvane(Host& host, std::span<const std::string> args, const ConversionEntries& entries,
               ProgramConsole& console) {
  // Module start-up: the console is bound already; the DOS file layer takes RETRY_COUNT.
  Runtime rt{host, console, {}};
  InitDosFiles(rt);

  const ProgramEnd end = RunToEnd(rt, console, args, entries);
  // ExitHandler, exactly once for every end after StartUp began.
  console.RestoreMainScreen(end.exit_code != kExitSuccess);
  // The run-time failure line comes after the screen is back, so it stays visible.
  if (!end.trailer.empty()) host.WriteStandardError(end.trailer + "\n");
  return end.exit_code;
}

int RunCorvane(Host& host, std::span<const std::string> args, const ConversionEntries& entries) {
  std::unique_ptr<ProgramConsole> console;
  try {
    console = MakeProgramConsole(host);
  } catch (const ProgramEnd& end) {
    // Nothing painted yet, so no screen to restore.
    if (!end.trailer.empty()) host.WriteStandardError(end.trailer + "\n");
    return end.exit_code;
  }
  return RunCorvane(host, args, entries, *console);
}

}  // namespace corvane
