// The area index (.MIX) and message header (.FTI) records of a Blue Wave mail packet, read
// and built. Both files are plain sequences of fixed-size little-endian records; the message
// texts lie in the .DAT, each starting with one blank that its length counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/little_endian.h"

namespace corvane {

namespace mix {
inline constexpr std::size_t kRecordSize = 14;
inline constexpr std::size_t kAreaNumber = 0, kAreaNumberWidth = 6;
inline constexpr std::size_t kMessageCount = 6;   // unsigned 16 bits
inline constexpr std::size_t kPersonalCount = 8;  // unsigned 16 bits, not read
inline constexpr std::size_t kHeaderOffset = 10;  // 32 bits: byte offset in the .FTI
}  // namespace mix

namespace fti {
inline constexpr std::size_t kRecordSize = 186;
inline constexpr std::size_t kFromName = 0, kFromNameWidth = 36;
inline constexpr std::size_t kToName = 36, kToNameWidth = 36;
inline constexpr std::size_t kSubject = 72, kSubjectWidth = 72;
inline constexpr std::size_t kDate = 144, kDateWidth = 20;
inline constexpr std::size_t kMessageNumber = 164;  // unsigned 16 bits
inline constexpr std::size_t kReplyTo = 166;        // unsigned 16 bits
inline constexpr std::size_t kReplyAt = 168;        // unsigned 16 bits, not read
inline constexpr std::size_t kTextOffset = 170;     // 32 bits: byte offset in the .DAT
inline constexpr std::size_t kTextLength = 174;     // signed 32 bits, leading blank included
inline constexpr std::size_t kFlags = 178;          // bit 0: private
inline constexpr std::size_t kOrigin = 180;         // zone, net, node: not read by BW-QWK
inline constexpr std::uint16_t kPrivateFlag = 0x0001;
inline constexpr std::uint16_t kReadFlag = 0x0004;
}  // namespace fti

using MixRecord = std::array<std::uint8_t, mix::kRecordSize>;
using FtiRecord = std::array<std::uint8_t, fti::kRecordSize>;
static_assert(sizeof(MixRecord) == 14);
static_assert(sizeof(FtiRecord) == 186);
static_assert(fti::kOrigin + 6 == fti::kRecordSize);

// The text of a NUL-terminated field: its bytes up to the first NUL, or the whole field.
// A view into the record, so reading a field costs no allocation per message.
inline std::string_view FieldText(const std::uint8_t* field, std::size_t width) {
  const void* nul = std::memchr(field, 0, width);
  std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - field : width;
  return {reinterpret_cast<const char*>(field), length};
}

// Copies text, cut to width, into a field and zeros the rest: a text of width bytes or more
// fills it with no NUL, so callers cut to width - 1 where readers need the terminator.
void PutFieldText(std::uint8_t* field, std::size_t width, std::string_view text);

MixRecord BuildMixRecord(std::string_view area_number, std::uint16_t messages,
                         std::uint16_t personal, std::uint32_t fti_offset);

// Every field of an .FTI record; the texts go in as PutFieldText puts them.
struct FtiFields {
  std::string_view from, to, subject, date;
  std::uint16_t number = 0;
  std::uint16_t reply_to = 0;
  std::uint16_t reply_at = 0;
  std::uint32_t text_offset = 0;
  std::int32_t text_length = 0;
  std::uint16_t flags = 0;
  std::uint16_t zone = 0, net = 0, node = 0;
};
FtiRecord BuildFtiRecord(const FtiFields& fields);

// The .DAT holds each text behind one blank, which msglength counts.
inline constexpr char kDatLeadingBlank = ' ';

}  // namespace corvane
