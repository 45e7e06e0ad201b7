// The in-memory screen: main screen layout, direct cell writes, boxes, the console streams
// and screen saves, checked cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/code_page_437.h"
#include "console/main_screen.h"
#include "console/screen_buffer.h"
#include "console/screen_state.h"

namespace corvane {
namespace {

// A user's screen where every cell differs, with a blinking attribute under the cursor.
Screen UserScreen() {
  // The letter follows x + y and the attribute follows 3x + y, so a cell copied one column or row
  // off shows up in both halves: cell (1, 1) holds 'C' with 0x14. The attributes stay within 0x10
  // to 0x6F, which leaves the blink bit 0x80 clear everywhere except in the cursor cell set below.
  Screen screen;
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      screen.cell(x, y) = MakeCell(static_cast<std::uint8_t>('A' + (x + y) % 26),
                                   static_cast<std::uint8_t>(0x10 + (x * 3 + y) % 0x60));
    }
  }
  screen.cursor_x = 40;
  screen.cursor_y = 12;
  screen.cell(40, 12) = MakeCell('Q', 0x9E);  // blink bit set
  return screen;
}

// Both corners belong to the rectangle. When x1 exceeds x2 or y1 exceeds y2 no cell is inside.
bool InRect(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

TEST(MainScreen, PaintsTitleFrameShadowAndLeavesEveryOtherCell) {
  // The untouched copy is the reference for the cells that drawing has to leave alone and for the
  // characters under the shadow.
  const Screen user = UserScreen();
  Screen screen = user;
  ConsoleInit(screen, true);
  // The colour comes from the cell under the cursor: its 0x9E without the blink bit 0x80 is 0x1E,
  // and the title is then painted in it.
  ASSERT_EQ(screen.text_attribute, 0x1E);
  DrawMainScreen(screen);

  // The 78 characters fill columns 2 to 79 of row 1. The text between the two tees takes 26 and
  // the tees take 2, which leaves 25 for the rule on each side.
  const std::string title = TitleLine();
  ASSERT_EQ(title.size(), 78u);
  const std::size_t right_tee = title.find('\xB4');
  const std::size_t left_tee = title.rfind('\xC3');
  ASSERT_NE(right_tee, std::string::npos);
  EXPECT_EQ(title.substr(right_tee + 1, left_tee - right_tee - 1), " Corvane v1.30 by Harwick ");
  EXPECT_EQ(title.substr(0, right_tee), std::string(right_tee, '\xC4'));
  EXPECT_EQ(title.substr(left_tee + 1), std::string(right_tee, '\xC4'));  // equal rules

  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      SCOPED_TRACE(testing::Message() << "column " << x << " row " << y);
      const std::uint16_t before = user.cell(x, y);
      const std::uint16_t now = screen.cell(x, y);
      // Columns 1 and 80 of the title row are not painted, so they fall through to the unchanged
      // case. Title index 0 is column 2.
      if (y == 1 && x >= 2 && x <= 79) {
        EXPECT_EQ(now, MakeCell(static_cast<std::uint8_t>(title[x - 2]), 0x1E));
      } else if (InRect(x, y, 5, 3, 75, 22)) {
        // The corners are tested before the edges, since a corner cell also meets the row and
        // column tests for the lines.
        std::uint8_t c = ' ';
        if (x == 5 && y == 3) c = 0xDA;
        else if (x == 75 && y == 3) c = 0xBF;
        else if (x == 75 && y == 22) c = 0xD9;
        else if (x == 5 && y == 22) c = 0xC0;
        else if (y == 3 || y == 22) c = 0xC4;
        else if (x == 5 || x == 75) c = 0xB3;
        EXPECT_EQ(now, MakeCell(c, kWindowAttribute));
      } else if (InRect(x, y, 76, 4, 77, 23) || InRect(x, y, 6, 23, 77, 23)) {
        // The shadow keeps the character beneath it and replaces only the attribute. It is two
        // columns wide on the right (76 and 77) and one row deep at the bottom (23); the two
        // conditions overlap at the lower right corner and expect the same there.
        EXPECT_EQ(now, MakeCell(CellCharacter(before), kShadowAttribute));
      } else {
        EXPECT_EQ(now, before);
      }
    }
  }
  EXPECT_TRUE(screen.cursor_hidden);
  EXPECT_EQ(screen.text_attribute, kWindowAttribute);
  // The text window is 67 columns by 16 rows inside the frame, and the cursor starts at its top
  // left corner in screen coordinates, not window coordinates.
  EXPECT_EQ(screen.window.left, 7);
  EXPECT_EQ(screen.window.top, 6);
  EXPECT_EQ(screen.window.right, 73);
  EXPECT_EQ(screen.window.bottom, 21);
  EXPECT_EQ(screen.cursor_x, 7);
  EXPECT_EQ(screen.cursor_y, 6);
}

