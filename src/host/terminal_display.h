// The terminal that mirrors the in-memory 80 x 25 screen: the program's screen lives on
// the terminal's alternate screen, so leaving it gives the user's screen back untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace corvane {

// A cell as shown: the glyph's Unicode code point and the PC attribute byte (foreground in
// bits 0-3, background in bits 4-6, blink in bit 7).
struct DisplayCell {
  char32_t glyph = U' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const DisplayCell&, const DisplayCell&) = default;
};

inline constexpr int kDisplayColumns = 80;
inline constexpr int kDisplayRows = 25;

class TerminalDisplay {
 public:
  virtual ~TerminalDisplay() = default;

  // Enters the alternate screen with keys read one at a time and no echo. colour: draw
  // the 16 PC colours (ignored when the terminal has none or NO_COLOR is set). False when
  // the terminal cannot be driven; nothing has changed then.
  virtual bool Start(bool colour) = 0;
  // Shows 80 x 25 cells, row-major; the cursor at the 1-based column and row. Only cells
  // that changed since the last call are sent.
  virtual void Draw(std::span<const DisplayCell> cells, bool cursor_visible, int cursor_column,
                    int cursor_row) = 0;
  virtual void Bell() = 0;
  // One key from the terminal: its character, 0 for a key without one, -1 when input ended
  // or a signal arrived while waiting.
  virtual int ReadKey() = 0;
  // Forgets keys typed ahead.
  virtual void DiscardInput() = 0;
  // The user's screen back, cursor visible, terminal modes as before Start. Safe to call
  // more than once; the destructor calls it.
  virtual void Stop() = 0;
  // Whether standard input is the terminal (otherwise keys come from the host's input).
  virtual bool ReadsKeys() const = 0;
};

// A display when standard output is a terminal of at least 80 x 25 and TERM names a usable
// terminal (set, not "dumb"); nullptr otherwise.
std::unique_ptr<TerminalDisplay> OpenTerminalDisplay();

}  // namespace corvane
