/*
 * Turns the header of a QWK reply into the pair of Blue Wave records that describe it, and builds
 * the headers of the two files those records go into. Everything is laid out in zeroed byte arrays
 * of fixed size; reading and writing the files is left to the caller. BuildReplyRecords takes its
 * flags from ReplyIsPrivate and ReplyReference, and gives both records the same names, time, file
 * name and area. ReplyExtension and ReplyNumberOf are inverses of each other and must change
 * together.
 */
#include "formats/reply_files.h"

#include <algorithm>

#include "formats/inf_file.h"
#include "run/calendar.h"
#include "run/text.h"

namespace corvane {
namespace {

// A QWK text field without its blank padding.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view HeaderField(const QwkHeader& header, std::size_t offset, std::size_t width) {
  return std::string_view(reinterpret_cast<const char*>(header.bytes.data()) + offset, width);
}

// A decimal number written left-aligned or right-aligned in a blank-padded field.
std::optional<std::uint32_t> BlankPaddedNumber(std::string_view field) {
  // Blanks may stand only around the digits: "  42 " gives 42, while "4 2", a NUL or a sign gives
  // nullopt, as does a field of blanks.
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view digits = WithoutTrailingBlanks(field.substr(first));
  // The callers pass fields of 7 and 8 characters, at most 99999999, so the sum cannot wrap before
  // the range test after the loop.
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

template <std::size_t Size>
std::string ReplyRecordBytes<Size>::Text(std::size_t offset, std::size_t width) const {
  const char* field = reinterpret_cast<const char*>(bytes.data()) + offset;
  return std::string(field, std::find(field, field + width, '\0'));
}

template <std::size_t Size>
void ReplyRecordBytes<Size>::SetText(std::size_t offset, std::size_t width, std::string_view text) {
  // A text that fills the whole width leaves no NUL behind it. Callers that need a terminator pass
  // one byte less than the field has.
  std::size_t n = std::min(width, text.size());
  std::copy_n(text.begin(), n, bytes.begin() + offset);
  std::fill_n(bytes.begin() + offset + n, width - n, 0);
}

// The member templates are defined in this source file, so other sources can link only against the
// sizes instantiated here. A record of a new size needs its own line.
template struct ReplyRecordBytes<kUpiRecordSize>;
template struct ReplyRecordBytes<kUplRecordSize>;

UpiHeader BuildUpiHeader(Host& host) {
  UpiHeader header{};
  // The id takes bytes 0 to 8 and the tag 9 to 13, so the filler begins right behind them at 14
  // and ends the header at 55.
  std::copy(kUpiProgramId.begin(), kUpiProgramId.end(), header.begin() + upi::kProgramId);
  std::copy(kUpiProgramTag.begin(), kUpiProgramTag.end(), header.begin() + upi::kProgramTag);
  // The filler only has to differ between headers. A drawn 255 is drawn again, which keeps
  // 0 to 254 equally likely.
  std::size_t filled = 0;
  // Each round asks only for the bytes still lacking: if 2 of the first 41 are 255, the next round
  // draws 2. No more than wanted can be accepted, so filled never passes the field's end.
  while (filled < upi::kFillerWidth) {
    std::array<std::uint8_t, upi::kFillerWidth> drawn;
    const std::size_t wanted = upi::kFillerWidth - filled;
    host.RandomBytes(drawn.data(), wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
      if (drawn[k] != 255) header[upi::kFiller + filled++] = drawn[k];
    }
  }
  return header;
}

UplHeader BuildUplHeader(std::span<const std::uint8_t> inf_names_prefix) {
  UplHeader header{};
  std::copy(kUplProgramId.begin(), kUplProgramId.end(), header.begin() + upl::kProgramId);
  std::fill_n(header.begin() + upl::kProgramText, upl::kProgramTextWidth, ' ');
  std::copy(kUplProgramText.begin(), kUplProgramText.end(), header.begin() + upl::kProgramText);
  // Both lengths must agree with the sizes really written, 256 for the header and 320 for each
  // record.
  PutWord(header.data() + upl::kHeaderLength, static_cast<std::uint16_t>(kUplHeaderSize));
  PutWord(header.data() + upl::kRecordLength, static_cast<std::uint16_t>(kUplRecordSize));
  auto copy_name = [&](std::size_t from, std::size_t to) {
    // This test also keeps the unsigned subtraction below from wrapping. A prefix of 100 bytes
    // gives at most 24 bytes of the login name at 76 and nothing of the alias at 119; what is
    // lacking stays zero.
    if (inf_names_prefix.size() < from) return;
    std::size_t n = std::min(inf::kUserNameWidth, inf_names_prefix.size() - from);
    std::copy_n(inf_names_prefix.begin() + from, n, header.begin() + to);
  };
  copy_name(inf::kLoginName, upl::kLoginName);
  copy_name(inf::kAliasName, upl::kAliasName);
  return header;
}

std::uint16_t ReplyConference(const QwkHeader& header) {
  std::uint16_t binary = header.Word(qwk::kConference);
  // 0 and 0x2020 may also be real conferences, so the binary value is still the answer when the
  // number field is no help. With 0x2020, a number field of "12" gives 12, but "abc" gives 8224.
  if (binary != 0 && binary != 0x2020) return binary;
  auto number = BlankPaddedNumber(HeaderField(header, qwk::kNumber, qwk::kNumberWidth));
  if (number && *number <= 0xFFFF) return static_cast<std::uint16_t>(*number);
  return binary;
}

std::optional<std::uint32_t> ReplyReference(const QwkHeader& header) {
  auto number = BlankPaddedNumber(HeaderField(header, qwk::kReference, qwk::kReferenceWidth));
  if (!number || *number == 0) return std::nullopt;
  return number;
}

bool ReplyIsPrivate(const QwkHeader& header) {
  std::uint8_t status = header.bytes[qwk::kStatus];
  return status == '*' || status == '+';
}

ReplyRecords BuildReplyRecords(Host& host, const QwkHeader& header, std::string_view file_name,
                               std::string_view area) {
  // The records start zeroed, so fields not set below, such as the network destination of the
  // .UPL, go out as zeros.
  ReplyRecords records;
  UpiRecord& upi_record = records.upi;
  UplRecord& upl_record = records.upl;

  auto name_field = [&](std::size_t qwk_offset) {
    return WithoutTrailingBlanks(HeaderField(header, qwk_offset, qwk::kNameWidth));
  };
  upi_record.SetText(upi::kFrom, upi::kNameWidth, name_field(qwk::kFrom));
  upi_record.SetText(upi::kTo, upi::kNameWidth, name_field(qwk::kTo));
  upi_record.SetText(upi::kSubject, upi::kSubjectWidth, name_field(qwk::kSubject));
  upl_record.SetText(upl::kFrom, upl::kNameWidth, name_field(qwk::kFrom));
  upl_record.SetText(upl::kTo, upl::kNameWidth, name_field(qwk::kTo));
  upl_record.SetText(upl::kSubject, upl::kSubjectWidth, name_field(qwk::kSubject));

  // The time field follows the date field directly, so one slice of 13 characters takes both, with
  // nothing between them: "01-02-9512:34".
  std::string date_time(HeaderField(header, qwk::kDate, qwk::kDateWidth + qwk::kTimeWidth));
  std::int32_t unix_time = DateTextToUnix(host, date_time);
  upi_record.SetLong(upi::kUnixTime, unix_time);
  upl_record.SetLong(upl::kUnixTime, unix_time);

  // Both text fields stay zero-terminated.
  upi_record.SetText(upi::kFileName, upi::kFileNameWidth - 1, file_name);
  // SetText does not touch the last byte here; it is zero because the record began zeroed. The 12
  // bytes left hold a full 8.3 name.
  upl_record.SetText(upl::kFileName, upl::kFileNameWidth - 1, file_name);
  upi_record.SetText(upi::kArea, upi::kAreaWidth - 1, area);
  upl_record.SetText(upl::kEchoTag, upl::kEchoTagWidth - 1, area);

  // The private flag lies in the low byte and the written flag in the high one, so a private reply
  // gets 0x0240.
  std::uint16_t flags = upi::kReplyFlagsWritten;
  std::uint16_t attribute = 0;
  if (ReplyIsPrivate(header)) {
    flags |= upi::kPrivateFlag;
    attribute |= upl::kPrivate;
  }
  // The reply bit and the number are set together, so a reader never sees one without the other.
  // At most 8 digits fit the field, so the cast to a signed value loses nothing.
  if (auto reference = ReplyReference(header)) {
    attribute |= upl::kIsReply;
    upl_record.SetLong(upl::kReplyTo, static_cast<std::int32_t>(*reference));
  }
  upi_record.SetWord(upi::kReplyFlags, flags);
  upl_record.SetWord(upl::kAttribute, attribute);
  return records;
}

std::int32_t ReplyRecordCount(std::int64_t upi_size) {
  // A file with no more than its header has no records. For 433 bytes, 378 remain after the
  // header, which is 2 records and 10 bytes that are dropped.
  if (upi_size <= static_cast<std::int64_t>(kUpiHeaderSize)) return 0;
  std::int64_t count = (upi_size - static_cast<std::int64_t>(kUpiHeaderSize)) /
                       static_cast<std::int64_t>(kUpiRecordSize);
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}

std::string ReplyExtension(int number) {
  auto digit = [](int n) { return static_cast<char>('0' + n); };
  auto letter = [](int n) { return static_cast<char>('A' + n); };
  if (number <= 999) return {digit(number / 100), digit(number / 10 % 10), digit(number % 10)};
  // Numbers 1000 to 3599: 1234 leaves k = 234, which gives "C34".
  if (int k = number - 1000; k < 26 * 100) return {letter(k / 100), digit(k / 10 % 10), digit(k % 10)};
  // From 3600 on, each first letter covers 260 numbers: 3865 leaves k = 265, which gives "BA5".
  // The last one, 10359, gives "ZZ9".
  const int k = number - 1000 - 26 * 100;
  return {letter(k / 260), letter(k / 10 % 26), digit(k % 10)};
}

int ReplyNumberOf(std::string_view extension) {
  if (extension.size() != 3) return 0;
  int kinds[3];  // 0 a digit, 1 a letter
  int values[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = extension[i];
    if (c >= '0' && c <= '9') {
      kinds[i] = 0, values[i] = c - '0';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Setting bit 0x20 turns a capital into its small letter, so "c34" and "C34" give the same
      // number.
      kinds[i] = 1, values[i] = (c | 0x20) - 'a';
    } else {
      return 0;
    }
  }
  // The last place is a digit in all three ranges, which is what keeps "UPI", "UPL" and "MSG" out.
  // A digit followed by a letter, as in "1A0", falls through to the final 0.
  if (kinds[2] != 0) return 0;
  if (kinds[0] == 0 && kinds[1] == 0) return values[0] * 100 + values[1] * 10 + values[2];
  if (kinds[0] == 1 && kinds[1] == 0) return 1000 + values[0] * 100 + values[1] * 10 + values[2];
  if (kinds[0] == 1 && kinds[1] == 1) return 1000 + 26 * 100 + values[0] * 260 + values[1] * 10 + values[2];
  return 0;
}

// The last character is compared as unsigned, since with a signed char the bytes from 0x80 up
// would count as below a blank and names ending in them would be refused.
bool IsPlainReplyFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The file layer drops these when it deletes, so the name would delete another file.
  if (static_cast<unsigned char>(name.back()) <= ' ') return false;
  // Backslash and colon are refused as well as the slash, so DOS paths and drive prefixes such as
  // "C:X" do not pass.
  return name.find_first_of("/\\:") == std::string_view::npos;
}

}  // namespace corvane
