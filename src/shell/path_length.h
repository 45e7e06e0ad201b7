// Paths on this host are kept whole: a path cut short would name a different file, so one
// longer than the host takes is refused instead.
#pragma once

#include <cstddef>
#include <string_view>

#include "run/runtime.h"

namespace corvane {

// PATH_MAX of Linux less its terminating NUL.
inline constexpr std::size_t kHostPathLimit = 4095;
// Room left after a directory for the longest name the program puts there (8.3).
inline constexpr std::size_t kLongestFileName = 12;

// Writes "Path too long ..." with the start of the path and ends through ExitWithPrompt
// with code 1.
[[noreturn]] void RefuseLongPath(Runtime& rt, std::string_view path);
// RefuseLongPath when path plus room characters exceed the host limit.
void CheckPathLength(Runtime& rt, std::string_view path, std::size_t room = 0);

}  // namespace corvane
