/*
 * Decodes the bytes of QWK files into plain structures that a test can compare. The three
 * functions share no state, and each takes a whole file held in memory. A cut-off message or index
 * record is left out rather than reported, so a test notices it by the count it gets back.
 */
#include "testing/qwk_packet_reader.h"

#include <algorithm>

namespace corvane::testing {

std::vector<QwkMessageRead> ReadQwkMessages(std::string_view file) {
  std::vector<QwkMessageRead> messages;
  std::size_t offset = kQwkBlockSize;
  while (offset + kQwkBlockSize <= file.size()) {
    QwkMessageRead message;
    message.block = static_cast<std::uint32_t>(offset / kQwkBlockSize + 1);
    std::copy_n(file.begin() + offset, kQwkBlockSize, message.header.bytes.begin());
    std::int32_t blocks = message.header.Blocks();
    if (blocks < 1) break;
    // The blocks field counts the header too: 3 means two blocks of text.
    std::size_t text_size = static_cast<std::size_t>(blocks - 1) * kQwkBlockSize;
    // A message whose text is cut off is dropped whole, header included.
    if (offset + kQwkBlockSize + text_size > file.size()) break;
    message.text = std::string(file.substr(offset + kQwkBlockSize, text_size));
    std::size_t start = 0;
    for (std::size_t end; (end = message.text.find('\xE3', start)) != std::string::npos;
         start = end + 1)
      message.lines.push_back(message.text.substr(start, end - start));
    messages.push_back(std::move(message));
    offset += kQwkBlockSize + text_size;
  }
  return messages;
}

std::vector<NdxEntry> ReadNdx(std::string_view file) {
  std::vector<NdxEntry> entries;
  for (std::size_t at = 0; at + 5 <= file.size(); at += 5) {
    auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(file[at + i]); };
    NdxEntry entry;
    int exponent = b(3);
    if (exponent != 0) {
      // The top mantissa bit is implied and its place holds the sign, hence the mask and the
      // 0x800000. Block 2 has exponent 130 and zero mantissa bytes: 0x800000 >> 22 = 2.
      std::uint64_t mantissa = b(0) | b(1) << 8 | (b(2) & 0x7F) << 16 | 0x800000;
      entry.block = static_cast<std::uint32_t>(exponent >= 152 ? mantissa << (exponent - 152)
                                                               : mantissa >> (152 - exponent));
    }
    entry.conference = b(4);
    entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> SplitCrLfLines(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = file.find("\r\n", start)) != std::string_view::npos; start = end + 2)
    lines.emplace_back(file.substr(start, end - start));
  // Keeps a last line that has no CR LF; a file ending in CR LF yields no extra empty line.
  if (start < file.size()) lines.emplace_back(file.substr(start));
  return lines;
}

}  // namespace corvane::testing
