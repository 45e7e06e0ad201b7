/*
 * Recodes a Blue Wave message between UTF-8 and code page 437 for extended QWK output, writes its
 * HEADERS.DAT section and lists what the output cannot carry. The text's control lines and
 * character set are found first; that verdict picks the dialect in which the header fields and
 * then the text are prepared, and the section is built last from the results. The steps hand their
 * results on through one ExtendedMessage, so they must run in that order, and the header record is
 * changed in place on the way. Classic output takes a separate path that reports losses and alters
 * nothing.
 */
#include "modes/bw_qwk/extended_message.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/character_sets.h"
#include "formats/ftn_kludges.h"
#include "formats/qwk_message.h"
#include "formats/qwk_extended.h"
#include "formats/little_endian.h"
#include "run/text.h"

namespace corvane {
namespace {

// Place of a text field in the .FTI record; width counts the closing NUL that PutField writes.
struct FieldPlace {
  const char* name;
  std::size_t offset, width;
};
// In the order QWKE lines and the loss report name them.
constexpr std::array<FieldPlace, 3> kFields = {{
    {"subject", fti::kSubject, fti::kSubjectWidth},
    {"to", fti::kToName, fti::kToNameWidth},
    {"from", fti::kFromName, fti::kFromNameWidth},
}};

struct DroppedFlag {
  std::uint16_t bit;
  const char* name;
};
// The read flag is absent on purpose: extended output carries it through ExtendedMessage::read, so
// ClassicLosses reports it separately.
constexpr std::array<DroppedFlag, 4> kDroppedFlags = {{
    {fti_flags::kCrash, "crash"},
    {fti_flags::kHold, "hold"},
    {fti_flags::kFileAttach, "file-attach"},
    {fti_flags::kKill, "kill"},
}};

struct KindOfKeyword {
  std::string_view keyword;
  KludgeKind kind;
};
constexpr std::array<KindOfKeyword, 7> kKludgeKinds = {{
    {"MSGID", KludgeKind::kMsgid},
    {"REPLY", KludgeKind::kReply},
    {"CHRS", KludgeKind::kChrs},
    {"TZUTC", KludgeKind::kTzutc},
    {"INTL", KludgeKind::kIntl},
    {"FMPT", KludgeKind::kFmpt},
    {"TOPT", KludgeKind::kTopt},
}};

// Sizes must match as well as letters, so a longer keyword that merely begins with a known one
// stays kOther.
KludgeKind KindOf(std::string_view keyword) {
  for (const KindOfKeyword& k : kKludgeKinds)
    if (k.keyword.size() == keyword.size() && EqualIgnoringCase(k.keyword, keyword)) return k.kind;
  return KludgeKind::kOther;
}

// Clears the list first, so a vector reused from the previous message keeps none of its lines.
void SplitControlLines(const TextFacts& facts, std::vector<ControlLine>& lines) {
  lines.clear();
  for (std::string_view line : facts.control_lines) {
    const Kludge k = SplitKludge(line);
    lines.push_back({line, k.keyword, k.value, HeadersKeyOfKludge(k.keyword), KindOf(k.keyword)});
  }
}

#if defined(__SSE2__)
// Across four blocks of 16 bytes: the high bit of a lane is set where any block has a 0x01
// or a byte beyond ASCII ...
inline __m128i MarksOrHighBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i mark = _mm_set1_epi8(kKludgeMark);
  const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, mark), _mm_cmpeq_epi8(b, mark)),
                                     _mm_or_si128(_mm_cmpeq_epi8(c, mark), _mm_cmpeq_epi8(d, mark)));
  // OR-ing the raw blocks keeps the high bit of any byte from 0x80 up. The lower bits are
  // meaningless, which does no harm because the caller's movemask looks at high bits alone.
  return _mm_or_si128(marks, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
}

// ... or where any has a 0x01 or a 0xE3.
inline __m128i MarksOrLineEnds(__m128i a, __m128i b, __m128i c, __m128i d) {
  const __m128i mark = _mm_set1_epi8(kKludgeMark);
  const __m128i end = _mm_set1_epi8(static_cast<char>(kQwkLineEnd));
  auto either = [&](__m128i v) {
    return _mm_or_si128(_mm_cmpeq_epi8(v, mark), _mm_cmpeq_epi8(v, end));
  };
  return _mm_or_si128(_mm_or_si128(either(a), either(b)), _mm_or_si128(either(c), either(d)));
}
#endif

