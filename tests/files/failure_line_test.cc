// The two ways a reported failure ends: its line, then the end, with or without the key
// prompt in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/program_end.h"
#include "testing/recording_console.h"

namespace corvane::testing {
namespace {

int EndCode(const std::function<void()>& end) {
  try {
    end();
  } catch (const ProgramEnd& ended) {
    EXPECT_EQ(ended.trailer, "");
    return ended.exit_code;
  }
  ADD_FAILURE() << "did not end";
  return -1;
}

TEST(FailureLine, WithoutThePromptEndsRightAfterTheLine) {
  RecordingConsole console;
  EXPECT_EQ(EndCode([&] { EndWithLine(console, "No replies found!"); }), kExitFailure);
  EXPECT_EQ(console.output(), "No replies found!\r\n");
  EXPECT_EQ(console.keys_read(), 0);
}

TEST(FailureLine, WithThePromptWaitsForOneKey) {
  RecordingConsole console;
  EXPECT_EQ(EndCode([&] { EndWithLineAndPrompt(console, "CONTROL.DAT write error!", 7); }), 7);
  EXPECT_EQ(console.output(),
            "CONTROL.DAT write error!\r\n\r\n               <Hit Any Key to Exit>\r\n");
  EXPECT_EQ(console.keys_read(), 1);
}

}  // namespace
}  // namespace corvane::testing
