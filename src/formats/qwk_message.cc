/*
 * Reads and writes the fixed fields of QWK headers and builds the packet block that opens a
 * message file. Text fields are padded with blanks, not NULs, and offsets are not checked, so
 * callers pass the qwk constants.
 */
#include "formats/qwk_message.h"

#include <algorithm>

#include "support/little_endian.h"
#include "support/text.h"

namespace corvane {

QwkHeader QwkHeader::Blank() {
  QwkHeader header;
  header.bytes.fill(' ');
  return header;
}

void QwkHeader::SetText(std::size_t offset, std::size_t width, std::string_view text) {
  // Text longer than the field is cut without notice: a 30-character name keeps 25 characters in a
  // 25-byte field, while a 10-character one gets 15 blanks.
  std::size_t n = std::min(width, text.size());
  std::copy_n(text.begin(), n, bytes.begin() + offset);
  std::fill_n(bytes.begin() + offset + n, width - n, ' ');
}

std::string QwkHeader::Text(std::size_t offset, std::size_t width) const {
  // The padding is returned too; a caller that wants the bare text must trim it.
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
  // Stops the build if a longer text would make the copies below run past the block.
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

}  // namespace corvane
