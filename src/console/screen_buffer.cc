#include "console/screen_buffer.h"

#include <algorithm>

namespace corvane {

void PutChar(Screen& screen, int column, int row, std::uint8_t character) {
  if (!Screen::OnScreen(column, row)) return;
  screen.cell(column, row) = MakeCell(character, screen.text_attribute);
  ++screen.generation;
}

void SetCellAttr(Screen& screen, int column, int row, std::uint8_t attribute) {
  if (!Screen::OnScreen(column, row)) return;
  std::uint16_t& cell = screen.cell(column, row);
  cell = MakeCell(CellCharacter(cell), attribute);
  ++screen.generation;
}

void WriteAt(Screen& screen, int column, int row, std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(text.size(), kScreenColumns));
  for (char c : text) PutChar(screen, column++, row, static_cast<std::uint8_t>(c));
}

void DrawBox(Screen& screen, int x1, int y1, int x2, int y2, int style) {
  const BoxStyle& s = kBoxStyles.at(style);
  if (x1 == x2) {
    for (int y = y1; y <= y2; ++y) PutChar(screen, x1, y, s[3]);
  } else if (y1 == y2) {
    for (int x = x1; x <= x2; ++x) PutChar(screen, x, y1, s[1]);
  } else if (x1 < x2 && y1 < y2) {
    PutChar(screen, x1, y1, s[0]);
    PutChar(screen, x2, y1, s[2]);
    PutChar(screen, x2, y2, s[4]);
    PutChar(screen, x1, y2, s[5]);
    for (int y = y1 + 1; y < y2; ++y) {
      PutChar(screen, x1, y, s[3]);
      PutChar(screen, x2, y, s[3]);
    }
    for (int x = x1 + 1; x < x2; ++x) {
      PutChar(screen, x, y1, s[1]);
      PutChar(screen, x, y2, s[1]);
    }
  }
}

void ShadeRect(Screen& screen, int x1, int y1, int x2, int y2, std::uint8_t attribute) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) SetCellAttr(screen, x, y, attribute);
  }
}

}  // namespace corvane
