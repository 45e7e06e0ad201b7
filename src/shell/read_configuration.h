// The configuration file beside the program: line 1 the packet directory, line 2 the reply
// directory.
#pragma once

#include <string>
#include <string_view>

#include "support/runtime.h"

namespace corvane {

inline constexpr char kCtrlZ = 0x1A;

// Sets cfg_path (the program path with ".CFG" for its extension), packet_dir and
// reply_dir. Lines end at CR, CR LF or LF, a Ctrl-Z ends the file and a missing line is
// empty; lines are kept whole. A file that cannot be opened is reported and ends through
// ExitWithPrompt; a failing read is a run-time failure.
void ReadConfiguration(Runtime& rt, std::string_view program_path, Locations& locations);

}  // namespace corvane
