#include "formats/qwk_message.h"

#include <algorithm>

#include "support/text.h"

namespace corvane {

QwkHeader QwkHeader::Blank() {
  QwkHeader header;
  header.bytes.fill(' ');
  return header;
}

void QwkHeader::SetText(std::size_t offset, std::size_t width, std::string_view text) {
  std::size_t n = std::min(width, text.size());
  std::copy_n(text.begin(), n, bytes.begin() + offset);
  std::fill_n(bytes.begin() + offset + n, width - n, ' ');
}

std::string QwkHeader::Text(std::size_t offset, std::size_t width) const {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, width);
}

void QwkHeader::SetWord(std::size_t offset, std::uint16_t value) {
  PutWord(bytes.data() + offset, value);
}

std::uint16_t QwkHeader::Word(std::size_t offset) const { return GetWord(bytes.data() + offset); }

std::int32_t QwkHeader::Blocks() const { return DigitsToLong(Text(qwk::kBlocks, qwk::kBlocksWidth)); }

QwkBlock MessagesPacketBlock() {
  constexpr std::string_view kProducer = "Produced by Qmail compatible Corvane";
  constexpr std::string_view kNotice = " 1.30 - a Blue Wave mail packet converted to QWK";
  static_assert(kProducer.size() + kNotice.size() <= kQwkBlockSize);
  QwkBlock block;
  block.fill(' ');
  std::copy(kProducer.begin(), kProducer.end(), block.begin());
  std::copy(kNotice.begin(), kNotice.end(), block.begin() + kProducer.size());
  return block;
}

QwkBlock ReplyPacketBlock(std::string_view bbs_id) {
  QwkBlock block;
  block.fill(' ');
  std::copy_n(bbs_id.begin(), std::min(bbs_id.size(), block.size()), block.begin());
  return block;
}

std::uint16_t GetWord(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }

std::uint32_t GetLong(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void PutWord(std::uint8_t* b, std::uint16_t v) {
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLong(std::uint8_t* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace corvane
