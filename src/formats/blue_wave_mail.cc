/*
 * Builds the fixed-size records in memory: each starts as an all-zero array, and texts and numbers
 * then go in at the offsets the header names. Nothing is written to a file here, so the caller
 * supplies finished counts and offsets.
 */
#include "formats/blue_wave_mail.h"

#include <algorithm>
#include <cstring>

namespace corvane {

void PutFieldText(std::uint8_t* field, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(width, text.size());
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (n > 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
}

MixRecord BuildMixRecord(std::string_view area_number, std::uint16_t messages,
                         std::uint16_t personal, std::uint32_t fti_offset) {
  MixRecord record{};
  std::uint8_t* r = record.data();
  PutFieldText(r + mix::kAreaNumber, mix::kAreaNumberWidth, area_number);
  PutWord(r + mix::kMessageCount, messages);
  PutWord(r + mix::kPersonalCount, personal);
  PutLong(r + mix::kHeaderOffset, fti_offset);
  return record;
}

FtiRecord BuildFtiRecord(const FtiFields& f) {
  FtiRecord record{};
  std::uint8_t* r = record.data();
  PutFieldText(r + fti::kFromName, fti::kFromNameWidth, f.from);
  PutFieldText(r + fti::kToName, fti::kToNameWidth, f.to);
  PutFieldText(r + fti::kSubject, fti::kSubjectWidth, f.subject);
  PutFieldText(r + fti::kDate, fti::kDateWidth, f.date);
  PutWord(r + fti::kMessageNumber, f.number);
  PutWord(r + fti::kReplyTo, f.reply_to);
  PutWord(r + fti::kReplyAt, f.reply_at);
  PutLong(r + fti::kTextOffset, f.text_offset);
  PutLong(r + fti::kTextLength, static_cast<std::uint32_t>(f.text_length));
  PutWord(r + fti::kFlags, f.flags);
  // Three words at 180, 182 and 184 fill the record to its end at 186.
  PutWord(r + fti::kOrigin, f.zone);
  PutWord(r + fti::kOrigin + 2, f.net);
  PutWord(r + fti::kOrigin + 4, f.node);
  return record;
}

}  // namespace corvane
