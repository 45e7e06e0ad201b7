// The block structure of QWK message files (MESSAGES.DAT and the reply packet BBS_ID.MSG):
// 128-byte blocks, block 1 a packet block, then per message a QwkHeader and its text blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::size_t kQwkBlockSize = 128;
inline constexpr std::uint8_t kQwkLineEnd = 0xE3;
inline constexpr std::uint8_t kQwkActive = 0xE1;

// Field offsets and widths of the 128-byte QwkHeader.
namespace qwk {
inline constexpr std::size_t kStatus = 0;
inline constexpr std::size_t kNumber = 1, kNumberWidth = 7;
inline constexpr std::size_t kDate = 8, kDateWidth = 8;
inline constexpr std::size_t kTime = 16, kTimeWidth = 5;
inline constexpr std::size_t kTo = 21, kFrom = 46, kSubject = 71, kNameWidth = 25;
inline constexpr std::size_t kPassword = 96, kPasswordWidth = 12;
inline constexpr std::size_t kReference = 108, kReferenceWidth = 8;
inline constexpr std::size_t kBlocks = 116, kBlocksWidth = 6;
inline constexpr std::size_t kActive = 122;
inline constexpr std::size_t kConference = 123;
inline constexpr std::size_t kLogicalNumber = 125;
inline constexpr std::size_t kNetTag = 127;
}  // namespace qwk

using QwkBlock = std::array<std::uint8_t, kQwkBlockSize>;

struct QwkHeader {
  QwkBlock bytes;

  // All 128 bytes blank: every field that is not set reads as blanks.
  static QwkHeader Blank();

  // Writes text blank-padded (or cut) to width at offset.
  void SetText(std::size_t offset, std::size_t width, std::string_view text);
  std::string Text(std::size_t offset, std::size_t width) const;
  void SetWord(std::size_t offset, std::uint16_t value);
  std::uint16_t Word(std::size_t offset) const;
  // The decimal digits anywhere in the 6-byte blocks field; 0 when there is none.
  std::int32_t Blocks() const;
};
static_assert(sizeof(QwkBlock) == kQwkBlockSize);

// The fields of a message header as a reader takes them. Texts lose their trailing blanks
// (and NULs, which some doors pad with); numbers are the decimal digits of their fields.
struct QwkMessageFields {
  std::uint8_t status = ' ';
  std::uint32_t number = 0;
  std::string date;  // MM-DD-YY as written
  std::string time;  // HH:MM as written
  std::string to, from, subject;
  std::uint32_t reference = 0;
  // The blocks field, header included: -1 when it holds anything but blanks and digits.
  std::int64_t blocks = -1;
  std::uint16_t conference = 0;
};
QwkMessageFields ParseQwkHeader(const QwkHeader& header);
// The same into the fields of a header before, whose strings keep their room.
void ParseQwkHeader(const QwkHeader& header, QwkMessageFields* into);
// Its blocks field alone, for a walk that passes over the texts.
std::int64_t QwkHeaderBlocks(const QwkHeader& header);

// Status bytes: ' ' public unread, '-' public read, '+' private unread, '*' private read;
// 'V' a vote or poll, which has a form only in the board's own software.
inline bool QwkStatusIsPrivate(std::uint8_t status) { return status == '*' || status == '+'; }
inline bool QwkStatusIsRead(std::uint8_t status) { return status == '*' || status == '-'; }
inline constexpr std::uint8_t kQwkVoteStatus = 'V';

// The packet block of MESSAGES.DAT: the producer text and a notice, blanks to 128 bytes.
QwkBlock MessagesPacketBlock();
// The packet block of a reply packet: BBS_ID, then blanks to 128 bytes.
QwkBlock ReplyPacketBlock(std::string_view bbs_id);

}  // namespace corvane
