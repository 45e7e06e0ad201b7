#include "host/coarse_clock.h"

#include <time.h>

namespace corvane {

std::chrono::steady_clock::time_point CoarseSteadyNow() {
#if defined(CLOCK_MONOTONIC_COARSE)
  // libstdc++'s steady_clock reads CLOCK_MONOTONIC, whose coarse reading this is.
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
  }
#endif
  return std::chrono::steady_clock::now();
}

}  // namespace corvane