// One pass over a text, for what the reflow did not learn. Most texts are ASCII with a few
// control lines: 64 bytes go by at a time.
void ScanText(std::string_view text, TextFacts& facts) {
  facts.Reset();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Text without control lines and without the bytes of interest goes by 64 bytes at
    // a time.
    for (; i + 64 <= n; i += 64) {
      const auto* at = reinterpret_cast<const __m128i*>(text.data() + i);
      const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1),
                    c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
      // A hit leaves i at the start of the 64 bytes; the 16-byte step below then closes in on the
      // exact byte.
      if (_mm_movemask_epi8(facts.valid_utf8 ? MarksOrHighBytes(a, b, c, d)
                                             : MarksOrLineEnds(a, b, c, d)) != 0)
        break;
    }
    // Reached after a hit or with fewer than 64 bytes left. The last 15 bytes or fewer go through
    // the bytewise code, so no load reads past the end.
    if (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      // Once the text is known to be no UTF-8, of its high bytes only 0xE3 matters.
      const int high = facts.valid_utf8
                           ? _mm_movemask_epi8(v)
                           : _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kQwkLineEnd))));
      const int marks = high | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(kKludgeMark)));
      if (marks == 0) {
        i += 16;
        continue;
      }
      // The lowest set bit is the first byte of interest: marks of binary 1000 moves i on by 3.
      i += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(marks)));
    }
#endif
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == static_cast<std::uint8_t>(kKludgeMark)) {
      // A mark counts as a control line only at the start of the text or right after CR or LF;
      // elsewhere it is an ordinary byte.
      if (i == 0 || text[i - 1] == '\r' || text[i - 1] == '\n') {
        std::size_t end = i;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        // The stored line leaves out the mark and the line break. Below, i steps past the mark
        // alone, not the whole line, so that bytes beyond ASCII inside the control line are
        // checked too.
        facts.control_lines.push_back(text.substr(i + 1, end - i - 1));
      }
      ++i;
    } else if (byte < 0x80) {
      ++i;
    } else {
      facts.beyond_ascii = true;
      // In valid UTF-8, 0xE3 can only be a lead byte, so skipping the rest of a sequence misses
      // none of them.
      if (byte == kQwkLineEnd) ++facts.line_end_bytes;
      const std::size_t length = facts.valid_utf8 ? Utf8SequenceLength(text.substr(i)) : 1;
      // One bad sequence settles the matter for the rest of the text. From then on length is 1, so
      // each high byte reached is stepped over singly.
      if (length == 0) facts.valid_utf8 = false;
      i += std::max<std::size_t>(length, 1);
    }
  }
}

// Compares the front only, so a level number may follow, as in "UTF-8 4".
bool SaysUtf8(std::string_view chrs_value) {
  return chrs_value.size() >= 5 && EqualIgnoringCase(chrs_value.substr(0, 5), "UTF-8");
}

// Bytes C3 28 become "c3 28".
std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    if (!text.empty()) text += ' ';
    // Where char is signed, shifting a byte from 0x80 up without this cast would give a negative
    // index into kDigits.
    const auto b = static_cast<std::uint8_t>(c);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// A null losses means that no report is wanted. Invalid bytes are listed in hex, while missing
// characters go in as they were found.
void AddLosses(const char* field, const Cp437Losses& found, std::vector<Loss>* losses) {
  if (!losses) return;
  if (!found.missing.empty()) losses->push_back({field, "not-in-cp437", found.missing});
  if (!found.invalid.empty()) losses->push_back({field, "invalid-utf8", HexBytes(found.invalid)});
}

void AddLineEnds(std::int64_t count, std::vector<Loss>* losses) {
  if (losses && count > 0)
    losses->push_back({"text", "line-end-in-text", NumberToText(count) + " x 0xE3"});
}

void AddDroppedFlags(std::uint16_t flags, std::vector<Loss>* losses) {
  if (!losses) return;
  for (const DroppedFlag& f : kDroppedFlags)
    if (flags & f.bit) losses->push_back({"flags", "flag-dropped", f.name});
}

