/*
 * Records the console state at start-up and changes the cursor's shape and visibility.
 */
#include "console/screen_console_init.h"

namespace corvane {

void ConsoleInit(Screen& screen, bool colour) {
  screen.console.colour = colour;
  screen.console.saved_cursor_shape = ReadCursorShape(screen);
  screen.text_attribute =
      CellAttribute(screen.cell(screen.cursor_x, screen.cursor_y)) & ~kBlinkBit;
}

void HideCursor(Screen& screen) {
  screen.cursor_hidden = true;
  // No cell changes here, but a display that compares generations would otherwise skip the redraw.
  ++screen.generation;
}

std::uint16_t ReadCursorShape(const Screen& screen) { return screen.cursor_shape; }

void SetCursorShape(Screen& screen, std::uint16_t shape) {
  screen.cursor_shape = shape & 0xFF;  // both scan lines are four bits
  screen.cursor_hidden = false;
  ++screen.generation;
}

}  // namespace corvane
