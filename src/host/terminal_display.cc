/*
 * Draws the PC text screen on a real terminal through curses. OpenTerminalDisplay checks that the
 * terminal is suitable without changing it; Start then switches it over, and Stop undoes that.
 * Draw compares the new cells with a copy of the last ones and passes the differing cells to
 * PutCell, which asks Style for colours and writes either the Unicode glyph or a substitute,
 * depending on the locale.
 */
#include "host/terminal_display.h"

// Has to precede curses.h, which declares wide-character calls such as wget_wch and setcchar only
// when this is set.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/signals.h"

namespace corvane {
namespace {

// PC colour numbers (blue is 1, red is 4) to curses colour numbers (red is 1, blue is 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A NO_COLOR that is set but empty does not count as a request.
bool NoColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// Outside a UTF-8 locale: ASCII as it is, the line-drawing glyphs through the terminal's
// alternate character set, anything else as '?'.
chtype NarrowGlyph(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return glyph;
  // Single, double and mixed lines share one glyph: 0x2554 and 0x250C both become the upper left
  // corner. The ACS_ values come from a table that curses fills when the terminal is set up, so
  // this may run only after newterm.
  switch (glyph) {
    case 0x2500: case 0x2550:
      return ACS_HLINE;
    case 0x2502: case 0x2551:
      return ACS_VLINE;
    case 0x250C: case 0x2552: case 0x2553: case 0x2554:
      return ACS_ULCORNER;
    case 0x2510: case 0x2555: case 0x2556: case 0x2557:
      return ACS_URCORNER;
    case 0x2514: case 0x2558: case 0x2559: case 0x255A:
      return ACS_LLCORNER;
    case 0x2518: case 0x255B: case 0x255C: case 0x255D:
      return ACS_LRCORNER;
    case 0x251C: case 0x255E: case 0x255F: case 0x2560:
      return ACS_LTEE;
    case 0x2524: case 0x2561: case 0x2562: case 0x2563:
      return ACS_RTEE;
    case 0x252C: case 0x2564: case 0x2565: case 0x2566:
      return ACS_TTEE;
    case 0x2534: case 0x2567: case 0x2568: case 0x2569:
      return ACS_BTEE;
    case 0x253C: case 0x256A: case 0x256B: case 0x256C:
      return ACS_PLUS;
    case 0x2591: case 0x2592: case 0x2593:
      return ACS_CKBOARD;
    case 0x2588:
      return ACS_BLOCK;
    case 0x00A0:
      return ' ';
    default:
      return '?';
  }
}

// A non-null screen_ marks the started state. Outside it, drawing, bell and input calls do nothing
// and ReadKey returns -1.
class CursesDisplay final : public TerminalDisplay {
 public:
  explicit CursesDisplay(bool reads_keys) : reads_keys_(reads_keys) {}
  ~CursesDisplay() override { Stop(); }

  bool Start(bool colour) override {
    if (screen_ != nullptr) return true;
    // Text already buffered must go out before curses takes over the same stream.
    std::fflush(stdout);
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    // Copied because the next setlocale call may overwrite the returned string.
    previous_locale_ = locale != nullptr ? locale : "C";
    // Must come before newterm, as curses relies on the locale for its character handling.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      std::setlocale(LC_CTYPE, previous_locale_.c_str());
      return false;
    }
    set_term(screen_);
    cbreak();  // one key at a time; Ctrl-C stays a signal, so it also works mid-run
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);
    // A key typed during a long run must not hold back the drawing.
    typeahead(-1);
    leaveok(stdscr, TRUE);
    // Gives ERR when the terminal cannot change its cursor; RestoredCursor then falls back to 1,
    // the normal cursor.
    previous_cursor_ = curs_set(0);
    cursor_visible_ = false;
    colour_ = colour && has_colors() && !NoColourAsked() && start_color() == OK;
    // The highest pair number Style makes here is 1 + 7 * 16 + 15 = 128, so more than 128 pairs
    // are needed.
    sixteen_colours_ = colour_ && COLORS >= 16 && COLOR_PAIRS > 128;
    pair_ready_.assign(colour_ ? COLOR_PAIRS : 0, false);
    // An empty copy differs in size from any full screen, so the first Draw after a start sends
    // every cell.
    shown_.clear();
    return true;
  }