// The multi-byte characters of a UTF-8 text, each once, for a reader of code page 437.
std::string MultiByteCharacters(std::string_view text) {
  std::string found;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = std::max<std::size_t>(1, Utf8SequenceLength(text.substr(i)));
    const std::string_view sequence = text.substr(i, length);
    // The substring search cannot match across two characters, because a UTF-8 lead byte never
    // appears as a continuation byte. Single bytes, malformed ones included, are left out.
    if (length > 1 && found.find(sequence) == std::string::npos) found.append(sequence);
    i += length;
  }
  return found;
}

// The longest front of a UTF-8 text of at most width bytes that ends at a character's end.
std::string_view Utf8Front(std::string_view text, std::size_t width) {
  if (text.size() <= width) return text;
  // text[end] is the first byte cut off; while it is a continuation byte, the cut would split a
  // character. For "abcé" (5 bytes) and width 4, text[4] is a continuation byte, so end drops to 3
  // and "abc" remains.
  std::size_t end = width;
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Writes at most width - 1 bytes and zeroes the rest, so the field ends in a NUL and nothing of a
// longer old value survives.
void PutField(FtiRecord& record, const FieldPlace& place, std::string_view value) {
  std::uint8_t* field = record.data() + place.offset;
  const std::size_t n = std::min(value.size(), place.width - 1);
  std::memcpy(field, value.data(), n);
  std::memset(field + n, 0, place.width - n);
}

// "DD Mon YY  HH:MM:SS" as its parts; nullopt for any other form.
std::optional<WrittenTime> FidoDate(std::string_view d, int utc_offset) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // Gives -1 when either place holds no digit, which no two-digit number can be mistaken for.
  auto number = [&d](std::size_t at) -> int {
    if (at + 2 > d.size() || d[at] < '0' || d[at] > '9' || d[at + 1] < '0' || d[at + 1] > '9')
      return -1;
    return (d[at] - '0') * 10 + (d[at + 1] - '0');
  };
  // The length test comes first because the separators are indexed directly. A date in the
  // MM-DD-YY form fails here on its first dash.
  if (d.size() < 19 || d[2] != ' ' || d[6] != ' ' || d[13] != ':' || d[16] != ':')
    return std::nullopt;
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (EqualIgnoringCase(d.substr(3, 3), kMonths.substr(static_cast<std::size_t>(m) * 3, 3)))
      month = m + 1;
  const int day = number(0), year = number(7), hour = number(11), minute = number(14),
            second = number(17);
  // Years below 80 belong to 2000, the others to 1900: "07" gives 2007 and "95" gives 1995.
  if (month == 0 || day < 1 || year < 0 || hour < 0 || minute < 0 || second < 0)
    return std::nullopt;
  // Two-digit years: the packets of this format begin in the 1980s.
  return WrittenTime{year < 80 ? 2000 + year : 1900 + year, month, day, hour, minute, second,
                     utc_offset};
}

// Either may be absent: the sender when zone, net and node are all zero, the recipient when no
// INTL line gave one.
struct Addresses {
  std::optional<NetAddress> sender, recipient;
};

// The record supplies the origin as zone, net and node; an INTL line that parses replaces it and
// is the sole source of a destination.
Addresses AddressesOf(const FtiRecord& record, const std::vector<ControlLine>& lines) {
  const std::uint8_t* r = record.data();
  NetAddress origin{GetWord(r + fti::kOrigin), GetWord(r + fti::kOrigin + 2),
                    GetWord(r + fti::kOrigin + 4), 0};
  std::optional<NetAddress> destination;
  // Held apart until the loop is over, since FMPT and TOPT may stand before the INTL line, whose
  // addresses would overwrite a point already set.
  std::uint16_t from_point = 0, to_point = 0;
  for (const ControlLine& k : lines) {
    if (k.kind == KludgeKind::kIntl) {
      if (std::optional<IntlAddresses> intl = ParseIntl(k.value)) {
        origin = intl->origin;
        destination = intl->destination;
      }
    } else if (k.kind == KludgeKind::kFmpt) {
      from_point = DigitsToWord(k.value);
    } else if (k.kind == KludgeKind::kTopt) {
      to_point = DigitsToWord(k.value);
    }
  }
  Addresses addresses;
  origin.point = from_point;
  // A point alone makes no address. A TOPT without a destination is likewise dropped.
  if (origin.zone != 0 || origin.net != 0 || origin.node != 0) addresses.sender = origin;
  if (destination) {
    destination->point = to_point;
    addresses.recipient = destination;
  }
  return addresses;
}

