// The archive form, corvane convert ARCHIVE: unpack into a private directory, run the
// conversion the packet's kind asks for there, pack the result beside the archive.
#pragma once

#include <span>
#include <string>

#include "host/host.h"

namespace corvane {

// args[0] is the program, args[1] "convert". Returns the exit code: 0 only when the new
// archive is complete.
int RunConvertForm(Host& host, std::span<const std::string> args);

}  // namespace corvane
