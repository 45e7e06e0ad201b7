// Direct writes into screen cells, bypassing the console streams: the cursor never moves.
// Cells off the 80 x 25 screen are left alone.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/screen_state.h"

namespace corvane {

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

}  // namespace corvane