void AppendSection(std::string& headers, std::uint32_t header_offset, bool utf8,
                   ExtendedMessage& message, std::uint16_t conference, const FtiRecord& record,
                   bool converted) {
  const std::vector<ControlLine>& lines = message.control_lines;
  // Must be cleared before each value, because the Append functions add to what it holds.
  std::string& id = message.scratch;  // one value at a time, reused
  HeadersLines out(headers);
  out.SectionStart(header_offset);
  out.Field("Utf8", utf8 ? "true" : "false");
  std::optional<int> offset;
  // Message ids are written as they are met, while the zone is merely noted: the first TZUTC line
  // that yields an offset wins.
  for (const ControlLine& k : lines) {
    const bool msgid = k.kind == KludgeKind::kMsgid;
    if (msgid || k.kind == KludgeKind::kReply) {
      id.clear();
      AppendMessageId(id, k.value);
      out.Field(msgid ? "Message-ID" : "In-Reply-To", id);
    } else if (k.kind == KludgeKind::kTzutc && !offset) {
      offset = ParseTzutc(k.value);
    }
  }
  // Without TZUTC the zone is unknown, and a wrong one would move the moment.
  if (offset) {
    // A date that FidoDate does not recognise leaves WhenWritten out.
    if (std::optional<WrittenTime> when =
            FidoDate(FieldText(record.data() + fti::kDate, fti::kDateWidth), *offset)) {
      id.clear();
      AppendWhenWrittenText(id, *when);
      out.Field("WhenWritten", id);
    }
  }
  const Addresses addresses = AddressesOf(record, lines);
  // The indexes follow kFields: 0 subject, 1 to, 2 from. These are the whole values, not the ones
  // shortened for the record.
  out.Field("Sender", message.fields[2]);
  if (addresses.sender) {
    id.clear();
    AppendNetAddressText(id, *addresses.sender);
    out.Field("SenderNetAddr", id);
  }
  out.Field("To", message.fields[1]);
  if (addresses.recipient) {
    id.clear();
    AppendNetAddressText(id, *addresses.recipient);
    out.Field("ToNetAddr", id);
  }
  out.Field("Subject", message.fields[0]);
  // Control lines that have a key of their own come first; the second loop puts the rest, as whole
  // lines, under the shared key.
  for (const ControlLine& k : lines) {
    if (k.key.empty()) continue;
    const bool rewritten = converted && k.kind == KludgeKind::kChrs;
    out.Field(k.key, rewritten ? std::string_view("CP437 2") : k.value);
  }
  for (const ControlLine& k : lines)
    if (k.key.empty()) out.Field(kOtherKludgeKey, k.line);
  // Room enough for any 16-bit conference number, at most the five digits of 65535, so to_chars
  // cannot fail.
  char digits[8];
  const char* end = std::to_chars(digits, digits + sizeof digits, conference).ptr;
  out.Field("Conference", std::string_view(digits, end - digits));
  out.SectionEnd();
}

// The converted text's CHRS line says what it now is.
void RewriteChrsLine(std::string& text) {
  // The mark at position at survives the replacement, so resuming at at + 1 stays correct even
  // though the text has changed length.
  for (std::size_t at = text.find(kKludgeMark); at != std::string::npos;
       at = text.find(kKludgeMark, at + 1)) {
    if (at > 0 && text[at - 1] != '\r' && text[at - 1] != '\n') continue;
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const Kludge k = SplitKludge(std::string_view(text).substr(at + 1, end - at - 1));
    if (!EqualIgnoringCase(k.keyword, "CHRS")) continue;
    // Replaces what lies between the mark and the line break, keeping both. The views in k point
    // into text and must not be used after this.
    text.replace(at + 1, end - at - 1, "CHRS: CP437 2");
  }
}

}  // namespace

