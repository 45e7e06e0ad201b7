#include "console/screen_console_init.h"

namespace corvane {

bool DetectDesqview() { return false; }

std::uint16_t DesqviewVideoSegment(int video_mode) {
  return video_mode == kMonoTextMode ? kMonoVideoSegment : kColourVideoSegment;
}

void ConsoleInit(Screen& screen, int video_mode) {
  ConsoleState& state = screen.console;
  state.desqview_present = DetectDesqview();
  state.saved_cursor_shape = ReadCursorShape(screen);
  state.video_segment =
      video_mode == kMonoTextMode ? kMonoVideoSegment : kColourVideoSegment;
  if (state.desqview_present) state.video_segment = DesqviewVideoSegment(video_mode);
  state.bios_output = state.desqview_present;
  screen.text_attribute =
      CellAttribute(screen.cell(screen.cursor_x, screen.cursor_y)) & ~kBlinkBit;
}

void HideCursor(Screen& screen) {
  screen.cursor_hidden = true;
  ++screen.generation;
}

std::uint16_t ReadCursorShape(const Screen& screen) { return screen.cursor_shape; }

void SetCursorShape(Screen& screen, std::uint16_t shape) {
  screen.cursor_shape = shape & 0xFF;  // both scan lines are four bits
  screen.cursor_hidden = false;
  ++screen.generation;
}

}  // namespace corvane
