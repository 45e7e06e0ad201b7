#include "packetgen/reply_sets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "formats/inf_file.h"
#include "formats/qwk_message.h"
#include "packetgen/blue_wave_packet.h"
#include "packetgen/board.h"
#include "packetgen/output_file.h"
#include "packetgen/random.h"
#include "support/calendar.h"
#include "support/text.h"

namespace corvane::packetgen {

namespace {

namespace upi {
constexpr std::size_t kHeaderSize = 55, kRecordSize = 184;
constexpr std::size_t kFrom = 0, kTo = 36, kNameWidth = 36, kSubject = 72, kSubjectWidth = 72;
constexpr std::size_t kUnixTime = 144, kFileName = 148, kFileNameWidth = 13;
constexpr std::size_t kArea = 161, kAreaWidth = 21, kReplyFlags = 182;
constexpr std::uint16_t kReplyFlagsValue = 512;
constexpr std::uint8_t kPrivateBit = 0x40;  // in byte 182
}  // namespace upi

namespace upl {
constexpr std::size_t kHeaderSize = 256, kRecordSize = 320;
constexpr std::size_t kReaderVersion = 10, kReaderMajor = 30, kReaderMinor = 31;
constexpr std::size_t kReaderName = 32, kReaderNameWidth = 80;
constexpr std::size_t kHeaderLength = 112, kRecordLength = 114;
constexpr std::size_t kLoginName = 116, kAliasName = 160, kNameFieldWidth = 43;
constexpr std::size_t kReaderTear = 204, kReaderTearWidth = 16;
constexpr std::size_t kFrom = 0, kTo = 36, kNameWidth = 36, kSubject = 72, kSubjectWidth = 72;
constexpr std::size_t kAttributes = 152, kUnixTime = 156, kReplyTo = 160;
constexpr std::size_t kFileName = 164, kFileNameWidth = 13, kEchoTag = 177, kEchoTagWidth = 21;
constexpr std::uint16_t kPrivate = 0x0002, kIsReply = 0x0020;
}  // namespace upl

// 2024-01-01 to 2026-12-01, UTC: replies of this century, whose two-digit years matter.
constexpr std::int32_t kFirstDate = 1704067200, kLastDate = 1796083200;
// The zone Corvane assumes when TZ is unset.
constexpr int kZoneHours = kDefaultZoneHours;
constexpr std::uint8_t kUpiTag[4] = {'C', 'V', '1', '3'};

struct Reply {
  const Area* area = nullptr;
  std::string to, from, subject;
  std::int32_t unix_time = 0;
  std::string qwk_date, qwk_time;  // MM-DD-YY and HH:MM, local to kZoneHours
  bool is_private = false;
  std::uint16_t reference = 0;
  std::vector<std::string> lines;
};

std::string Two(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

class ReplyMaker {
 public:
  ReplyMaker(std::uint64_t seed, const Board& board, MessageSize size)
      : random_(SubSeed(seed, 3)), text_(random_), board_(board), size_(size) {}

  Reply Make() {
    Reply reply;
    reply.area = &board_.areas[random_.Below(static_cast<std::uint32_t>(board_.areas.size()))];
    reply.from = board_.login_name;
    UpperCase(reply.from);
    reply.to = random_.Percent(20) ? "All" : text_.PersonName();
    reply.subject = text_.Subject(random_.Percent(30));
    reply.unix_time = kFirstDate + static_cast<std::int32_t>(random_.Below(kLastDate - kFirstDate));
    const CalendarFields f = UnixToDate(reply.unix_time, kZoneHours).value();
    reply.qwk_date = Two(f.month) + "-" + Two(f.day) + "-" + Two(f.year);
    reply.qwk_time = Two(f.hour) + ":" + Two(f.minute);
    reply.is_private = random_.Percent(8);
    if (random_.Percent(60)) reply.reference = static_cast<std::uint16_t>(random_.Between(1, 65535));
    const bool small = size_ == MessageSize::kSmall;
    const int target = small ? random_.Between(150, 300) : random_.Between(400, 2000);
    reply.lines = text_.BodyLines(target, reply.to, reply.reference && reply.to != "All" ? reply.to : "",
                                  false);
    if (!small && random_.Percent(50)) {
      reply.lines.push_back("");
      reply.lines.push_back("... " + text_.Line(20, 60));
    }
    return reply;
  }

  Random& random() { return random_; }

 private:
  Random random_;
  TextMaker text_;
  const Board& board_;
  MessageSize size_;
};

// The text blocks of a QWK message: each line ended by 0xE3, blanks to whole blocks.
std::string QwkText(const Reply& reply) {
  std::string text;
  for (const std::string& line : reply.lines) {
    text += line;
    text += static_cast<char>(kQwkLineEnd);
  }
  text.resize((text.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize, ' ');
  return text;
}

QwkHeader QwkReplyHeader(const Reply& reply, std::size_t text_bytes) {
  QwkHeader header = QwkHeader::Blank();
  if (reply.is_private) header.bytes[qwk::kStatus] = '*';
  header.SetText(qwk::kNumber, qwk::kNumberWidth, std::to_string(reply.area->conference));
  header.SetText(qwk::kDate, qwk::kDateWidth, reply.qwk_date);
  header.SetText(qwk::kTime, qwk::kTimeWidth, reply.qwk_time);
  header.SetText(qwk::kTo, qwk::kNameWidth, reply.to);
  header.SetText(qwk::kFrom, qwk::kNameWidth, reply.from);
  header.SetText(qwk::kSubject, qwk::kNameWidth, reply.subject);
  if (reply.reference) header.SetText(qwk::kReference, qwk::kReferenceWidth, std::to_string(reply.reference));
  header.SetText(qwk::kBlocks, qwk::kBlocksWidth, std::to_string(text_bytes / kQwkBlockSize + 1));
  header.bytes[qwk::kActive] = kQwkActive;
  header.SetWord(qwk::kConference, reply.area->conference);
  header.SetWord(qwk::kLogicalNumber, 0);
  header.bytes[qwk::kNetTag] = ' ';
  return header;
}

// A header field as REP-BW carries it into a Blue Wave record: the QWK field's text without
// its trailing blanks.
std::string BlueWaveText(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Board ReplyBoard(const ReplyOptions& options) {
  if (options.replies < 0) throw std::runtime_error("the number of replies cannot be negative");
  return MakeBoard(options.seed, options.bbs_id, std::max(1, options.conferences));
}

}  // namespace

ReplySummary WriteQwkReplyPacket(const ReplyOptions& options) {
  const Board board = ReplyBoard(options);
  ReplyMaker maker(options.seed, board, options.message_size);
  OutputFile packet(JoinPath(options.dir, options.bbs_id + ".MSG"));
  const QwkBlock first = ReplyPacketBlock(options.bbs_id);
  packet.Write(first.data(), first.size());
  ReplySummary summary;
  for (int i = 0; i < options.replies; ++i) {
    const Reply reply = maker.Make();
    const std::string text = QwkText(reply);
    const QwkHeader header = QwkReplyHeader(reply, text.size());
    packet.Write(header.bytes.data(), header.bytes.size());
    packet.Write(text);
    ++summary.replies;
    summary.private_replies += reply.is_private;
    summary.text_bytes += text.size();
  }
  packet.Close();
  WriteWholeFile(JoinPath(options.dir, options.bbs_id + ".INF"), InfFileBytes(board));
  return summary;
}

ReplySummary WriteUpiReplySet(const ReplyOptions& options) {
  const Board board = ReplyBoard(options);
  ReplyMaker maker(options.seed, board, options.message_size);
  OutputFile upi_file(JoinPath(options.dir, options.bbs_id + ".UPI"));
  OutputFile upl_file(JoinPath(options.dir, options.bbs_id + ".UPL"));

  std::array<std::uint8_t, upi::kHeaderSize> upi_header{};
  PutField(upi_header.data(), 0, 9, "Corvane ");
  std::copy(std::begin(kUpiTag), std::end(kUpiTag), upi_header.begin() + 9);
  for (std::size_t k = 14; k < upi::kHeaderSize; ++k) {
    upi_header[k] = static_cast<std::uint8_t>(maker.random().Below(255));
  }
  upi_file.Write(upi_header.data(), upi_header.size());

  std::array<std::uint8_t, upl::kHeaderSize> upl_header{};
  PutField(upl_header.data(), 0, 10, "Corvane  ");
  std::string program_text = "BlueWave <-> QWK message converter by Harwick";
  program_text.resize(upl::kReaderNameWidth, ' ');
  std::copy(program_text.begin(), program_text.end(), upl_header.begin() + upl::kReaderName);
  PutWord(upl_header.data() + upl::kHeaderLength, upl::kHeaderSize);
  PutWord(upl_header.data() + upl::kRecordLength, upl::kRecordSize);
  const std::vector<std::uint8_t> inf = InfFileBytes(board);
  std::copy_n(inf.begin() + inf::kLoginName, upl::kNameFieldWidth, upl_header.begin() + upl::kLoginName);
  std::copy_n(inf.begin() + inf::kAliasName, upl::kNameFieldWidth, upl_header.begin() + upl::kAliasName);
  upl_file.Write(upl_header.data(), upl_header.size());

  std::map<std::uint16_t, int> next_sequence;
  ReplySummary summary;
  for (int i = 0; i < options.replies; ++i) {
    const Reply reply = maker.Make();
    int& sequence = next_sequence[reply.area->conference];
    if (++sequence > 999) {
      throw std::runtime_error("more than 999 replies in conference " + reply.area->number);
    }
    const std::string name =
        reply.area->number + "." + static_cast<char>('0' + sequence / 100) + Two(sequence);
    // The QWK header fields, as REP-BW reads them from the reply packet.
    const QwkHeader header = QwkReplyHeader(reply, 0);
    const std::string to = BlueWaveText(header.Text(qwk::kTo, qwk::kNameWidth), qwk::kNameWidth);
    const std::string from = BlueWaveText(header.Text(qwk::kFrom, qwk::kNameWidth), qwk::kNameWidth);
    const std::string subject = BlueWaveText(header.Text(qwk::kSubject, qwk::kNameWidth), qwk::kNameWidth);
    const std::int32_t unix_time = DateTextToUnix(reply.qwk_date + reply.qwk_time, kZoneHours);

    std::array<std::uint8_t, upi::kRecordSize> upi_record{};
    PutField(upi_record.data(), upi::kFrom, upi::kNameWidth, from);
    PutField(upi_record.data(), upi::kTo, upi::kNameWidth, to);
    PutField(upi_record.data(), upi::kSubject, upi::kSubjectWidth, subject);
    PutLong(upi_record.data() + upi::kUnixTime, static_cast<std::uint32_t>(unix_time));
    PutField(upi_record.data(), upi::kFileName, upi::kFileNameWidth, name);
    PutField(upi_record.data(), upi::kArea, upi::kAreaWidth, reply.area->echo_tag);
    PutWord(upi_record.data() + upi::kReplyFlags, upi::kReplyFlagsValue);
    if (reply.is_private) upi_record[upi::kReplyFlags] |= upi::kPrivateBit;
    upi_file.Write(upi_record.data(), upi_record.size());

    std::array<std::uint8_t, upl::kRecordSize> upl_record{};
    PutField(upl_record.data(), upl::kFrom, upl::kNameWidth, from);
    PutField(upl_record.data(), upl::kTo, upl::kNameWidth, to);
    PutField(upl_record.data(), upl::kSubject, upl::kSubjectWidth, subject);
    std::uint16_t attributes = 0;
    if (reply.is_private) attributes |= upl::kPrivate;
    if (reply.reference) {
      attributes |= upl::kIsReply;
      PutLong(upl_record.data() + upl::kReplyTo, reply.reference);
    }
    PutWord(upl_record.data() + upl::kAttributes, attributes);
    PutLong(upl_record.data() + upl::kUnixTime, static_cast<std::uint32_t>(unix_time));
    PutField(upl_record.data(), upl::kFileName, upl::kFileNameWidth, name);
    PutField(upl_record.data(), upl::kEchoTag, upl::kEchoTagWidth, reply.area->echo_tag);
    upl_file.Write(upl_record.data(), upl_record.size());

    // The text blocks with each line end as CR LF; the padding of the last block stays.
    std::string text;
    for (char c : QwkText(reply)) {
      if (static_cast<std::uint8_t>(c) == kQwkLineEnd) text += "\r\n";
      else text += c;
    }
    WriteWholeFile(JoinPath(options.dir, name), text);
    ++summary.replies;
    summary.private_replies += reply.is_private;
    summary.text_bytes += text.size();
  }
  upi_file.Close();
  upl_file.Close();
  WriteWholeFile(JoinPath(options.dir, options.bbs_id + ".INF"), inf);
  return summary;
}

ReplySummary WriteUplReplySet(const ReplyOptions& options) {
  const Board board = ReplyBoard(options);
  ReplyMaker maker(options.seed, board, options.message_size);
  OutputFile upl_file(JoinPath(options.dir, options.bbs_id + ".UPL"));

  std::array<std::uint8_t, upl::kHeaderSize> header{};
  PutField(header.data(), upl::kReaderVersion, 20, "1.2");
  header[upl::kReaderMajor] = 1;
  header[upl::kReaderMinor] = 2;
  PutField(header.data(), upl::kReaderName, upl::kReaderNameWidth, "Tinmail offline reader");
  PutWord(header.data() + upl::kHeaderLength, upl::kHeaderSize);
  PutWord(header.data() + upl::kRecordLength, upl::kRecordSize);
  PutField(header.data(), upl::kLoginName, upl::kNameFieldWidth, board.login_name);
  PutField(header.data(), upl::kAliasName, upl::kNameFieldWidth, board.alias_name);
  PutField(header.data(), upl::kReaderTear, upl::kReaderTearWidth, "Tinmail");
  upl_file.Write(header.data(), header.size());

  ReplySummary summary;
  for (int i = 0; i < options.replies; ++i) {
    const Reply reply = maker.Make();
    if (i > 99999) throw std::runtime_error("more than 100000 replies");
    char name[16];
    std::snprintf(name, sizeof name, "%05d.MSG", i);

    std::array<std::uint8_t, upl::kRecordSize> record{};
    std::string from = board.login_name;
    PutField(record.data(), upl::kFrom, upl::kNameWidth, from);
    PutField(record.data(), upl::kTo, upl::kNameWidth, reply.to);
    PutField(record.data(), upl::kSubject, upl::kSubjectWidth, reply.subject);
    std::uint16_t attributes = 0;
    if (reply.is_private) attributes |= upl::kPrivate;
    if (reply.reference) {
      attributes |= upl::kIsReply;
      PutLong(record.data() + upl::kReplyTo, reply.reference);
    }
    PutWord(record.data() + upl::kAttributes, attributes);
    PutLong(record.data() + upl::kUnixTime, static_cast<std::uint32_t>(reply.unix_time));
    PutField(record.data(), upl::kFileName, upl::kFileNameWidth, name);
    PutField(record.data(), upl::kEchoTag, upl::kEchoTagWidth, reply.area->echo_tag);
    upl_file.Write(record.data(), record.size());

    // Readers of this kind end every line with CR LF and the text with a line of one blank.
    std::string text;
    for (const std::string& line : reply.lines) text += line + "\r\n";
    text += " \r\n";
    WriteWholeFile(JoinPath(options.dir, name), text);
    ++summary.replies;
    summary.private_replies += reply.is_private;
    summary.text_bytes += text.size();
  }
  upl_file.Close();
  WriteWholeFile(JoinPath(options.dir, options.bbs_id + ".INF"), InfFileBytes(board));
  return summary;
}

}  // namespace corvane::packetgen
