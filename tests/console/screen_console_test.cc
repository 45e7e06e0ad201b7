// Terminal mode with a stand-in display: what reaches the display, the key source, the
// replay of the listing window after a failed run, Ctrl-Break and the fallback to plain
// lines when the terminal cannot be driven.
#include <gtest/gtest.h>

#include <csignal>
#include <deque>

#include "console_test_support.h"
#include "console/code_page_437.h"
#include "console/main_screen.h"
#include "console/screen_console.h"
#include "host/terminal_display.h"
#include "run/program_end.h"

namespace corvane {
namespace {


// Kept apart from the display because the console owns that one, and the tests read the record
// after handing it over. start_result, reads_keys and keys are set by a test beforehand; the other
// fields are written by the display.
struct DisplayLog {
  bool start_result = true;
  bool started = false;
  bool colour = false;
  int stops = 0;
  int draws = 0;
  int bells = 0;
  int discards = 0;
  bool reads_keys = true;
  std::deque<int> keys;
  std::vector<DisplayCell> cells;
  bool cursor_visible = true;
};

class FakeDisplay final : public TerminalDisplay {
 public:
  explicit FakeDisplay(DisplayLog& log) : log_(log) {}
  bool Start(bool colour) override {
    log_.colour = colour;
    log_.started = log_.start_result;
    return log_.start_result;
  }
  void Draw(std::span<const DisplayCell> cells, bool cursor_visible, int, int) override {
    ++log_.draws;
    // The span only views the caller's cells, so they are copied for checks made after the call.
    log_.cells.assign(cells.begin(), cells.end());
    log_.cursor_visible = cursor_visible;
  }
  void Bell() override { ++log_.bells; }
  int ReadKey() override {
    // An empty queue answers -1 at once, so a test that reads one key too many does not hang.
    if (log_.keys.empty()) return -1;
    int key = log_.keys.front();
    log_.keys.pop_front();
    return key;
  }
  void DiscardInput() override { ++log_.discards; }
  void Stop() override {
    // Only a stop of a started display counts, so repeated calls leave the count at one.
    if (log_.started) ++log_.stops;
    log_.started = false;
  }
  bool ReadsKeys() const override { return log_.reads_keys; }