TEST(MainScreen, RestoreGivesBackEveryCellAndTheCursor) {
  const Screen user = UserScreen();
  Screen screen = user;
  ConsoleInit(screen, true);
  // Taken after ConsoleInit and before drawing hides the cursor, so it is the shape the restore
  // has to bring back.
  const std::uint16_t shape = screen.cursor_shape;
  DrawMainScreen(screen);
  // Forty lines in a window of 16 rows make it scroll many times, so the restore cannot get by
  // with undoing the frame alone.
  for (int i = 0; i < 40; ++i) StreamWrite(screen, "a listing line that is long enough to wrap\r\n");
  WriteAt(screen, 7, kHeadingRow, "Heading");
  RestoreMainScreen(screen);

  EXPECT_EQ(screen.cells, user.cells);
  // The save is used up by the restore. The cursor's shape and visibility come back, while its
  // position becomes the top left corner of a window opened to the full 80 by 25 screen.
  EXPECT_FALSE(screen.main_screen_save.has_value());
  EXPECT_FALSE(screen.cursor_hidden);
  EXPECT_EQ(screen.cursor_shape, shape);
  EXPECT_EQ(screen.cursor_x, 1);
  EXPECT_EQ(screen.cursor_y, 1);
  EXPECT_EQ(screen.window.right, 80);
  EXPECT_EQ(screen.window.bottom, 25);
}

TEST(WriteAt, CutsAtEightyCharactersAndNeverLeavesTheRow) {
  Screen screen;
  screen.text_attribute = 0x4F;
  std::string text;
  // The digits repeat every ten characters, so a shift by one column would show in the comparison
  // below.
  for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
  WriteAt(screen, 1, 3, text);
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(screen.cell(x, 3), MakeCell(static_cast<std::uint8_t>(text[x - 1]), 0x4F));
  }
  // The twenty characters over the limit are dropped and do not run on into the next row.
  EXPECT_EQ(screen.cell(1, 4), MakeCell(' ', kNormalAttribute));

  // From column 2 the 80th character would land off the screen; it is dropped.
  WriteAt(screen, 2, 10, std::string(80, 'x'));
  EXPECT_EQ(CellCharacter(screen.cell(80, 10)), 'x');
  EXPECT_EQ(screen.cell(1, 11), MakeCell(' ', kNormalAttribute));
  EXPECT_EQ(screen.cursor_x, 1);  // the cursor does not move
  EXPECT_EQ(screen.cursor_y, 1);
}

