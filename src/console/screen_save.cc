/*
 * Copies a rectangle of screen cells out and back, row by row, so that what gets painted over can
 * be put back. Both corners are included: columns 1 to 80 give a width of 80.
 */
#include "console/screen_save.h"

#include <new>

#include "support/program_end.h"

namespace corvane {

ScreenSave SaveScreenRect(const Screen& screen, int x1, int y1, int x2, int y2) {
  ScreenSave save;
  save.width = static_cast<std::uint16_t>(x2 - x1 + 1);
  save.height = static_cast<std::uint16_t>(y2 - y1 + 1);
  try {
    save.cells.resize(static_cast<std::size_t>(save.width) * save.height);
  } catch (const std::bad_alloc&) {
    RuntimeFailure(kRuntimeHeapExhausted);
  }
  for (int j = 0; j < save.height; ++j) {
    for (int i = 0; i < save.width; ++i) {
      // Cells off the screen keep the zero from resize, so the others stay at their own index.
      if (Screen::OnScreen(x1 + i, y1 + j)) {
        save.cells[j * save.width + i] = screen.cell(x1 + i, y1 + j);
      }
    }
  }
  return save;
}

void RestoreScreenRect(Screen& screen, int column, int row, const ScreenSave& save) {
  for (int j = 0; j < save.height; ++j) {
    for (int i = 0; i < save.width; ++i) {
      if (Screen::OnScreen(column + i, row + j)) {
        screen.cell(column + i, row + j) = save.cells[j * save.width + i];
      }
    }
  }
  ++screen.generation;
}

void FreeScreenSave(ScreenSave& save) {
  save.cells.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  save.cells.shrink_to_fit();
  save.width = 0;
  save.height = 0;
}

}  // namespace corvane
