/*
 * Paints the framed main screen into the in-memory cells and takes it down again. The optional
 * save held in the Screen doubles as the flag that the frame is up: drawing fills it, restoring
 * empties it, and a repeated call of either returns early.
 */
#include "console/main_screen.h"

#include "console/screen_buffer.h"

namespace corvane {
namespace {

constexpr char kRule = '\xC4';
constexpr char kRightTee = '\xB4';
constexpr char kLeftTee = '\xC3';
constexpr int kTitleWidth = 78;  // columns 2 to 79

}  // namespace

std::string TitleLine() {
  // The two tees take the 2. With the 26-character title text 50 rules are left, 25 a side; an odd
  // count would put the extra one on the right.
  const int rules = kTitleWidth - static_cast<int>(kTitleText.size()) - 2;
  std::string line(rules / 2, kRule);
  line += kRightTee;
  line += kTitleText;
  line += kLeftTee;
  line.append(rules - rules / 2, kRule);
  return line;
}

void DrawMainScreen(Screen& screen) {
  if (screen.main_screen_save) return;
  screen.main_screen_save = SaveScreenRect(screen, 1, 1, kScreenColumns, kScreenRows);
  WriteAt(screen, 2, 1, TitleLine());
  // Shaded first, so that the window then covers all but the shadow's edge: columns 76 and 77 and
  // row 23. Only attributes change there, so the user's characters show through.
  ShadeRect(screen, kMainWindow.left + 1, kMainWindow.top + 1, kMainWindow.right + 2,
            kMainWindow.bottom + 1, kShadowAttribute);
  SetTextWindow(screen, kMainWindow.left, kMainWindow.top, kMainWindow.right,
                kMainWindow.bottom);
  screen.text_attribute = kWindowAttribute;
  ClearTextWindow(screen);
  DrawBox(screen, kMainWindow.left, kMainWindow.top, kMainWindow.right, kMainWindow.bottom, 1);
  // Bound last, so that later text scrolls inside the frame and not over it.
  SetTextWindow(screen, kListingWindow.left, kListingWindow.top, kListingWindow.right,
                kListingWindow.bottom);
  HideCursor(screen);
}

void RestoreMainScreen(Screen& screen) {
  if (!screen.main_screen_save) return;
  RestoreScreenRect(screen, 1, 1, *screen.main_screen_save);
  FreeScreenSave(*screen.main_screen_save);
  screen.main_screen_save.reset();
  SetTextWindow(screen, 1, 1, kScreenColumns, kScreenRows);
  SetCursorShape(screen, screen.console.saved_cursor_shape);
}

std::vector<std::string> ListingWindowRows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int y = kListingWindow.top; y <= kListingWindow.bottom; ++y) {
    std::string row;
    for (int x = kListingWindow.left; x <= kListingWindow.right; ++x) {
      row += static_cast<char>(CellCharacter(screen.cell(x, y)));
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(std::move(row));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace corvane
