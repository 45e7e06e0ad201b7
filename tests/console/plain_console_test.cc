// Plain mode: console text as readable lines, code page 437 as UTF-8, no control bytes;
// keys from the host; Ctrl-Break and the termination signals end through ProgramEnd.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>

#include "console_test_support.h"
#include "console/plain_console.h"
#include "run/program_end.h"

namespace corvane {
namespace {


TEST(PlainConsole, WritesLinesInOrderWithProgressLinesKeptApart) {
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  {
    // The console lives in its own block, so the output is compared after it has been destroyed.
    PlainConsole console(host);
    console.DrawMainScreen();
    console.WriteLine("Usage:   CORVANE BBS_ID BW-QWK|REP-BW|BW-REP");
    console.WriteLine("");
    // The screen position has no effect in plain mode; the text simply comes out as a line of its
    // own.
    console.WriteAt(7, 4, "Conference  From");
    // A lone CR ends a progress line instead of overwriting it, so both numbers stay readable. The
    // CR LF that follows finds no open text and adds no blank line.
    console.Write("Verifying conference # 1\r");
    console.Write("Verifying conference # 2\r");
    console.Write("\r\n");
    // Each backspace takes back one character: "typo" shrinks to "ty" and "xt" makes it "tyxt".
    // The bell leaves nothing.
    console.Write("typo\b\bxt\a\r\n");
    console.Write("last, unfinished");
    console.RestoreMainScreen(true);
  }
  EXPECT_EQ(host.standard_output(),
            "Usage:   CORVANE BBS_ID BW-QWK|REP-BW|BW-REP\n"
            "\n"
            "Conference  From\n"
            "Verifying conference # 1\n"
            "Verifying conference # 2\n"
            "tyxt\n"
            "last, unfinished\n");
  EXPECT_EQ(host.standard_error(), "");
}

// Runs of ordinary bytes are found 16 at a time; texts that arrive whole must come out as
// the same lines as when they arrive byte by byte.
TEST(PlainConsole, WholeTextsAndSingleBytesGiveTheSameLines) {
  // The length is given because the bytes include a NUL, which would otherwise end the string
  // there.
  const std::string alphabet("\r\n\a\b\t\x0c\x0e\x1f\x7f\x80\xc4\xff\x00 abcxyz", 19);
  // A fixed seed repeats the same texts in each run, so the round number in a failure message is
  // enough to find the text again.
  std::mt19937 random(20261221);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    std::size_t length = random() % 300;
    // A bias of 1 takes every byte from the alphabet, since a remainder by 1 is 0. One of 40 gives
    // runs of letters that often pass 16 bytes, so both the wide scan and its stops are exercised.
    std::size_t bias = 1 + random() % 40;  // letters per other byte, about
    for (std::size_t i = 0; i < length; ++i)
      text += random() % bias != 0 ? 'm' : alphabet[random() % alphabet.size()];
    testing::ConsoleHost whole_host, split_host;
    {
      PlainLines whole(whole_host.host);
      whole.Write(text);
      whole.Finish();
      PlainLines split(split_host.host);
      for (char c : text) split.Write(std::string_view(&c, 1));
      split.Finish();
    }
    ASSERT_EQ(whole_host.host.standard_output(), split_host.host.standard_output())
        << "round " << round;
  }
}

TEST(PlainConsole, ShowsCodePage437AsGlyphsAndNoControlByte) {
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  PlainConsole console(host);
  // ESC comes out as a left arrow, so "[2J" is plain text and clears no screen. The tab too is
  // shown as its glyph and not as white space.
  console.WriteLine(std::string("\xDA\xC4\xBF M\x81ller \x1B[2J \x01\x09\x7F"));
  console.Flush();
  EXPECT_EQ(host.standard_output(), "\u250c\u2500\u2510 M\u00fcller \u2190[2J \u263a\u25cb\u2302\n");
  // The cast matters where char is signed: the UTF-8 bytes from 0x80 up would be negative there
  // and be taken for control bytes.
  for (char c : host.standard_output()) EXPECT_FALSE(c != '\n' && static_cast<unsigned char>(c) < 0x20);
}

TEST(PlainConsole, PromptIsOutBeforeTheKeyWaitAndEndOfInputEndsIt) {
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  // A single key is queued, so the second ReadKey() meets the end of input and returns -1 instead
  // of waiting.
  host.QueueKey('x');
  host.SetTerminal(true, false);
  PlainConsole console(host);
  console.Write("Press a key: ");
  EXPECT_EQ(console.ReadKey(), 'x');
  EXPECT_EQ(host.standard_output(), "Press a key: ");
  EXPECT_EQ(console.ReadKey(), -1);
  console.WriteLine("done");
  EXPECT_EQ(host.standard_output(), "Press a key: ");  // finished lines are collected
  console.Flush();
  EXPECT_EQ(host.standard_output(), "Press a key: done\n");
}

TEST(PlainConsole, StartLineEndsTheLineBegunOnly) {
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  PlainConsole console(host);
  // Nothing has been written yet, so this call must add no line. The empty first line of the
  // expected output comes from the CR LF in the next write.
  console.StartLine();
  console.Write("\r\n  1  17 listing line left open");
  console.StartLine();
  console.StartLine();
  console.WriteLine("failure");
  console.Flush();
  EXPECT_EQ(host.standard_output(), "\n  1  17 listing line left open\nfailure\n");
}

struct SignalCase {
  const char* name;
  int signal;
  // 128 plus the signal number for SIGTERM (15, so 143) and SIGHUP (1, so 129). An interrupt ends
  // with 255 instead.
  int exit_code;
  const char* output;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SignalCase. Failures then show the name instead of the struct's raw bytes.
void PrintTo(const SignalCase& signal, std::ostream* out) { *out << signal.name; }

class PlainConsoleSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(PlainConsoleSignal, EndsAtTheNextWrite) {
  // Declared before the console, so the signals are at their default when the console is made, and
  // destroyed after it, so the runner's settings come back last.
  testing::DefaultSignalDispositions dispositions;
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  PlainConsole console(host);
  console.Write("half a line");
  // raise() returns only after the handler has run, so the signal is already noted when the next
  // write begins.
  std::raise(GetParam().signal);
  try {
    console.WriteLine("never shown");
    FAIL() << "the console went on after the signal";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, GetParam().exit_code);
  }
  console.RestoreMainScreen(true);
  EXPECT_EQ(host.standard_output(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PlainConsoleSignal,
    ::testing::Values(SignalCase{"Interrupt", SIGINT, 255, "half a line^C\n"},
                      SignalCase{"Terminate", SIGTERM, 143, "half a line\n"},
                      SignalCase{"HangUp", SIGHUP, 129, "half a line\n"}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST(PlainConsole, BreakDuringTheKeyWaitEndsWith255) {
  testing::DefaultSignalDispositions dispositions;
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  PlainConsole console(host);
  // The signal is pending before the wait starts. ReadKey() must see it first, which is why the
  // host's count of keys read stays at 0 below.
  std::raise(SIGINT);
  try {
    console.ReadKey();
    FAIL() << "the key wait went on after Ctrl-Break";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 255);
  }
  EXPECT_EQ(host.keys_read(), 0);
  console.RestoreMainScreen(true);
  EXPECT_EQ(host.standard_output(), "^C\n");
}

TEST(PlainConsole, CtrlCKeyIsABreakOnlyFromATerminal) {
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  // Stays queued through the first read, which does not touch input that is no terminal. The same
  // key is then taken as a break once the input is one.
  host.QueueKey(3);
  PlainConsole console(host);
  EXPECT_EQ(console.ReadKey(), -1);  // piped input is never read, so no Ctrl-C from it
  host.SetTerminal(true, false);
  try {
    console.ReadKey();
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 255);
  }
}

TEST(PlainConsole, SignalIsLeftPendingWhileAnEndUnwinds) {
  testing::DefaultSignalDispositions dispositions;
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  PlainConsole console(host);
  // Writes while EndProgram's exception unwinds. A second exception leaving this destructor would
  // call std::terminate, so the console must hold the signal back.
  struct WritesWhenDestroyed {
    Console& console;
    ~WritesWhenDestroyed() { console.WriteLine("closing"); }
  };
  try {
    WritesWhenDestroyed guard{console};
    std::raise(SIGINT);
    EndProgram(1);
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 1);  // no second throw from the destructor
  }
  console.Flush();
  EXPECT_EQ(host.standard_output(), "closing\n");
  // The signal was only postponed: the first write outside the unwinding ends the program for it.
  EXPECT_THROW(console.Write("x"), ProgramEnd);
}

TEST(PlainConsole, SignalIgnoredAtStartStaysIgnored) {
  testing::DefaultSignalDispositions dispositions;
  // Has to come after the defaults are set, which would undo it, and before the console is made,
  // which leaves alone a signal it finds ignored.
  std::signal(SIGHUP, SIG_IGN);  // as under nohup
  testing::ConsoleHost console_host;
  testing::FaultHost& host = console_host.host;
  PlainConsole console(host);
  std::raise(SIGHUP);
  console.WriteLine("still running");
  console.Flush();
  EXPECT_EQ(host.standard_output(), "still running\n");
}

}  // namespace
}  // namespace corvane
