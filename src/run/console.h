// The console streams as the conversions see them: a text stream into the listing window
// and one-key input. src/console provides the framed screen or plain output behind it.
#pragma once

#include <string_view>

namespace corvane {

inline constexpr std::string_view kLineEnd = "\r\n";

class Console {
 public:
  virtual ~Console() = default;
  // Writes bytes (code page 437) at the cursor; CR, LF, BS and BEL act as on a PC console.
  virtual void Write(std::string_view text) = 0;
  // Waits for one key and returns its character; -1 when no more input can come.
  virtual int ReadKey() = 0;
  // Direct write into screen cells (1-based column and row); the cursor does not move.
  virtual void WriteAt(int column, int row, std::string_view text) = 0;
  // Makes everything written so far visible (before a pause, say); output may be collected
  // until then.
  virtual void Flush() {}
  // Ends the program as the console ends it for a signal noted since the last look (Ctrl-C
  // 255, SIGTERM 143, SIGHUP 129). Long work that writes nothing calls it now and then.
  virtual void CheckSignals() {}
  // Ends the line begun (a listing line left open, a progress line that a CR returned to
  // the start of), so the next text starts on a line of its own; nothing when none is.
  virtual void StartLine() {}

  // A whole line: the conversions write their messages and warnings this way, their
  // listing with Write, so a console may tell the two apart.
  virtual void WriteLine(std::string_view text) {
    Write(text);
    Write(kLineEnd);
  }
};

}  // namespace corvane
