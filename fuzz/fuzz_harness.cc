// The libFuzzer entry for the fuzz target named by CORVANE_FUZZ_TARGET. A program end is a
// normal outcome; a broken promise (an input lost, a handle left open, a wrong result) is
// reported and aborts, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/fuzz_targets.h"

namespace {

const corvane::testing::FuzzTarget& Target() {
  static const corvane::testing::FuzzTarget* target = [] {
    for (const auto& candidate : corvane::testing::FuzzTargets())
      if (std::strcmp(candidate.name, CORVANE_FUZZ_TARGET) == 0) return &candidate;
    std::abort();
  }();
  return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problems = Target().run(corvane::testing::FuzzBytes(data, size));
  if (!problems.empty()) {
    std::fprintf(stderr, "fuzz target %s: %s\n", Target().name, problems.c_str());
    std::abort();
  }
  return 0;
}
