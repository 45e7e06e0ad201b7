// Reads back the QWK files a conversion wrote, for tests: MESSAGES.DAT message by
// message, and index files as block numbers and conference bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/qwk_message.h"

namespace corvane::testing {

struct QwkMessageRead {
  std::uint32_t block = 0;  // block number of the header, the packet block being 1
  QwkHeader header;
  std::string text;                // the text blocks as stored
  std::vector<std::string> lines;  // split at 0xE3; the padding after the last is dropped
  std::string Field(std::size_t offset, std::size_t width) const {
    return header.Text(offset, width);
  }
};

// The messages after the packet block; stops at a blocks field below 1 or past the end.
std::vector<QwkMessageRead> ReadQwkMessages(std::string_view file);

struct NdxEntry {
  std::uint32_t block = 0;
  std::uint8_t conference = 0;
  bool operator==(const NdxEntry&) const = default;
};
// Decodes the MBF block numbers; a trailing partial record is ignored.
std::vector<NdxEntry> ReadNdx(std::string_view file);

// The lines of a file split at CR LF (the last line end included).
std::vector<std::string> SplitCrLfLines(std::string_view file);

}  // namespace corvane::testing