TEST(DrawBox, LinesFramesAndInvertedCornersInEveryStyle) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
  };
  // Lines are boxes with equal columns or equal rows. The inverted cases have x1 above x2, and the
  // expectation for them is that nothing at all is drawn.
  const Case cases[] = {
      {"vertical", 4, 2, 4, 6},   {"horizontal", 3, 5, 9, 5}, {"frame", 2, 2, 8, 6},
      {"single cell", 5, 5, 5, 5}, {"inverted", 9, 6, 3, 2},   {"inverted columns", 9, 2, 3, 6},
  };
  for (int style = 0; style < 5; ++style) {
    // The style's characters go clockwise: top left, horizontal, top right, vertical, bottom
    // right, bottom left.
    const BoxStyle& s = kBoxStyles[style];
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " style " << style);
      // A new screen for each case keeps an earlier box from standing in for a cell this one
      // failed to draw.
      Screen screen;
      screen.text_attribute = 0x30;
      DrawBox(screen, c.x1, c.y1, c.x2, c.y2, style);
      for (int y = 1; y <= kScreenRows; ++y) {
        for (int x = 1; x <= kScreenColumns; ++x) {
          int expected = -1;  // untouched
          // Equal columns are tested before equal rows, so the single cell at (5, 5), which is
          // both, is expected to show the vertical character.
          if (c.x1 == c.x2) {
            if (x == c.x1 && y >= c.y1 && y <= c.y2) expected = s[3];
          } else if (c.y1 == c.y2) {
            if (y == c.y1 && x >= c.x1 && x <= c.x2) expected = s[1];
          } else if (c.x1 < c.x2 && c.y1 < c.y2 && InRect(x, y, c.x1, c.y1, c.x2, c.y2)) {
            const bool left = x == c.x1, right = x == c.x2, top = y == c.y1, bottom = y == c.y2;
            if (top && left) expected = s[0];
            else if (top && right) expected = s[2];
            else if (bottom && right) expected = s[4];
            else if (bottom && left) expected = s[5];
            else if (top || bottom) expected = s[1];
            else if (left || right) expected = s[3];
          }
          // Cells that were not drawn must still have the blank and attribute of a new screen;
          // drawn ones carry the 0x30 set above.
          const std::uint16_t want = expected < 0 ? MakeCell(' ', kNormalAttribute)
                                                  : MakeCell(expected, 0x30);
          ASSERT_EQ(screen.cell(x, y), want) << "column " << x << " row " << y;
        }
      }
    }
  }
}

TEST(ShadeRect, ChangesOnlyAttributes) {
  Screen screen = UserScreen();
  const Screen before = screen;
  // The attribute 0x08 does not occur in the pattern, so each of the nine cells must visibly
  // change while keeping its letter.
  ShadeRect(screen, 3, 4, 5, 6, 0x08);
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      const std::uint16_t want = InRect(x, y, 3, 4, 5, 6)
                                     ? MakeCell(CellCharacter(before.cell(x, y)), 0x08)
                                     : before.cell(x, y);
      ASSERT_EQ(screen.cell(x, y), want) << "column " << x << " row " << y;
    }
  }
}

class ListingWindowTest : public ::testing::Test {
 protected:
  // WriteAt leaves the cursor alone, so after the heading the stream still starts at column 7, row
  // 6, the window's first cell.
  void SetUp() override {
    ConsoleInit(screen_, true);
    DrawMainScreen(screen_);
    WriteAt(screen_, 7, kHeadingRow, "Conference  From");
  }
  // Gives the raw code page bytes with trailing blanks kept; by default it covers the window's
  // full width of 67 columns.
  std::string Row(int y, int x1 = 7, int x2 = 73) const {
    std::string row;
    for (int x = x1; x <= x2; ++x) row += static_cast<char>(CellCharacter(screen_.cell(x, y)));
    return row;
  }
  Screen screen_;
};

TEST_F(ListingWindowTest, LongTextWrapsAfterColumn73ToColumn7) {
  // The window holds 67 characters in a row, so the x's fill row 6 exactly and the last two
  // characters go to row 7, leaving the cursor at column 9.
  StreamWrite(screen_, std::string(67, 'x') + "yz");
  EXPECT_EQ(Row(6), std::string(67, 'x'));
  EXPECT_EQ(Row(7, 7, 9), "yz ");
  EXPECT_EQ(CellCharacter(screen_.cell(74, 6)), ' ');  // inside the frame, outside the window
  EXPECT_EQ(CellCharacter(screen_.cell(75, 6)), 0xB3);
  EXPECT_EQ(screen_.cursor_x, 9);
  EXPECT_EQ(screen_.cursor_y, 7);
}

