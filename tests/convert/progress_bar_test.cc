// The progress bar's line for given figures and widths, and when it is drawn.
#include "convert/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

std::string Bar(int filled, int width) { return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]"; }

TEST(ProgressBarTextTest, FiguresAndWidths) {
  struct Case {
    const char* label;
    ProgressFigures figures;
    int columns;
    std::string expected;
  };
  const ProgressFigures half{48'200'000, 100'000'000, 48.2 / 95.1};
  const Case cases[] = {
      {"Converting", half, 80, "Converting  " + Bar(13, 28) + "  48.2/100.0 MB  95.1 MB/s  0:01 left"},
      // A wide terminal gets no wider bar than 40.
      {"Converting", half, 200, "Converting  " + Bar(19, 40) + "  48.2/100.0 MB  95.1 MB/s  0:01 left"},
      // Narrower: the time left goes first, then the rate.
      {"Converting", half, 60, "Converting  " + Bar(9, 19) + "  48.2/100.0 MB  95.1 MB/s"},
      {"Converting", half, 50, "Converting  " + Bar(9, 20) + "  48.2/100.0 MB"},
      // No room for a bar: the figures, cut to the width.
      {"Converting", half, 20, "Converting  48.2/10"},
      // An unknown width counts as 80.
      {"Converting", half, 0, "Converting  " + Bar(13, 28) + "  48.2/100.0 MB  95.1 MB/s  0:01 left"},
      // Nothing read yet: no rate, no time left.
      {"Unpacking", {0, 1'500'000, 0.7}, 80, "Unpacking  " + Bar(0, 40) + "  0.0/1.5 MB"},
      // More read than the total (a file read twice) shows as all of it.
      {"Packing", {3'000'000'000, 2'500'000'000, 4}, 80, "Packing  " + Bar(33, 33) + "  2.5/2.5 GB  625.0 MB/s  0:00 left"},
      {"Converting", {1'000'000, 3'601'000'000, 1}, 80, "Converting  " + Bar(0, 29) + "  0.0/3.6 GB  1.0 MB/s  1:00:00 left"},
      {"Unpacking", {100'000, 400'000, 2}, 80, "Unpacking  " + Bar(7, 28) + "  100.0/400.0 kB  50.0 kB/s  0:06 left"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressBarText(c.label, c.figures, c.columns), c.expected) << c.label << " at " << c.columns;
}

TEST(ProgressBarTextTest, NeverReachesTheLastColumn) {
  for (int columns = 1; columns <= 120; ++columns)
    EXPECT_LT(ProgressBarText("Converting", {48'200'000, 100'000'000, 0.5}, columns).size(),
              static_cast<std::size_t>(columns));
}

TEST(FitToWidthTest, CutsBeforeTheLastColumnAndKeepsCharactersWhole) {
  const struct {
    const char* text;
    int columns;
    const char* expected;
  } cases[] = {
      {"Unpacking MAIL.SU1...", 80, "Unpacking MAIL.SU1..."},
      {"Unpacking MAIL.SU1...", 10, "Unpacking"},
      {"Unpacking MAIL.SU1...", 22, "Unpacking MAIL.SU1..."},
      {"Unpacking MAIL.SU1...", 21, "Unpacking MAIL.SU1.."},
      {"Unpacking Gr\u00fc\u00dfe.SU1", 14, "Unpacking Gr\u00fc"},  // two bytes, one column
      {"Unpacking", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FitToWidth(c.text, c.columns), c.expected) << c.text << " at " << c.columns;
}

TEST(ProgressPaceTest, FirstAfterHalfASecondThenTenTimesASecond) {
  using std::chrono::milliseconds;
  const ProgressPace::TimePoint start{std::chrono::seconds(1000)};
  ProgressPace pace(start);
  const struct {
    int at_ms;
    bool due;
  } steps[] = {{0, false}, {499, false}, {500, true}, {550, false}, {599, false}, {600, true}, {1500, true}, {1501, false}};
  for (const auto& step : steps) EXPECT_EQ(pace.Due(start + milliseconds(step.at_ms)), step.due) << step.at_ms;
  EXPECT_DOUBLE_EQ(pace.SecondsSinceStart(start + milliseconds(1500)), 1.5);
}

}  // namespace
}  // namespace corvane
