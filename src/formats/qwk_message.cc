/*
 * Builds and reads the 128-byte blocks of QWK files in memory. Writing starts from a blank header,
 * into which texts and binary words are placed by offset; reading takes views of the header's
 * bytes and copies them into QwkMessageFields. The message number, reference and block count are
 * ASCII digits, while the conference is a binary word. Offsets and widths are not checked here, so
 * callers must keep each field inside the block, as the constants in qwk do.
 */
#include "formats/qwk_message.h"

#include <algorithm>

#include "formats/little_endian.h"
#include "run/text.h"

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

namespace {

// The view points into the header's own bytes, so it must not outlive the header or be kept across
// a change to it.
std::string_view FieldOf(const QwkHeader& header, std::size_t offset, std::size_t width) {
  return {reinterpret_cast<const char*>(header.bytes.data()) + offset, width};
}

std::string_view TrimmedField(const QwkHeader& header, std::size_t offset, std::size_t width) {
  std::string_view text = FieldOf(header, offset, width);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// The digits of a blank-padded decimal field; -1 when anything else is in it or it is empty.
std::int64_t StrictDigits(std::string_view field) {
  // Blanks and NULs are skipped wherever they stand, so "12 4  " reads as 124.
  std::int64_t value = 0;
  bool any = false;
  for (char c : field) {
    if (c == ' ' || c == '\0') continue;
    // The limit is tested before the multiplication: the largest value let through is 4294967295,
    // which grows to at most 42949672959 and fits 64 bits. A result can thus exceed 32 bits, and
    // NumberOf tests it again.
    if (c < '0' || c > '9' || value > 0xFFFFFFFFll) return -1;
    value = value * 10 + (c - '0');
    any = true;
  }
  return any ? value : -1;
}

// Unreadable or too large becomes 0, the same as a written 0; QwkHeaderBlocks keeps the -1
// instead.
std::uint32_t NumberOf(std::string_view field) {
  const std::int64_t value = StrictDigits(field);
  return value < 0 || value > 0xFFFFFFFFll ? 0 : static_cast<std::uint32_t>(value);
}

}  // namespace

std::int64_t QwkHeaderBlocks(const QwkHeader& header) {
  return StrictDigits(FieldOf(header, qwk::kBlocks, qwk::kBlocksWidth));
}

QwkMessageFields ParseQwkHeader(const QwkHeader& header) {
  QwkMessageFields f;
  ParseQwkHeader(header, &f);
  return f;
}

void ParseQwkHeader(const QwkHeader& header, QwkMessageFields* into) {
  QwkMessageFields& f = *into;
  f.status = header.bytes[qwk::kStatus];
  f.number = NumberOf(FieldOf(header, qwk::kNumber, qwk::kNumberWidth));
  // Each member is overwritten, so nothing of an earlier message stays behind in a reused struct.
  // Date and time keep their blanks; only the three names are trimmed.
  f.date.assign(FieldOf(header, qwk::kDate, qwk::kDateWidth));
  f.time.assign(FieldOf(header, qwk::kTime, qwk::kTimeWidth));
  f.to.assign(TrimmedField(header, qwk::kTo, qwk::kNameWidth));
  f.from.assign(TrimmedField(header, qwk::kFrom, qwk::kNameWidth));
  f.subject.assign(TrimmedField(header, qwk::kSubject, qwk::kNameWidth));
  f.reference = NumberOf(FieldOf(header, qwk::kReference, qwk::kReferenceWidth));
  f.blocks = QwkHeaderBlocks(header);
  // Taken as it stands: a blank field reads as 0x2020, without the fallback that ReplyConference
  // has.
  f.conference = header.Word(qwk::kConference);
}

QwkBlock MessagesPacketBlock() {
  constexpr std::string_view kProducer = "Produced by Qmail compatible Corvane";
  constexpr std::string_view kNotice = " 1.30 - a Blue Wave mail packet converted to QWK";
  // The copies below have no bound of their own, so longer texts must fail the build.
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
