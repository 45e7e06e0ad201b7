// `corvane --help` and `corvane --version`: answered on standard output before anything
// else, with no screen, no key wait and no configuration read.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "run/version.h"

namespace corvane {

// True, after writing the answer, when the only argument is "--help", "-h" or "--version";
// any other argument 1 is a packet name.
bool AnswerHelpOrVersion(Host& host, std::span<const std::string> args);

}  // namespace corvane
