// Whether the command line asks for the archive form: "convert" first, and what follows is
// not a run mode, so a board whose BBS_ID is CONVERT still runs "corvane convert BW-QWK".
#pragma once

#include <span>
#include <string>

namespace corvane {

bool StartsConvertForm(std::span<const std::string> args);

}  // namespace corvane
