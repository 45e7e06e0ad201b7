// Reading a .UPL: its header states its own length and the record length (0 meaning the
// usual 256 and 320), and records follow one after another to the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "run/runtime.h"
#include "files/stream_file.h"

namespace corvane {

class UplFile {
 public:
  // kCutShort: the records end in part of one (the file was cut); the whole ones can
  // still be read.
  enum class Opened { kOk, kUnreadable, kInvalidHeader, kCutShort };

  explicit UplFile(Runtime& rt) : file_(rt) {}
  // path is one the caller named: opened as a caller's input (no FIFO, no device).
  Opened Open(std::string_view path);
  // The next record (the 220 bytes every layout has; the rest zero); false after the last.
  bool Next(UplRecord& record);
  void Close() { file_.Close(); }

 private:
  StreamFile file_;
  std::vector<std::uint8_t> rest_;  // the bytes of a record beyond the 320 used
  std::int64_t remaining_ = 0;
};

// A .UPL reply-to number as the QWK reference: left blank when it is 0 or longer than the
// field's 8 digits.
void PutUplReference(QwkHeader& header, std::uint32_t reply_to);

// The reply-to numbers of the active records of the .UPL at path by text file name (upper
// case; the first record of a name wins), for the replies a .UPI lists. Empty when the
// .UPL is missing, unreadable or has an invalid header; a cut one gives its whole records.
std::unordered_map<std::string, std::uint32_t> UplReplyToByName(Runtime& rt,
                                                                std::string_view path);

}  // namespace corvane
