#include "modes/qwk_bw/blue_wave_message.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/blue_wave_mail.h"
#include "formats/ftn_kludges.h"
#include "run/text.h"

namespace corvane {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "@MSGID: ..." and its kind: an at sign, a key of letters and hyphens, a colon.
bool IsAtKludge(std::string_view line) {
  if (line.size() < 3 || line[0] != '@') return false;
  std::size_t at = 1;
  while (at < line.size() && ((line[at] >= 'A' && line[at] <= 'Z') ||
                              (line[at] >= 'a' && line[at] <= 'z') || line[at] == '-'))
    ++at;
  return at > 1 && at < line.size() && line[at] == ':';
}

// A QWKE line carries the whole of a field whose header keeps its first 25 characters; one
// that does not continue the header's field is text of the message, and stays.
bool ContinuesField(std::string_view value, std::string_view header_field) {
  if (value.size() <= qwk::kNameWidth) return false;
  std::string start(value.substr(0, qwk::kNameWidth));
  while (!start.empty() && start.back() == ' ') start.pop_back();
  return EqualIgnoringCase(start, header_field);
}

void AppendKludgeLine(std::string& text, std::string_view kludge) {
  text.push_back('\x01');
  text.append(kludge).push_back('\r');
}

}  // namespace

MessageExtras ExtrasOfSection(const HeadersSection& section) {
  MessageExtras extras;
  for (const HeaderField& field : section.fields) {
    auto is = [&](std::string_view name) { return EqualIgnoringCase(field.key, name); };
    if (is("Sender")) extras.sender = field.value;
    else if (is("To")) extras.to = field.value;
    else if (is("Subject")) extras.subject = field.value;
    else if (is("WhenWritten")) extras.when_written = field.value;
    else if (is("SenderNetAddr")) extras.sender_net_addr = field.value;
    else if (is("Utf8")) extras.utf8 = EqualIgnoringCase(field.value, "true");
    else if (is("X-FTN-SEEN-BY")) extras.seen_by = field.value;
    else if (auto line = KludgeLineOfHeadersField(field.key, field.value))
      extras.kludges.push_back(std::move(*line));
  }
  return extras;
}

namespace {

// BlueWaveDate into out, which keeps its room from one message to the next.
void AssignBlueWaveDate(std::string& out, std::string_view qwk_date, std::string_view qwk_time,
                        std::optional<std::string_view> when_written) {
  const int month = TwoDigits(qwk_date, 0), day = TwoDigits(qwk_date, 3),
            year = TwoDigits(qwk_date, 6);
  const int hour = TwoDigits(qwk_time, 0), minute = TwoDigits(qwk_time, 3);
  if (month < 1 || month > 12 || day < 0 || year < 0 || hour < 0 || minute < 0) {
    out.assign(qwk_date).append("  ").append(qwk_time);
    return;
  }
  int second = when_written ? TwoDigits(*when_written, 12) : -1;
  if (second < 0 || second > 59) second = 0;
  char text[] = "DD Mon YY  HH:MM:SS";
  auto two = [&](std::size_t at, int n) {
    text[at] = static_cast<char>('0' + n / 10);
    text[at + 1] = static_cast<char>('0' + n % 10);
  };
  two(0, day);
  std::copy_n(kMonths[month - 1].data(), 3, text + 3);
  two(7, year);
  two(11, hour);
  two(14, minute);
  two(17, second);
  out.assign(text, sizeof text - 1);
}

}  // namespace

std::string BlueWaveDate(std::string_view qwk_date, std::string_view qwk_time,
                         std::optional<std::string_view> when_written) {
  std::string date;
  AssignBlueWaveDate(date, qwk_date, qwk_time, when_written);
  return date;
}

BlueWaveMessage MakeBlueWaveMessage(const QwkMessageFields& header, std::string_view blocks,
                                    const MessageExtras* extras) {
  BlueWaveMessage message;
  MakeBlueWaveMessage(header, blocks, extras, &message);
  return message;
}