// For callers whose facts were not already gathered by a reflow; those that have them call
// NoteExtendedText directly.
bool ScanExtendedText(std::string_view text, ExtendedMessage* message) {
  ScanText(text, message->facts);
  return NoteExtendedText(message);
}

// Needs message->facts filled for the current text. Returns whether to treat the text as UTF-8,
// either because its CHRS line says so or because it looks so. With several CHRS lines the last
// decides.
bool NoteExtendedText(ExtendedMessage* message) {
  const TextFacts& facts = message->facts;
  SplitControlLines(facts, message->control_lines);
  message->chrs_utf8 = false;
  for (const ControlLine& k : message->control_lines)
    if (k.kind == KludgeKind::kChrs) message->chrs_utf8 = SaysUtf8(k.value);
  message->valid_utf8 = facts.valid_utf8;
  message->line_end_bytes = facts.line_end_bytes;
  return message->chrs_utf8 || facts.LooksLikeUtf8();
}

// Settles the dialect and recodes the three name fields, resetting what the previous message left.
// UTF-8 goes out only if it was asked for and the text is UTF-8; any other mix becomes code page
// 437. Since record is overwritten, a second call with another verdict needs the record as it was
// read, which BuildMessageText restores.
void PrepareExtendedFields(FtiRecord& record, bool text_utf8, bool utf8_output,
                           ExtendedMessage* message, std::vector<Loss>* losses) {
  const bool out_utf8 = utf8_output && text_utf8;
  message->text_utf8 = text_utf8;
  message->dialect = out_utf8 ? TextDialect::kUtf8 : TextDialect::kCp437;
  message->converted = false;
  message->text.clear();
  // The fields as they go out, whole, in the order of kFields.
  std::array<std::string, 3>& fields = message->fields;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const FieldPlace& place = kFields[i];
    const std::string_view raw = FieldText(record.data() + place.offset, place.width);
    std::string& value = fields[i];
    value.clear();
    if (out_utf8) {
      // Fields may differ from the text in character set: one that is not valid UTF-8 is taken as
      // code page 437.
      if (IsValidUtf8(raw)) value = raw;
      else AppendCp437AsUtf8Text(value, raw);
      // The record gets a front that fits the QWK header without splitting a character; value
      // keeps the whole field for the QWKE lines and the section.
      PutField(record, place, Utf8Front(value, kQwkHeaderFieldWidth));
    } else if (text_utf8 || LooksLikeUtf8(raw)) {
      Cp437Losses found;
      // raw is a view of the record's own bytes, so the conversion has to finish before PutField
      // overwrites them.
      AppendUtf8AsCp437(value, raw, &found);
      AddLosses(place.name, found, losses);
      PutField(record, place, value);
    } else {
      value = raw;
    }
  }
  message->qwke_lines.clear();
  // 0xE3 would be a stray lead byte in UTF-8 text, hence the line feed in that dialect.
  AppendQwkeLines(message->qwke_lines, {fields[0], fields[1], fields[2]},
                  out_utf8 ? '\n' : static_cast<char>(kQwkLineEnd));
}

// Relies on PrepareExtendedFields for the dialect and an emptied message->text, to which it
// appends. When converted stays false, the reflow takes the text as read.
void ConvertExtendedText(std::string_view text, ExtendedMessage* message,
                         std::vector<Loss>* losses) {
  if (message->dialect == TextDialect::kUtf8) {
    // The text itself goes out unconverted; this trial conversion serves just to collect its
    // invalid bytes, and a valid text has none.
    if (losses && !message->valid_utf8) {
      Cp437Losses found;
      std::string ignored;
      AppendUtf8AsCp437(ignored, text, &found);
      // Characters without a code page 437 equivalent are no loss when the output is UTF-8.
      found.missing.clear();
      AddLosses("text", found, losses);
    }
    return;
  }
  if (message->text_utf8) {
    Cp437Losses found;
    AppendUtf8AsCp437(message->text, text, &found);
    RewriteChrsLine(message->text);
    message->converted = true;
    AddLosses("text", found, losses);
    // Counted after conversion, because that changes which bytes are 0xE3: the lead byte of a kana
    // disappears, while a Greek pi becomes 0xE3 in code page 437.
    AddLineEnds(std::count(message->text.begin(), message->text.end(), static_cast<char>(kQwkLineEnd)),
                losses);
  } else {
    AddLineEnds(message->line_end_bytes, losses);
  }
}

