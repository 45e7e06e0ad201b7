/*
 * Builds the header block of one QWK message from an .FTI record, straight into the caller's
 * buffer. The block is blanked first and the fields are laid over the blanks, so nothing may be
 * written to it before this call. Numbers go in as decimal text, except the conference and the
 * logical number, which are binary words.
 */
#include "bw2qwk/qwk_header.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "bw2qwk/dates.h"

namespace corvane {

namespace {

// The header starts blank, so a field takes only its text's bytes (cut to width).
inline void PutText(std::uint8_t* out, std::size_t width, std::string_view text) {
  std::memcpy(out, text.data(), std::min(width, text.size()));
}

inline void PutNumber(std::uint8_t* out, std::size_t width, std::uint64_t value) {
  // The longest 64-bit number has 20 digits, so to_chars cannot run out of room and its error code
  // needs no check.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  PutText(out, width, std::string_view(digits, end - digits));
}

}  // namespace

void BuildQwkHeader(const FtiRecord& record, std::size_t output_length,
                    std::int32_t conference_number, std::int32_t message_counter,
                    std::uint8_t* out) {
  const std::uint8_t* r = record.data();
  std::memset(out, ' ', kQwkBlockSize);
  if (GetWord(r + fti::kFlags) & fti::kPrivateFlag) out[qwk::kStatus] = '*';
  PutNumber(out + qwk::kNumber, qwk::kNumberWidth, GetWord(r + fti::kMessageNumber));
  QwkDateTime when = ConvertDateText(DateText(r + fti::kDate, fti::kDateWidth));
  // Date and time are copied at their full size, without the cut PutText makes.
  std::memcpy(out + qwk::kDate, when.date.data(), when.date.size());
  std::memcpy(out + qwk::kTime, when.time.data(), when.time.size());
  PutText(out + qwk::kTo, qwk::kNameWidth, FieldText(r + fti::kToName, fti::kToNameWidth));
  PutText(out + qwk::kFrom, qwk::kNameWidth, FieldText(r + fti::kFromName, fti::kFromNameWidth));
  PutText(out + qwk::kSubject, qwk::kNameWidth, FieldText(r + fti::kSubject, fti::kSubjectWidth));
  // The header counts as a block itself: text of three blocks gives 4. The division drops a part
  // block, so output_length has to come in whole blocks.
  PutNumber(out + qwk::kBlocks, qwk::kBlocksWidth, output_length / kQwkBlockSize + 1);
  PutNumber(out + qwk::kReference, qwk::kReferenceWidth, GetWord(r + fti::kReplyTo));
  out[qwk::kActive] = kQwkActive;
  // Both words keep the low 16 bits only: a counter of 65537 is stored as 1.
  PutWord(out + qwk::kConference, static_cast<std::uint16_t>(conference_number));
  PutWord(out + qwk::kLogicalNumber, static_cast<std::uint16_t>(message_counter));
  out[qwk::kNetTag] = 0x00;
}

}  // namespace corvane