TEST_F(ListingWindowTest, SeventeenthLineScrollsOnlyTheWindow) {
  Screen before = screen_;
  for (int n = 1; n <= 17; ++n) StreamWrite(screen_, "line " + std::to_string(n) + "\r\n");
  // Each line end moves down; the 16th and 17th scroll, leaving the bottom row blank.
  for (int y = 6; y <= 20; ++y) {
    EXPECT_EQ(Row(y), ("line " + std::to_string(y - 3)) +
                          std::string(67 - 5 - std::to_string(y - 3).size(), ' '));
  }
  // The row opened by scrolling is filled with blanks in the window's attribute, not in the normal
  // one.
  for (int x = 7; x <= 73; ++x) EXPECT_EQ(screen_.cell(x, 21), MakeCell(' ', kWindowAttribute));
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      if (InRect(x, y, 7, 6, 73, 21)) continue;
      ASSERT_EQ(screen_.cell(x, y), before.cell(x, y)) << "column " << x << " row " << y;
    }
  }
}

TEST_F(ListingWindowTest, CarriageReturnBackspaceAndBell) {
  // The first backspace does nothing, "ab" fills columns 7 and 8, and the next backspace steps
  // back so that X replaces b. The carriage return lets Y replace a, and the bell takes no column,
  // which leaves the cursor at 8.
  StreamWrite(screen_, "\bab\bX\rY\a");
  EXPECT_EQ(Row(6, 7, 9), "YX ");  // BS in the first column stays there
  EXPECT_EQ(screen_.bells, 1);
  EXPECT_EQ(screen_.cursor_x, 8);
}

TEST_F(ListingWindowTest, RowsForTheFailureReplay) {
  StreamWrite(screen_, "first  \r\n\r\nthird");
  // Trailing blanks are cut from each row, an empty row between texts is kept, and the empty rows
  // below the last text are left out.
  const std::vector<std::string> rows = ListingWindowRows(screen_);
  EXPECT_EQ(rows, (std::vector<std::string>{"first", "", "third"}));
}

// Long texts take the window's rows as a ring, and what scrolls out before the end is not
// drawn; every cell, the cursor and the bells must come out as they do one character at a
// time: random windows, cursors (some outside the window) and attributes, with texts thick
// with line controls and long runs that wrap, and texts of lines shorter than the window
// (a listing), where the last rows hold the last line feeds exactly.
TEST(StreamWriteTest, LongTextsLeaveTheScreenAsCharacterByCharacter) {
  // The fixed seed gives the same rounds on every run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 random(14);
  const char pieces[] = {'\r', '\n', '\b', '\a', ' ', 'x', '\0', '\xDB', '\t', '\x1B'};
  for (int round = 0; round < 800; ++round) {
    Screen fast = UserScreen();
    // The right and bottom edges are drawn from what is left of the screen, so the window always
    // fits and can be as small as one cell.
    const int left = 1 + static_cast<int>(random() % 40), top = 1 + static_cast<int>(random() % 12);
    SetTextWindow(fast, left, top, left + static_cast<int>(random() % (81 - left)),
                  top + static_cast<int>(random() % (26 - top)));
    fast.cursor_x = 1 + static_cast<int>(random() % kScreenColumns);
    fast.cursor_y = 1 + static_cast<int>(random() % kScreenRows);
    // Even rounds start inside the window, odd ones wherever the cursor fell. With the text kind
    // changing every two rounds, each group of four covers both starts with both kinds.
    if (round % 2 == 0) {
      fast.cursor_x = std::clamp(fast.cursor_x, fast.window.left, fast.window.right);
      fast.cursor_y = std::clamp(fast.cursor_y, fast.window.top, fast.window.bottom);
    }
    fast.text_attribute = static_cast<std::uint8_t>(random());
    // Copied only after window, cursor and attribute are set, so both writers start from the same
    // state.
    Screen plain = fast;
    std::string text;
    const std::size_t length = random() % 12000;
    const bool listing = round % 4 >= 2;
    const int width = fast.window.right - fast.window.left + 1;
    while (text.size() < length) {
      if (listing) {
        // At most one character less than the window's width, so a line starting in its first
        // column does not wrap.
        text.append(random() % width, static_cast<char>('a' + random() % 26));
        text += random() % 8 == 0 ? "\a\r\n" : random() % 8 == 0 ? "\n" : "\r\n";
      } else if (random() % 3 == 0) {
        text.append(random() % 90, static_cast<char>('a' + random() % 26));
      } else {
        // The array has no terminator, so sizeof counts exactly its ten entries, and the zero byte
        // among them is a real character of the text.
        text += pieces[random() % sizeof pieces];
      }
    }
    StreamWrite(fast, text);
    StreamWriteByCharacter(plain, text);
    ASSERT_EQ(fast.cells, plain.cells) << "round " << round;
    ASSERT_EQ(fast.cursor_x, plain.cursor_x) << "round " << round;
    ASSERT_EQ(fast.cursor_y, plain.cursor_y) << "round " << round;
    ASSERT_EQ(fast.bells, plain.bells) << "round " << round;
  }
}

