#include "shell/run_corvane.h"

#include <new>
#include <optional>
#include <string>

#include "host/signals.h"
#include "shell/classic_options.h"
#include "shell/mistake_hint.h"
#include "shell/resolve_locations.h"
#include "shell/select_run_mode.h"
#include "shell/show_help.h"
#include "shell/show_usage.h"
#include "shell/start_up.h"
#include "files/dos_files.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {
namespace {

// StartUp, mode selection and the conversion; every end comes back as a ProgramEnd, and the
// result of a conversion that returned in *result.
ProgramEnd RunToEnd(Runtime& rt, ProgramConsole& console, const ClassicCommandLine& line,
                    std::span<const Mode> modes, ModeResult* result) {
  try {
    const std::span<const std::string> args = line.words;
    const Mode* mode = args.size() >= 3 ? SelectMode(modes, args[2]) : nullptr;
    Locations locations = StartUp(rt, console, args, !(mode && mode->writes_inf));
    if (line.wrong) ShowUsage(rt.console);
    locations.output = MergeOutputOptions(locations.output, line.options);
    if (!mode) ShowUsage(rt.console);
    *result = mode->entry(rt, locations);
    if (mode->writes_inf) KeepInfInStore(rt, locations);
    return ProgramEnd{kExitSuccess, {}};
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const std::bad_alloc&) {
    return RuntimeFailureEnd(kRuntimeHeapExhausted);
  } catch (...) {
    // A fault of ours; still end through ExitHandler so the user gets the screen back.
    return RuntimeFailureEnd(kRuntimeUnhandledException);
  }
}

// A failure of the run itself, not an end the user asked for (Ctrl-C, a signal).
bool FailedOnItsOwn(int exit_code) {
  return exit_code != kExitSuccess && exit_code != kExitCtrlBreak &&
         exit_code != kExitTerminated && exit_code != kExitHangUp;
}

}  // namespace

int RunCorvane(Host& host, std::span<const std::string> args, std::span<const Mode> modes,
               ProgramConsole& console) {
  // Module start-up: the console is bound already; the DOS file layer takes RETRY_COUNT.
  Runtime rt{host, console, {}};
  InitDosFiles(rt);

  ModeResult result;
  const ProgramEnd end = RunToEnd(rt, console, SplitClassicOptions(args), modes, &result);
  // ExitHandler, exactly once for every end after StartUp began.
  console.RestoreMainScreen(end.exit_code != kExitSuccess);

  // What follows comes after the screen is back, so it stays visible (and is last in plain
  // mode): the run-time failure line or another closing line, the system's reason for a
  // failure, what a successful conversion did.
  if (!end.trailer.empty()) host.WriteStandardError(end.trailer + "\n");
  if (FailedOnItsOwn(end.exit_code)) {
    const Status& failure = rt.dos.failure;
    if (failure.has_reason())
      host.WriteStandardError("corvane: " + ShownName(failure.path()) + ": " + failure.reason() + "\n");
  }
  if (end.exit_code == kExitSuccess && !result.summary.empty())
    host.WriteStandardError("corvane: " + result.summary + "\n");
  return end.exit_code;
}

int RunCorvane(Host& host, std::span<const std::string> args, std::span<const Mode> modes) {
  if (AnswerHelpOrVersion(host, args)) return kExitSuccess;
  std::unique_ptr<ProgramConsole> console;
  try {
    console = MakeProgramConsole(host);
  } catch (const ProgramEnd& end) {
    // Nothing painted yet, so no screen to restore.
    if (!end.trailer.empty()) host.WriteStandardError(end.trailer + "\n");
    return end.exit_code;
  }
  const int exit_code = RunCorvane(host, args, modes, *console);
  // A command line that cannot be what was meant: the word, and what would work. Once the
  // screen is back, so the screen shows what it always showed.
  const ClassicCommandLine line = SplitClassicOptions(args);
  if (std::optional<std::string> hint = MistakeHint(line.words, modes, line.wrong))
    host.WriteStandardError(*hint + "\n");
  return exit_code;
}

}  // namespace corvane
