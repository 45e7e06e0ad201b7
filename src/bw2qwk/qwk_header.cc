#include "bw2qwk/qwk_header.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

#include "bw2qwk/dates.h"

namespace corvane {

namespace {

void SetNumber(QwkHeader& header, std::size_t offset, std::size_t width, std::uint64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  header.SetText(offset, width, std::string_view(digits, end - digits));
}

void SetBytes(QwkHeader& header, std::size_t offset, std::span<const std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), header.bytes.begin() + offset);
}

}  // namespace

QwkHeader BuildQwkHeader(const FtiRecord& record, std::size_t output_length,
                         std::int32_t conference_number, std::int32_t message_counter) {
  const std::uint8_t* r = record.data();
  QwkHeader header = QwkHeader::Blank();
  if (GetWord(r + fti::kFlags) & fti::kPrivateFlag) header.bytes[qwk::kStatus] = '*';
  SetNumber(header, qwk::kNumber, qwk::kNumberWidth, GetWord(r + fti::kMessageNumber));
  QwkDateTime when = ConvertDateText(DateText(r + fti::kDate, fti::kDateWidth));
  SetBytes(header, qwk::kDate, when.date);
  SetBytes(header, qwk::kTime, when.time);
  header.SetText(qwk::kTo, qwk::kNameWidth, FieldText(r + fti::kToName, fti::kToNameWidth));
  header.SetText(qwk::kFrom, qwk::kNameWidth, FieldText(r + fti::kFromName, fti::kFromNameWidth));
  header.SetText(qwk::kSubject, qwk::kNameWidth, FieldText(r + fti::kSubject, fti::kSubjectWidth));
  SetNumber(header, qwk::kBlocks, qwk::kBlocksWidth, output_length / kQwkBlockSize + 1);
  SetNumber(header, qwk::kReference, qwk::kReferenceWidth, GetWord(r + fti::kReplyTo));
  header.bytes[qwk::kActive] = kQwkActive;
  header.SetWord(qwk::kConference, static_cast<std::uint16_t>(conference_number));
  header.SetWord(qwk::kLogicalNumber, static_cast<std::uint16_t>(message_counter));
  header.bytes[qwk::kNetTag] = 0x00;
  return header;
}

}  // namespace corvane