void MakeBlueWaveMessage(const QwkMessageFields& header, std::string_view blocks,
                         const MessageExtras* extras, BlueWaveMessage* into) {
  const bool utf8 = extras && extras->utf8;
  // The padding of the last block: blanks, and NULs some doors write.
  while (!blocks.empty() && (blocks.back() == ' ' || blocks.back() == '\0')) blocks.remove_suffix(1);

  const char line_end = utf8 ? '\n' : static_cast<char>(kQwkLineEnd);
  // The line at start, without its end (a UTF-8 text may end its lines CR LF as well as
  // LF), and where the next one starts.
  auto line_at = [&](std::size_t start, std::size_t* next) {
    std::size_t end = blocks.find(line_end, start);
    if (end == std::string_view::npos) end = blocks.size();
    *next = std::min(end + 1, blocks.size());
    std::string_view line = blocks.substr(start, end - start);
    if (utf8 && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };

  BlueWaveMessage& message = *into;
  message.losses.missing.clear();
  message.losses.invalid.clear();
  std::string_view to = header.to, from = header.from, subject = header.subject;
  // The extensions' lines lead the text: the long-subject line, Synchronet's @-kludges,
  // then the QWKE lines and the empty line after them. Only the leading lines are looked
  // at one by one; body_start is where the text proper starts.
  std::vector<std::string_view> at_kludges;
  std::size_t body_start = 0, next = 0;
  // The long-subject line of older doors (BW-QWK writes it too): 0xFF, "@SUBJECT:", the
  // whole subject.
  constexpr std::string_view kLongSubject = "\xFF@SUBJECT:";
  if (const std::string_view line = line_at(0, &next);
      line.size() > kLongSubject.size() && EqualIgnoringCase(line.substr(0, kLongSubject.size()), kLongSubject)) {
    std::string_view value = line.substr(kLongSubject.size());
    // Padded with blanks to 60 characters, then a flag letter.
    if (value.size() > 60 && value.back() == 'N') value.remove_suffix(1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (ContinuesField(value, header.subject)) {
      subject = value;
      body_start = next;
    }
  }
  while (body_start < blocks.size()) {
    const std::string_view line = line_at(body_start, &next);
    if (!IsAtKludge(line)) break;
    at_kludges.push_back(line);
    body_start = next;
  }
  // QWKE lines are taken only where each carries the whole of a field the header cut: a
  // text that merely starts with "To: Bob" keeps that line.
  QwkeLines qwke;
  if (body_start < blocks.size()) {
    qwke = ParseQwkeLines(blocks.substr(body_start), std::string_view(&line_end, 1));
    const bool whole = (!qwke.to || ContinuesField(*qwke.to, header.to)) &&
                       (!qwke.from || ContinuesField(*qwke.from, header.from)) &&
                       (!qwke.subject || ContinuesField(*qwke.subject, header.subject));
    if (qwke.length > 0 && whole) {
      if (qwke.to) to = *qwke.to;
      if (qwke.from) from = *qwke.from;
      if (qwke.subject) subject = *qwke.subject;
      body_start = std::min(body_start + qwke.length, blocks.size());
    }
  }
  if (extras) {
    if (extras->sender) from = *extras->sender;
    if (extras->to) to = *extras->to;
    if (extras->subject) subject = *extras->subject;
  }

  auto put = [&](std::string& field, std::string_view value, std::size_t width) {
    field.clear();
    if (utf8) AppendUtf8AsCp437(field, value, &message.losses);
    else field.assign(value.substr(0, width));
    if (field.size() > width) field.resize(width);
  };
  put(message.from, from, kBlueWaveNameWidth);
  put(message.to, to, kBlueWaveNameWidth);
  put(message.subject, subject, kBlueWaveSubjectWidth);
  AssignBlueWaveDate(message.date, header.date, header.time,
                     extras ? extras->when_written : std::nullopt);
  message.number = header.number > 65535 ? 0 : static_cast<std::uint16_t>(header.number);
  message.reply_to = header.reference > 65535 ? 0 : static_cast<std::uint16_t>(header.reference);
  message.flags = 0;
  message.zone = message.net = message.node = 0;
  if (QwkStatusIsPrivate(header.status)) message.flags |= fti::kPrivateFlag;
  if (QwkStatusIsRead(header.status)) message.flags |= fti::kReadFlag;
  if (extras && extras->sender_net_addr)
    if (auto address = ParseNetAddress(*extras->sender_net_addr)) {
      message.zone = address->zone;
      message.net = address->net;
      message.node = address->node;
    }

  std::string& text = message.text;
  text.clear();
  text.reserve(blocks.size() + 64);
  text.push_back(kDatLeadingBlank);
  const std::string_view body = blocks.substr(body_start);
  if (extras) {
    // Writers that keep the kludges in the text too (BW-QWK's extended output does) would
    // show each twice: one already among the text's leading 0x01 lines stays there alone.
    std::vector<std::string_view> in_text;
    for (std::size_t start = 0; start < body.size() && body[start] == '\x01';) {
      std::size_t end = body.find(line_end, start);
      if (end == std::string_view::npos) end = body.size();
      std::string_view line = body.substr(start + 1, end - start - 1);
      if (utf8 && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      in_text.push_back(line);
      start = end + 1;
    }
    for (const std::string& kludge : extras->kludges)
      if (std::find(in_text.begin(), in_text.end(), kludge) == in_text.end()) AppendKludgeLine(text, kludge);
  }
  for (std::string_view kludge : at_kludges) AppendKludgeLine(text, kludge);
  if (!utf8) {
    // QWK's line end becomes the CR a Blue Wave text ends its lines with.
    const std::size_t at = text.size();
    text += body;
    char* const end = text.data() + text.size();
    for (char* p = text.data() + at; (p = static_cast<char*>(std::memchr(p, kQwkLineEnd, end - p)));) *p++ = '\r';
    if (!body.empty() && body.back() != static_cast<char>(kQwkLineEnd)) text.push_back('\r');
  } else {
    for (std::size_t start = 0; start < body.size();) {
      std::size_t end = body.find('\n', start);
      if (end == std::string_view::npos) end = body.size();
      std::string_view line = body.substr(start, end - start);
      // A UTF-8 text may end its lines CR LF as well as LF.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      AppendUtf8AsCp437(text, line, &message.losses);
      text.push_back('\r');
      start = end + 1;
    }
  }
  if (extras && extras->seen_by &&
      body.find(std::string("SEEN-BY: ").append(*extras->seen_by)) == std::string_view::npos)
    text.append("SEEN-BY: ").append(*extras->seen_by).push_back('\r');
}

}  // namespace corvane