TEST(ScreenSave, RestoresEveryCellOfTheRectangle) {
  Screen screen = UserScreen();
  const Screen before = screen;
  ScreenSave save = SaveScreenRect(screen, 3, 2, 12, 6);
  ASSERT_EQ(save.width, 10);
  ASSERT_EQ(save.height, 5);
  // Cells are stored row by row: index 24 is the third row and fifth column of the save, which is
  // column 7, row 4 of the screen.
  EXPECT_EQ(save.cells[2 * 10 + 4], before.cell(3 + 4, 2 + 2));
  screen.text_attribute = 0x70;
  // The whole screen is overwritten in 0x70, an attribute the pattern does not use, so a cell the
  // restore misses cannot pass as restored.
  for (int y = 1; y <= 25; ++y) WriteAt(screen, 1, y, std::string(80, '#'));
  RestoreScreenRect(screen, 3, 2, save);
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      const std::uint16_t want = InRect(x, y, 3, 2, 12, 6) ? before.cell(x, y)
                                                           : MakeCell('#', 0x70);
      ASSERT_EQ(screen.cell(x, y), want) << "column " << x << " row " << y;
    }
  }
  // Restored near the corner, what falls off the screen is dropped.
  RestoreScreenRect(screen, 78, 24, save);
  // Only three columns and two rows of the save fit here. Column 80, row 25 is the third column of
  // its second row, index 12.
  EXPECT_EQ(screen.cell(80, 25), save.cells[1 * 10 + 2]);
  FreeScreenSave(save);
  EXPECT_TRUE(save.cells.empty());
}

TEST(CodePage437, EveryByteHasAPrintableGlyph) {
  for (int b = 0; b < 256; ++b) {
    const char32_t c = Cp437ToUnicode(static_cast<unsigned char>(b));
    // The excluded ranges are the control characters, DEL included, so no byte of a message can
    // act as a terminal control; 0x1B, for one, comes out as an arrow.
    EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << "byte " << b;
  }
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {{'A', "A"},          {0x00, " "},          {0x1B, "\u2190"},
                        {0x7F, "\u2302"},    {0x81, "\u00fc"},     {0xC4, "\u2500"},
                        {0xDA, "\u250c"},    {0xE3, "\u03c0"},     {0xFF, "\u00a0"}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << int(c.byte);
  std::string out;
  AppendCp437AsUtf8(out, "a\xC4z");
  EXPECT_EQ(out, "a\u2500z");
  // Runs of printable ASCII go over 16 bytes at a time: the same as byte by byte.
  std::mt19937 random(1221);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths from 0 to 99, with about one byte in six taken from the whole range, put the ends of
    // the plain runs at varying places within the 16-byte steps.
    std::size_t length = random() % 100;
    for (std::size_t i = 0; i < length; ++i)
      text += random() % 6 != 0 ? static_cast<char>(0x20 + random() % 0x5F)
                                : static_cast<char>(random() % 256);
    std::string whole, by_byte;
    AppendCp437AsUtf8(whole, text);
    // The loop variable is unsigned so that bytes above 0x7F are not taken as negative numbers.
    for (unsigned char c : text) by_byte += Cp437ToUtf8(c);
    ASSERT_EQ(whole, by_byte) << "round " << round;
  }
}

}  // namespace
}  // namespace corvane
