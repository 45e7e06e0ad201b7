/*
 * Turns a stream of characters into cells of the in-memory screen, confined to the text window.
 * Setting or clearing the window homes the cursor, and writing goes on from wherever the cursor
 * was left. A line feed and a wrap past the right edge share one step, which moves down a row or
 * scrolls the window.
 */
#include "console/screen_stream.h"

#include <algorithm>

namespace corvane {
namespace {

void ScrollUp(Screen& screen) {
  const TextWindow& w = screen.window;
  const int width = w.right - w.left + 1;
  // Top to bottom, so each row is read before it is overwritten; a one-row window skips the copy
  // and is only blanked.
  for (int y = w.top; y < w.bottom; ++y) {
    std::copy_n(&screen.cell(w.left, y + 1), width, &screen.cell(w.left, y));
  }
  std::fill_n(&screen.cell(w.left, w.bottom), width, MakeCell(' ', screen.text_attribute));
}

// The column stays as it is, so only CR or a wrap returns to the left edge.
void LineFeed(Screen& screen) {
  if (screen.cursor_y < screen.window.bottom) {
    ++screen.cursor_y;
  } else {
    ScrollUp(screen);
  }
}

}  // namespace

void SetTextWindow(Screen& screen, int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kScreenColumns);
  // Clamped against the corrected left, so the window keeps at least one cell: left 90, right 10
  // becomes 80 to 80.
  right = std::clamp(right, left, kScreenColumns);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  screen.window = {left, top, right, bottom};
  screen.cursor_x = left;
  screen.cursor_y = top;
}

void ClearTextWindow(Screen& screen) {
  const TextWindow& w = screen.window;
  for (int y = w.top; y <= w.bottom; ++y) {
    std::fill_n(&screen.cell(w.left, y), w.right - w.left + 1,
                MakeCell(' ', screen.text_attribute));
  }
  screen.cursor_x = w.left;
  screen.cursor_y = w.top;
  ++screen.generation;
}

void StreamWrite(Screen& screen, std::string_view text) {
  const TextWindow& w = screen.window;
  for (char c : text) {
    switch (c) {
      case '\r':
        screen.cursor_x = w.left;
        break;
      case '\n':
        LineFeed(screen);
        break;
      case '\b':
        if (screen.cursor_x > w.left) --screen.cursor_x;
        break;
      case '\a':
        ++screen.bells;
        break;
      default:
        screen.cell(screen.cursor_x, screen.cursor_y) =
            MakeCell(static_cast<std::uint8_t>(c), screen.text_attribute);
        // Wraps at once, not at the next character: filling the window's bottom right cell already
        // scrolls it.
        if (++screen.cursor_x > w.right) {
          screen.cursor_x = w.left;
          LineFeed(screen);
        }
    }
  }
  ++screen.generation;
}

}  // namespace corvane
