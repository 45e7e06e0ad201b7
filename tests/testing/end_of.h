// The program end a call threw, for tests of the failures that end a run.
#pragma once

#include <optional>

#include "run/program_end.h"

namespace corvane::testing {

// The end that call() threw, or nullopt when it returned.
template <typename Call>
std::optional<ProgramEnd> EndOf(Call&& call) {
  try {
    call();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

}  // namespace corvane::testing
