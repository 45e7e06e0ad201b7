// How the archive form ends on a failure of its own (bad archive, refused member, output
// not writable): the message is written on standard error, then the exit code returned.
#pragma once

#include <string>

#include "run/program_end.h"

namespace corvane {

struct ConvertFailure {
  std::string message;
  int exit_code = kExitFailure;
};

[[noreturn]] inline void FailConvert(std::string message) {
  throw ConvertFailure{std::move(message), kExitFailure};
}

}  // namespace corvane
