/*
 * Gathers console bytes in line_ and writes them as UTF-8 when a line ends or Flush asks for it. A
 * CR only sets pending_cr_, and what follows decides its meaning: a newline completes one line
 * end, other text first ends the old line. line_started_ records that Flush already wrote part of
 * the line, so an empty line_ may still need its newline.
 */
#include "shell/plain_lines.h"

#include "shell/code_page_437.h"

namespace corvane {

void PlainLines::EndLine() {
  std::string out;
  out.reserve(line_.size() + 1);
  AppendCp437AsUtf8(out, line_);
  out.push_back('\n');
  host_.WriteStandardOutput(out);
  line_.clear();
  line_started_ = false;
  pending_cr_ = false;
}

void PlainLines::Write(std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\r':
        pending_cr_ = true;
        break;
      case '\n':
        EndLine();
        break;
      case '\a':
        break;
      case '\b':
        if (!pending_cr_ && !line_.empty()) line_.pop_back();
        break;
      default:
        // "10%", CR, "20%", CR LF comes out as two lines, with no empty one after them.
        if (pending_cr_) {
          pending_cr_ = false;
          if (!line_.empty() || line_started_) EndLine();
        }
        line_.push_back(c);
    }
  }
}

void PlainLines::WritePlaced(std::string_view text) {
  Finish();
  line_.assign(text);
  EndLine();
}

void PlainLines::Flush() {
  if (line_.empty()) return;
  std::string out;
  AppendCp437AsUtf8(out, line_);
  host_.WriteStandardOutput(out);
  line_.clear();
  line_started_ = true;
}

void PlainLines::Finish() {
  pending_cr_ = false;
  if (!line_.empty() || line_started_) EndLine();
}

}  // namespace corvane
