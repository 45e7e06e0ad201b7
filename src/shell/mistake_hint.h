// The hint for a classic command line that cannot be what the user meant: a word that is
// no mode, a mode where the BBS_ID goes, an option the program does not know, "help". It
// names the word and a command that would work; the usage text follows as before.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "modes/mode_table.h"

namespace corvane {

// words: the program, then what the output options left of the command line. wrong_option:
// an output option that lacked its value. nullopt for a line that names a board and a mode.
std::optional<std::string> MistakeHint(std::span<const std::string> words, std::span<const Mode> modes,
                                       bool wrong_option);

}  // namespace corvane
