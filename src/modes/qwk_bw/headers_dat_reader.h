// HEADERS.DAT read alongside MESSAGES.DAT: the sections come in the order of the headers
// they name, as boards write them, so the file is read forward in pieces and only the
// sections of one piece are held, however large the packet.
#pragma once

#include <cstdint>
#include <vector>
#include <optional>
#include <string>

#include "formats/qwk_extended.h"
#include "files/stream_file.h"

namespace corvane {

class HeadersDatReader {
 public:
  explicit HeadersDatReader(Runtime& rt) : file_(rt) {}
  // kDosOk, or the host's code (no HEADERS.DAT is kDosFileNotFound). Again: from the start.
  int Open(const std::string& path);
  bool is_open() const { return file_.is_open(); }

  // The section of the header at offset; sections for offsets before it that no header
  // asked for are passed over and counted. nullptr when there is none. It stays until the
  // next call.
  const HeadersSection* SectionAt(std::uint32_t offset);
  // Sections passed over: for no header's offset, out of order, or past the size a
  // section may have.
  std::int64_t unused_sections() const { return unused_; }

 private:
  // Parses the next piece into sections_; false at the end of the file.
  bool ReadPiece();

  StreamFile file_;
  std::string pending_;  // read, not yet parsed: it may end inside a section
  // The sections of the piece parsed last, parsed_count_ of them, in slots that keep their
  // room from piece to piece; next_ is the first not yet looked at.
  std::vector<HeadersSection> parsed_;
  std::size_t parsed_count_ = 0, next_ = 0;
  bool at_end_ = false;
  std::int64_t unused_ = 0;
};

}  // namespace corvane
