// What every part of a run shares, passed explicitly instead of through globals: the host,
// the console streams and the state of the DOS file layer.
//
// The lower-case dos_* names here and in the file layer are those of the DOS-era C file
// API this program was first written against; they are kept so that its file calls and
// their report lines can still be read against that API.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"
#include "host/signals.h"
#include "run/console.h"
#include "run/output_options.h"

namespace corvane {

// State of the DOS file layer (one per run).
struct DosState {
  std::int16_t retry_count = 5;
  std::string dos_file_name;   // prepared name of the last name-based call
  std::uint16_t dos_last_error = 0;
  // The failed file call the run's end is blamed on, told after the screen is back: the
  // last one the run's files met (a write cut short by a full disk among them). An open
  // that succeeds clears it, so a failure handled, such as a file looked for in the next
  // place, is not blamed for a later end.
  Status failure;
};

struct Runtime {
  Host& host;
  Console& console;
  DosState dos;
};

// Keeps a file call's Status for the end when it failed or came up short; gives it back.
inline const Status& Noted(Runtime& rt, const Status& status) {
  if (status != kDosOk || status.has_reason()) rt.dos.failure = status;
  return status;
}
// The same for an open, whose success clears what was kept.
inline const Status& NotedOpen(Runtime& rt, const Status& status) {
  if (status == kDosOk) rt.dos.failure = Status();
  return Noted(rt, status);
}

// Ends the run at once for a signal that arrived (Ctrl-C, SIGTERM, SIGHUP); cheap enough for
// every read and write of a file.
inline void EndRunOnSignal(Runtime& rt) {
  if (SignalPending()) rt.console.CheckSignals();
}

// The locations resolved at start-up. Directory texts end in the separator.
struct Locations {
  std::string cfg_path;
  std::string packet_dir;
  std::string reply_dir;
  std::string home_dir;
  std::string bbs_id;
  std::string inf_copy_path;
  // Not a location, but set at start-up with them, in part from the same file.
  OutputOptions output;
};

}  // namespace corvane
