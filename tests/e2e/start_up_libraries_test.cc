// What the program costs before main: the libraries the dynamic loader maps at every start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/run_program.h"

namespace corvane::testing {
namespace {

std::string NeededLibraries(const std::string& binary) {
  std::string command = "readelf -d '" + binary + "' 2>/dev/null";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
    ::pclose(pipe);
  }
  std::string needed;
  for (std::size_t at = text.find("(NEEDED)"); at != std::string::npos;
       at = text.find("(NEEDED)", at + 1)) {
    std::size_t open = text.find('[', at);
    std::size_t close = text.find(']', open);
    if (open != std::string::npos && close != std::string::npos)
      needed += text.substr(open + 1, close - open - 1) + " ";
  }
  return needed;
}

// libarchive drags in a dozen libraries; only the archive form loads it, by name, so a
// classic run never pays for them. A call to it that bypassed the loader would name it here.
TEST(StartUpLibraries, TheProgramDoesNotNameTheArchiveLibrary) {
  std::string needed = NeededLibraries(CorvaneBinary());
  if (needed.empty()) GTEST_SKIP() << "readelf is not installed or the binary is not ELF";
  EXPECT_EQ(needed.find("libarchive"), std::string::npos) << needed;
  EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
}

}  // namespace
}  // namespace corvane::testing