 private:
  DisplayLog& log_;
};

class ScreenConsoleTest : public ::testing::Test {
 protected:
  // Call it after the log and the environment are prepared. The display holds a reference to log_,
  // so the console must not outlive the fixture.
  std::unique_ptr<ScreenConsole> Make() {
    return std::make_unique<ScreenConsole>(host_, std::make_unique<FakeDisplay>(log_));
  }
  // The display's row as UTF-8 text, columns x1 to x2.
  std::string ShownRow(int y, int x1, int x2) const {
    std::string row;
    for (int x = x1; x <= x2; ++x) {
      std::string glyph;
      // The cells are one run of 80 per row, so column 5 of row 3 is index 164. at() throws if
      // nothing has been drawn yet.
      const char32_t c = log_.cells.at((y - 1) * 80 + (x - 1)).glyph;
      for (int b = 0; b < 256; ++b) {
        // Looks the glyph up backwards and takes the first byte that gives it; 0x00 and 0x20 both
        // show as a blank, and either yields the same text.
        if (Cp437ToUnicode(static_cast<unsigned char>(b)) == c) {
          glyph = Cp437ToUtf8(static_cast<unsigned char>(b));
          break;
        }
      }
      row += glyph;
    }
    return row;
  }
  testing::DefaultSignalDispositions dispositions_;
  testing::ConsoleHost console_host_;
  // Bound to a member of console_host_, so it has to be declared after it.
  testing::FaultHost& host_ = console_host_.host;
  DisplayLog log_;
};

TEST_F(ScreenConsoleTest, FrameAndTextReachTheDisplayBeforeTheKeyWait) {
  log_.keys = {'k'};
  auto console = Make();
  console->DrawMainScreen();
  ASSERT_TRUE(log_.started);
  EXPECT_TRUE(log_.colour);
  EXPECT_EQ(ShownRow(3, 5, 7), "\u250c\u2500\u2500");
  EXPECT_FALSE(log_.cursor_visible);
  EXPECT_EQ(log_.cells[(3 - 1) * 80 + 4].attribute, 0x30);

  for (int i = 0; i < 500; ++i) console->WriteLine("listing line " + std::to_string(i));
  console->Write("\a");
  // Waiting for a key brings the display up to date first. The last line then stands in row 20,
  // because its line end has moved the cursor to row 21 and scrolled the rest up.
  EXPECT_EQ(console->ReadKey(), 'k');
  // Whatever the drawing skipped while text streamed in, the key wait shows it all.
  EXPECT_EQ(ShownRow(20, 7, 22), "listing line 499");
  EXPECT_EQ(log_.bells, 1);
  // The key came from the display's queue, not from the host's input.
  EXPECT_EQ(host_.keys_read(), 0);
  EXPECT_EQ(host_.standard_output(), "");
}

TEST_F(ScreenConsoleTest, FailedRunReplaysTheListingWindowOnStandardError) {
  auto console = Make();
  console->DrawMainScreen();
  console->WriteLine("Unable to open \xC4 file");
  console->Write(kLineEnd);
  console->WriteLine("               <Hit Any Key to Exit>");
  console->RestoreMainScreen(true);
  EXPECT_EQ(log_.stops, 1);
  EXPECT_FALSE(console->framed());
  // The replay is UTF-8 with plain line feeds. The empty row between the two messages is kept, the
  // unused rows below them are not.
  EXPECT_EQ(host_.standard_error(),
            "Unable to open \u2500 file\n\n               <Hit Any Key to Exit>\n");
  EXPECT_EQ(host_.standard_output(), "");
  // After the screen is back, text goes out as plain lines (a run-time failure trailer).
  console->WriteLine("Runtime error 201 at x.");
  console->Flush();
  EXPECT_EQ(host_.standard_output(), "Runtime error 201 at x.\n");
}

TEST_F(ScreenConsoleTest, SuccessfulRunLeavesNothingBehind) {
  auto console = Make();
  console->DrawMainScreen();
  console->WriteLine("a listing line");
  console->RestoreMainScreen(false);
  EXPECT_EQ(log_.stops, 1);
  EXPECT_EQ(host_.standard_error(), "");
  EXPECT_EQ(host_.standard_output(), "");
  const Screen blank;
  // Restoring also clears the in-memory screen back to the state of a new one.
  EXPECT_EQ(console->screen().cells, blank.cells);
}

// A failure line must not run on from a listing line nor overwrite a progress line.
TEST_F(ScreenConsoleTest, StartLineEndsOnlyARowThatHoldsText) {
  auto console = Make();
  console->DrawMainScreen();
  console->StartLine();  // the window's first row is blank: stays there
  console->Write("\r\n  1  17 listing line left open");
  console->StartLine();
  console->WriteLine("failure");
  // The carriage return puts the cursor in the first column of a row that holds text. StartLine
  // therefore has to look at the row's contents; going by the cursor column, it would let the
  // failure overwrite the progress text in row 9.
  console->Write("Verifying conference # 1\r");
  console->StartLine();
  console->WriteLine("index failure");
  console->Flush();
  EXPECT_EQ(ShownRow(6, 7, 13), "       ");
  EXPECT_EQ(ShownRow(7, 7, 36), "  1  17 listing line left open");
  EXPECT_EQ(ShownRow(8, 7, 13), "failure");
  EXPECT_EQ(ShownRow(9, 7, 30), "Verifying conference # 1");
  EXPECT_EQ(ShownRow(10, 7, 19), "index failure");
}

TEST_F(ScreenConsoleTest, NoColorMakesAMonochromeScreen) {
  // Set before the console is made and draws, since the colour choice is handed to the display
  // when it starts.
  host_.SetEnvironment("NO_COLOR", "1");
  auto console = Make();
  console->DrawMainScreen();
  EXPECT_FALSE(log_.colour);
  EXPECT_FALSE(console->screen().console.colour);
}

TEST_F(ScreenConsoleTest, NoKeyIsWaitedForWhenInputIsNotTheTerminal) {
  log_.reads_keys = false;
  log_.keys = {'d'};
  // A byte waits in the host's input and a key at the display, so taking either would be noticed.
  host_.QueueKey(3);
  auto console = Make();
  console->DrawMainScreen();
  EXPECT_EQ(console->ReadKey(), -1);  // neither the piped byte nor the terminal's key
  EXPECT_EQ(log_.keys.size(), 1u);
}

TEST_F(ScreenConsoleTest, CtrlCAtThePromptWritesCaretCAndEndsWith255) {
  log_.keys = {3};
  auto console = Make();
  console->DrawMainScreen();
  console->WriteLine("Usage:");
  try {
    console->ReadKey();
    FAIL() << "Ctrl-C did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 255);
  }
  // Input typed ahead is thrown away once, and the caret text lands in the window, from where the
  // replay picks it up.
  EXPECT_EQ(log_.discards, 1);
  console->RestoreMainScreen(true);
  EXPECT_EQ(host_.standard_error(), "Usage:\n^C\n");
}

TEST_F(ScreenConsoleTest, InterruptSignalEndsAtTheNextWrite) {
  auto console = Make();
  console->DrawMainScreen();
  // The signal alone throws nothing; the program end comes out of the next write, before its text
  // is put in the window, so the replay holds only ^C.
  std::raise(SIGINT);
  try {
    console->WriteLine("not written");
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 255);
  }
  console->RestoreMainScreen(true);
  EXPECT_EQ(host_.standard_error(), "^C\n");
}

TEST_F(ScreenConsoleTest, TerminalThatCannotBeDrivenFallsBackToPlainLines) {
  log_.start_result = false;
  auto console = Make();
  console->DrawMainScreen();
  EXPECT_FALSE(console->framed());
  console->WriteAt(7, 4, "Heading");
  console->WriteLine("a line");
  console->RestoreMainScreen(true);
  // Without a frame the position given to WriteAt is dropped and the heading becomes a line of its
  // own. The text has already gone out, so the restore replays nothing on standard error.
  EXPECT_EQ(host_.standard_output(), "Heading\na line\n");
  EXPECT_EQ(host_.standard_error(), "");
  EXPECT_EQ(log_.draws, 0);
}

}  // namespace
}  // namespace corvane
