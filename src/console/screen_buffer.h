// The in-memory screen and everything that writes into it: direct writes into cells (the
// cursor never moves), saved copies of rectangles for putting the user's screen back, the
// console streams (text at the cursor inside the text window, as the PC console's teletype
// output does) and the cursor shape. Cells off the 80 x 25 screen are left alone.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen_state.h"

namespace corvane {

// Direct writes.

// Top-left, horizontal, top-right, vertical, bottom-right, bottom-left.
using BoxStyle = std::array<std::uint8_t, 6>;
inline constexpr std::array<BoxStyle, 5> kBoxStyles = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blanks
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC0},  // single lines
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xC8},  // double lines
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xD4},  // double horizontal, single vertical
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xD3},  // single horizontal, double vertical
}};

// The character in the current text attribute.
void PutChar(Screen& screen, int column, int row, std::uint8_t character);
// Only the attribute byte changes.
void SetCellAttr(Screen& screen, int column, int row, std::uint8_t attribute);
// The first 80 characters of text into consecutive cells of the row.
void WriteAt(Screen& screen, int column, int row, std::string_view text);
// A vertical line (x1 = x2), a horizontal line (y1 = y2) or a frame; nothing for inverted
// corners.
void DrawBox(Screen& screen, int x1, int y1, int x2, int y2, int style);
void ShadeRect(Screen& screen, int x1, int y1, int x2, int y2, std::uint8_t attribute);

// Saved rectangles.

// x1 <= x2, y1 <= y2. An exhausted heap is run-time failure 203.
ScreenSave SaveScreenRect(const Screen& screen, int x1, int y1, int x2, int y2);
// The saved cells back with their top-left at (column, row); cells off the screen are lost.
void RestoreScreenRect(Screen& screen, int column, int row, const ScreenSave& save);
void FreeScreenSave(ScreenSave& save);

// Console streams.

// The cursor goes to the window's top-left cell.
void SetTextWindow(Screen& screen, int left, int top, int right, int bottom);
// Blanks in the current text attribute; the cursor goes to the top-left cell.
void ClearTextWindow(Screen& screen);
// Characters advance the cursor and wrap after the window's last column; CR goes to the
// first column, LF one row down, BS one column left (not past the first), BEL counts a
// bell. Below the last row the window scrolls up one row and the new row is blank.
void StreamWrite(Screen& screen, std::string_view text);
// The same one character at a time, as the text would come to a PC's console; for the tests
// that hold StreamWrite to it.
void StreamWriteByCharacter(Screen& screen, std::string_view text);

// At start-up: fills screen.console; the text attribute becomes the one under the cursor
// without its blink bit.
void ConsoleInit(Screen& screen, bool colour);

void HideCursor(Screen& screen);
std::uint16_t ReadCursorShape(const Screen& screen);
// Start scan line = shape mod 16, end scan line = shape div 16; the cursor shows again.
void SetCursorShape(Screen& screen, std::uint16_t shape);

}  // namespace corvane
