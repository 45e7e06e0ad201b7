// Every end after StartUp began runs the exit handler (RestoreMainScreen) exactly once, and a
// run-time failure line follows it.
#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>

#include "shell_fixture.h"
#include "run/program_end.h"

namespace corvane::testing {
namespace {

// One way for a conversion to end, with all that must be seen from outside. conversion runs in
// place of the real one, and events lists the full order of screen and error output.
struct EndCase {
  const char* name;
  std::function<void(Runtime&)> conversion;
  int exit_code;
  std::vector<std::string> events;
  const char* trailer_start;  // "" when no run-time failure line is written
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndCase. Without it a failure would print the bytes of the struct.
void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class ProgramEndTest : public ShellTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEndTest, RunsTheExitHandlerOnceThenWritesTheFailureLine) {
  SetUpPacket();
  const EndCase& c = GetParam();
  // The table entry is replaced, so the end happens inside a conversion, after start-up and the
  // copy have succeeded. For a body that returns, the empty ModeResult adds no summary to standard
  // error.
  EntryOf("BW-QWK") = [&c](Runtime& rt, const Locations&) {
    c.conversion(rt);
    return ModeResult{};
  };
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), c.exit_code);
  EXPECT_EQ(events, c.events);
  // An empty trailer_start matches any text, so the branch below checks separately that nothing
  // was written.
  EXPECT_TRUE(host.standard_error().starts_with(c.trailer_start)) << host.standard_error();
  if (*c.trailer_start) {
    EXPECT_TRUE(host.standard_error().ends_with(".\n")) << host.standard_error();
  } else {
    EXPECT_EQ(host.standard_error(), "");
  }
}

// RuntimeFailure keeps its number and writes the line, with 5 shown as 005, while EndProgram(99)
// sets the code without a line. bad_alloc becomes 203; the logic_error and the thrown int, which
// is no std::exception, both become 217.
INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramEndTest,
    ::testing::Values(
        EndCase{"Return", [](Runtime&) {}, 0, {"draw", "restore"}, ""},
        EndCase{"EndWithZero", [](Runtime&) { EndProgram(0); }, 0, {"draw", "restore"}, ""},
        EndCase{"Prompt", [](Runtime& rt) { ExitWithPrompt(rt.console, 1); }, 1,
                {"draw", "key", "restore failed"}, ""},
        EndCase{"NoMemory", [](Runtime&) { EndProgram(99); }, 99,
                {"draw", "restore failed"}, ""},
        EndCase{"RangeError", [](Runtime&) { RuntimeFailure(201); }, 201,
                {"draw", "restore failed", "stderr"}, "Runtime error 201 at "},
        EndCase{"HeapExhausted", [](Runtime&) { throw std::bad_alloc(); }, 203,
                {"draw", "restore failed", "stderr"}, "Runtime error 203 at "},
        EndCase{"FileError", [](Runtime&) { RuntimeFailure(5); }, 5,
                {"draw", "restore failed", "stderr"}, "Runtime error 005 at "},
        // A fault of ours still gives the user the screen back.
        EndCase{"UnexpectedException", [](Runtime&) { throw std::logic_error("bug"); }, 217,
                {"draw", "restore failed", "stderr"}, "Runtime error 217 at "},
        EndCase{"ForeignException", [](Runtime&) { throw 42; }, 217,
                {"draw", "restore failed", "stderr"}, "Runtime error 217 at "}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

using StartUpTest = ShellTest;

TEST_F(StartUpTest, FileLayerTakesItsRetryCountFromTheEnvironment) {
  SetUpPacket();
  // The leading blank is part of the test: the value must still be read as 3.
  host.SetEnvironment("RETRY_COUNT", " 3");
  // Starts at a value other than the expected one, so the check also proves that the replaced
  // entry was reached through the lower-case mode name.
  int retry_count = 0;
  EntryOf("REP-BW") = [&retry_count](Runtime& rt, const Locations&) {
    retry_count = rt.dos.retry_count;
    return ModeResult{};
  };
  ASSERT_EQ(Run({"bbs", "rep-bw"}), 0);
  EXPECT_EQ(retry_count, 3);
}

}  // namespace
}  // namespace corvane::testing