// Comes after ConvertExtendedText, whose converted flag decides whether the section's CHRS value
// is rewritten. It also sets message->read, which FinishMessage uses for the status byte.
void AppendExtendedSection(const FtiRecord& record, std::uint16_t conference,
                           std::uint32_t header_offset, ExtendedMessage* message,
                           std::string* headers, std::vector<Loss>* losses) {
  const std::uint16_t flags = GetWord(record.data() + fti::kFlags);
  message->read = (flags & fti_flags::kRead) != 0;
  AddDroppedFlags(flags, losses);
  AppendSection(*headers, header_offset, message->dialect == TextDialect::kUtf8, *message,
                conference, record, message->converted && message->chrs_utf8);
}

// Runs all the steps in one call for a text that no reflow has examined; record comes back with
// its fields recoded.
void PrepareExtendedMessage(FtiRecord& record, std::string_view text, std::uint16_t conference,
                            std::uint32_t header_offset, bool utf8_output,
                            ExtendedMessage* message, std::string* headers,
                            std::vector<Loss>* losses) {
  const bool text_utf8 = ScanExtendedText(text, message);
  PrepareExtendedFields(record, text_utf8, utf8_output, message, losses);
  ConvertExtendedText(text, message, losses);
  AppendExtendedSection(record, conference, header_offset, message, headers, losses);
}

// Reports what classic output drops, without touching the record. Here losses must not be null, as
// it is used unchecked.
void ClassicLosses(const FtiRecord& record, std::string_view text, std::vector<Loss>* losses) {
  TextFacts facts;
  ScanText(text, facts);
  std::vector<ControlLine> lines;
  SplitControlLines(facts, lines);
  bool chrs_utf8 = false;
  for (const ControlLine& k : lines)
    if (k.kind == KludgeKind::kChrs) chrs_utf8 = SaysUtf8(k.value);
  for (const FieldPlace& place : kFields) {
    const std::string_view raw = FieldText(record.data() + place.offset, place.width);
    // The detail gives sizes in bytes, the field's own and the header's limit.
    if (raw.size() > kQwkHeaderFieldWidth)
      losses->push_back({place.name, "cut", NumberToText(static_cast<std::int64_t>(raw.size())) +
                                                " -> " + NumberToText(kQwkHeaderFieldWidth)});
    // Lists each multi-byte character without asking whether code page 437 has it.
    if (LooksLikeUtf8(raw)) losses->push_back({place.name, "not-in-cp437", MultiByteCharacters(raw)});
  }
  // A text that claims UTF-8 but holds nothing beyond ASCII loses nothing, so it gets no entry.
  if ((chrs_utf8 || facts.LooksLikeUtf8()) && !MultiByteCharacters(text).empty())
    losses->push_back({"text", "not-in-cp437", MultiByteCharacters(text)});
  AddLineEnds(facts.line_end_bytes, losses);
  const std::uint16_t flags = GetWord(record.data() + fti::kFlags);
  if (flags & fti_flags::kRead) losses->push_back({"flags", "flag-dropped", "read"});
  AddDroppedFlags(flags, losses);
  // The address includes the point from an FMPT line. A recipient's address is not reported.
  if (std::optional<NetAddress> sender = AddressesOf(record, lines).sender)
    losses->push_back({"address", "address-dropped", NetAddressText(*sender)});
}

// One line per loss, five columns parted by tabs: conference, message number, field, kind and
// detail, such as 12, 345, flags, flag-dropped, crash. Appends, so the lines of earlier messages
// stay.
void AppendLossLines(std::string& out, std::uint16_t conference, std::uint16_t number,
                     const std::vector<Loss>& losses) {
  for (const Loss& loss : losses) {
    out.append(NumberToText(conference)).append("\t").append(NumberToText(number)).append("\t");
    out.append(loss.field).append("\t").append(loss.kind).append("\t").append(loss.detail);
    out += '\n';
  }
}

}  // namespace corvane
