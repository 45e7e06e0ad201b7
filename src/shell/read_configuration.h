// The configuration file beside the program: line 1 the packet directory, line 2 the reply
// directory, then output settings, one a line (shell/classic_options.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/runtime.h"

namespace corvane {

inline constexpr char kCtrlZ = 0x1A;

// Where the configuration file may be, in the order looked at: beside the program (the
// program path with ".CFG" for its extension, so a link per mail directory has its own),
// the file CORVANE_CFG names, then $XDG_CONFIG_HOME/corvane/corvane.CFG (~/.config when
// unset), so one installed program serves every user. Unset or empty variables add none.
std::vector<std::string> ConfigurationPlaces(Host& host, std::string_view program_path);

// Sets cfg_path (the first of the places that opens), packet_dir, reply_dir and the output
// settings. Lines end
// at CR, CR LF or LF, a Ctrl-Z ends the file and a missing line is empty; lines are kept
// whole. When no place opens, the message names every one and the run ends through
// ExitWithPrompt; a failing read is a run-time failure.
void ReadConfiguration(Runtime& rt, std::string_view program_path, Locations& locations);

}  // namespace corvane