  void Draw(std::span<const DisplayCell> cells, bool cursor_visible, int cursor_column,
            int cursor_row) override {
    if (screen_ == nullptr || cells.size() < kDisplayColumns * kDisplayRows) return;
    const bool all = shown_.size() != cells.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (!all && shown_[i] == cells[i]) continue;
      PutCell(static_cast<int>(i / kDisplayColumns), static_cast<int>(i % kDisplayColumns),
              cells[i]);
    }
    shown_.assign(cells.begin(), cells.end());
    if (cursor_visible != cursor_visible_) {
      curs_set(cursor_visible ? RestoredCursor() : 0);
      // With leaveok on, curses may leave the cursor wherever drawing ended, so it must be off
      // while the cursor shows.
      leaveok(stdscr, cursor_visible ? FALSE : TRUE);
      cursor_visible_ = cursor_visible;
    }
    // Comes after the cells, because writing them moves the same window position, and before
    // refresh, which puts the cursor there.
    if (cursor_visible) move(cursor_row - 1, cursor_column - 1);
    refresh();
  }

  void Bell() override {
    if (screen_ != nullptr) beep();
  }

  int ReadKey() override {
    if (screen_ == nullptr) return -1;
    for (;;) {
      wint_t key = 0;
      // Cleared so that an EINTR left from an earlier call is not mistaken for an interrupted read
      // below.
      errno = 0;
      int result = wget_wch(stdscr, &key);
      if (result == KEY_CODE_YES) {
        if (key == KEY_RESIZE) {
          // Makes the next refresh repaint the whole terminal, whose contents cannot be relied on
          // after a resize.
          clearok(curscr, TRUE);
          refresh();
          continue;
        }
        return 0;  // a function or cursor key: no character
      }
      if (result == OK) return key < 0x80 ? static_cast<int>(key) : 0;
      // Tested before EINTR, since a noted signal interrupts the read too; an interruption with no
      // signal noted just resumes the wait.
      if (SignalPending()) return -1;
      if (errno == EINTR) continue;
      return -1;  // end of input
    }
  }

  void DiscardInput() override {
    if (screen_ != nullptr) flushinp();
  }

  void Stop() override {
    if (screen_ == nullptr) return;
    curs_set(RestoredCursor());
    endwin();
    delscreen(screen_);
    // Makes a second Stop, such as the destructor's, do nothing, and lets Start run again.
    screen_ = nullptr;
    std::fflush(stdout);
    std::setlocale(LC_CTYPE, previous_locale_.c_str());
  }

  bool ReadsKeys() const override { return reads_keys_; }

 private:
  int RestoredCursor() const { return previous_cursor_ == ERR ? 1 : previous_cursor_; }

  // The attributes and colour pair of a PC attribute byte.
  void Style(std::uint8_t attribute, attr_t* attrs, short* pair) {
    *attrs = A_NORMAL;
    *pair = 0;
    // Light grey on black is the user's own colours: the terminal's default pair.
    if (!colour_ || attribute == 0x07) return;
    // For 0x1E, fg is 14 and bg is 1. With sixteen colours that is pair 31 and curses colour 3 + 8
    // = 11; with eight it is pair 14, yellow on blue, with bold for the bright bit.
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    int number;
    short fg_colour = kCursesColour[fg & 7];
    if (sixteen_colours_) {
      // The 1 keeps clear of pair 0, which curses reserves for the default colours.
      number = 1 + bg * 16 + fg;
      if (fg & 8) fg_colour = static_cast<short>(fg_colour + 8);
    } else {
      number = bg * 8 + (fg & 7);
      if (fg & 8) *attrs = A_BOLD;
    }
    // With eight colours, 0x08 comes to number 0 and so keeps the default pair, with bold set.
    if (number <= 0 || number >= static_cast<int>(pair_ready_.size())) return;
    // Pairs are defined on first use and then kept until the next Start resets the table.
    if (!pair_ready_[number]) {
      init_pair(static_cast<short>(number), fg_colour, kCursesColour[bg]);
      pair_ready_[number] = true;
    }
    *pair = static_cast<short>(number);
  }

  void PutCell(int row, int column, const DisplayCell& cell) {
    attr_t attrs;
    short pair;
    Style(cell.attribute, &attrs, &pair);
    if (utf8_) {
      wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
      cchar_t wide;
      setcchar(&wide, text, attrs, pair, nullptr);
      mvwadd_wch(stdscr, row, column, &wide);
    } else {
      mvwaddch(stdscr, row, column, NarrowGlyph(cell.glyph) | attrs | COLOR_PAIR(pair));
    }
  }

  const bool reads_keys_;
  SCREEN* screen_ = nullptr;
  std::string previous_locale_;
  bool utf8_ = false;
  bool colour_ = false;
  bool sixteen_colours_ = false;
  int previous_cursor_ = 1;
  bool cursor_visible_ = false;
  std::vector<bool> pair_ready_;
  // The cells as last passed to Draw, against which the next call is compared.
  std::vector<DisplayCell> shown_;
};

}  // namespace

std::unique_ptr<TerminalDisplay> OpenTerminalDisplay() {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0) return nullptr;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return nullptr;
  if (size.ws_col < kDisplayColumns || size.ws_row < kDisplayRows) return nullptr;
  // Standard input may be redirected while output is a terminal; the display still opens and
  // ReadsKeys reports false.
  return std::make_unique<CursesDisplay>(isatty(STDIN_FILENO) != 0);
}

}  // namespace corvane
