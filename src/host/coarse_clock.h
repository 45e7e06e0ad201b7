// A steady clock of a few milliseconds' resolution that costs a fraction of the exact one:
// enough to pace the screen's drawing, which asks at every console write.
#pragma once

#include <chrono>

namespace corvane {

// On the same time line as std::chrono::steady_clock.
std::chrono::steady_clock::time_point CoarseSteadyNow();

}  // namespace corvane
