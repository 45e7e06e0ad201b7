// The PC text screen kept in memory: 80 x 25 cells of character (code page 437) and
// attribute, and the state of the console streams that write into it (text window, cursor,
// current text attribute). Every drawing operation works on this, so each cell can be
// checked; the terminal display only mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

inline constexpr std::uint8_t kNormalAttribute = 0x07;  // light grey on black
inline constexpr std::uint8_t kWindowAttribute = 0x30;  // black on cyan
inline constexpr std::uint8_t kShadowAttribute = 0x08;  // dark grey on black
inline constexpr std::uint8_t kBlinkBit = 0x80;

// A cell: character in the low byte, attribute in the high byte.
constexpr std::uint16_t MakeCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(character | (attribute << 8));
}
constexpr std::uint8_t CellCharacter(std::uint16_t cell) { return cell & 0xFF; }
constexpr std::uint8_t CellAttribute(std::uint16_t cell) { return cell >> 8; }

// 1-based, inclusive.
struct TextWindow {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;
};

// The saved copy of a screen rectangle; cell (i, j) of the rectangle at j * width + i.
struct ScreenSave {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint16_t> cells;
};

// Fixed after ConsoleInit.
struct ConsoleState {
  bool colour = true;  // false: a monochrome display (NO_COLOR)
  std::uint16_t saved_cursor_shape = 0;
};

struct Screen {
  Screen() { cells.fill(MakeCell(' ', kNormalAttribute)); }

  // Row-major, cell (x, y) at (y - 1) * 80 + (x - 1).
  std::array<std::uint16_t, kScreenCells> cells;
  ConsoleState console;

  // Console streams.
  TextWindow window;
  int cursor_x = 1;  // absolute screen column and row
  int cursor_y = 1;
  std::uint8_t text_attribute = kNormalAttribute;
  // End scan line * 16 + start scan line; hidden while the hide bit is set.
  std::uint16_t cursor_shape = 0x76;  // scan lines 6 to 7, the usual underline
  bool cursor_hidden = false;
  int bells = 0;  // BEL characters written and not yet sounded by the display

  // Bumped on every change, so the display redraws only when something changed.
  std::uint64_t generation = 0;

  // The user's screen while the main screen is up.
  std::optional<ScreenSave> main_screen_save;

  std::uint16_t& cell(int x, int y) { return cells[(y - 1) * kScreenColumns + (x - 1)]; }
  std::uint16_t cell(int x, int y) const { return cells[(y - 1) * kScreenColumns + (x - 1)]; }
  static bool OnScreen(int x, int y) {
    return x >= 1 && x <= kScreenColumns && y >= 1 && y <= kScreenRows;
  }
};

}  // namespace corvane
