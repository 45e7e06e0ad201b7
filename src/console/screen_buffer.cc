#include "console/screen_buffer.h"

#include <algorithm>
#include <array>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/line_controls.h"
#include "run/program_end.h"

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
  save.cells.shrink_to_fit();
  save.width = 0;
  save.height = 0;
}

namespace {

void ScrollUp(Screen& screen) {
  const TextWindow& w = screen.window;
  const int width = w.right - w.left + 1;
  for (int y = w.top; y < w.bottom; ++y) {
    std::copy_n(&screen.cell(w.left, y + 1), width, &screen.cell(w.left, y));
  }
  std::fill_n(&screen.cell(w.left, w.bottom), width, MakeCell(' ', screen.text_attribute));
}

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

void StreamWriteByCharacter(Screen& screen, std::string_view text) {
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
        if (++screen.cursor_x > w.right) {
          screen.cursor_x = w.left;
          LineFeed(screen);
        }
    }
  }
  ++screen.generation;
}

namespace {

// The cells of n characters in one attribute: 16 at a time with SSE2.
void PutCells(std::uint16_t* cells, const char* text, std::size_t n, std::uint8_t attribute) {
  std::size_t k = 0;
#if defined(__SSE2__)
  // A cell holds its character in the low byte; x86 keeps that byte first in memory.
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  for (; k + 16 <= n; k += 16) {
    const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k),
                     _mm_unpacklo_epi8(characters, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k + 8),
                     _mm_unpackhi_epi8(characters, attributes));
  }
#endif
  for (; k < n; ++k) cells[k] = MakeCell(static_cast<std::uint8_t>(text[k]), attribute);
}

// The rows of the text window as a ring: a scroll moves the ring's first row instead of
// every cell, so a long text costs a blank row per line rather than a copy of the window.
class WindowRing {
 public:
  explicit WindowRing(Screen& screen)
      : screen_(screen),
        width_(screen.window.right - screen.window.left + 1),
        height_(screen.window.bottom - screen.window.top + 1) {
    for (int y = 0; y < height_; ++y)
      std::copy_n(&screen.cell(screen.window.left, screen.window.top + y), width_, Row(y));
  }
  ~WindowRing() {
    for (int y = 0; y < height_; ++y)
      std::copy_n(Row(y), width_, &screen_.cell(screen_.window.left, screen_.window.top + y));
  }

  // Row y of the window, counted from its top.
  std::uint16_t* Row(int y) { return &cells_[((first_ + y) % height_) * width_]; }
  void ScrollUp(std::uint16_t blank) {
    first_ = (first_ + 1) % height_;
    std::fill_n(Row(height_ - 1), width_, blank);
  }

 private:
  Screen& screen_;
  const int width_;
  const int height_;
  int first_ = 0;
  std::array<std::uint16_t, kScreenCells> cells_;
};

// Where the text's last rows begin: its height-th line feed from the end, or 0 when it has
// fewer. Whatever comes before has scrolled out of a window of that height by the end.
std::size_t StartOfLastRows(std::string_view text, int height) {
  int feeds = 0;
  for (std::size_t k = text.size(); k > 0; --k) {
    if (text[k - 1] == '\n' && ++feeds == height) return k - 1;
  }
  return 0;
}

}  // namespace

void StreamWrite(Screen& screen, std::string_view text) {
  const TextWindow& w = screen.window;
  // A short text, or a cursor outside the window, goes character by character: copying the
  // window into the ring and back would cost more than it saves.
  if (text.size() < static_cast<std::size_t>(kScreenCells) || screen.cursor_x < w.left ||
      screen.cursor_x > w.right || screen.cursor_y < w.top || screen.cursor_y > w.bottom) {
    StreamWriteByCharacter(screen, text);
    return;
  }
  WindowRing ring(screen);
  const std::uint16_t blank = MakeCell(' ', screen.text_attribute);
  const int width = w.right - w.left + 1;
  const int height = w.bottom - w.top + 1;
  int x = screen.cursor_x;
  int y = screen.cursor_y - w.top;
  const int bottom = height - 1;
  // The cursor only moves down, so every row written before the text's last line feeds is
  // scrolled out by them: there only the cursor, the scrolls and the bells are followed, and
  // the scrolls are made at the first of those line feeds (past a window of them every row
  // is blank).
  const std::size_t drawn_from = StartOfLastRows(text, height);
  std::size_t i = 0;
  std::size_t scrolls = 0;
  auto line_feeds = [&](std::size_t count) {
    const std::size_t down = std::min(count, static_cast<std::size_t>(bottom - y));
    y += static_cast<int>(down);
    scrolls += count - down;
    if (i <= drawn_from) return;
    for (std::size_t k = std::min(scrolls, static_cast<std::size_t>(height)); k > 0; --k)
      ring.ScrollUp(blank);
    scrolls = 0;
  };
  while (i < text.size()) {
    if (const std::size_t run = LineControlFreeRun(text.substr(i)); run > 0) {
      if (i < drawn_from) {  // a run ends before drawn_from, which is a line feed
        const std::size_t columns = static_cast<std::size_t>(x - w.left) + run;
        x = w.left + static_cast<int>(columns % static_cast<std::size_t>(width));
        line_feeds(columns / static_cast<std::size_t>(width));
        i += run;
        continue;
      }
      // Characters up to the next control go over row by row, wrapping at the right edge.
      for (std::size_t left = run; left > 0;) {
        const std::size_t n = std::min(left, static_cast<std::size_t>(w.right - x + 1));
        PutCells(ring.Row(y) + (x - w.left), text.data() + i, n, screen.text_attribute);
        i += n;
        left -= n;
        x += static_cast<int>(n);
        if (x > w.right) {
          x = w.left;
          line_feeds(1);
        }
      }
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '\r':
        x = w.left;
        break;
      case '\n':
        line_feeds(1);
        break;
      case '\b':
        if (x > w.left) --x;
        break;
      default:  // '\a'
        ++screen.bells;
    }
  }
  screen.cursor_x = x;
  screen.cursor_y = w.top + y;
  ++screen.generation;
}

void ConsoleInit(Screen& screen, bool colour) {
  screen.console.colour = colour;
  screen.console.saved_cursor_shape = ReadCursorShape(screen);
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
