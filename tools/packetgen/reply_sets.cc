/*
 * Writes sets of generated replies to disk in three packet layouts, each with a matching .INF.
 * Each writer builds a board from the options, constructs a ReplyMaker on it, then takes one Reply
 * at a time through formatting, writing and the summary. QwkReplyHeader and QwkText serve both the
 * QWK writer and the UPI writer, which derives its own fields and text from the QWK form of a
 * reply; the UPL writer works from the Reply directly. Random choices follow from the seed, and
 * the order of the draws decides the output. An exception thrown midway can leave a set half
 * written.
 */
#include "packetgen/reply_sets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

#include "formats/inf_file.h"
#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "packetgen/blue_wave_packet.h"
#include "packetgen/board.h"
#include "packetgen/output_file.h"
#include "packetgen/random.h"
#include "run/calendar.h"
#include "formats/little_endian.h"
#include "run/text.h"

namespace corvane::packetgen {

namespace {

// Fields of a level-3 reader's .UPL header that Corvane's own header leaves empty.
namespace upl_reader {
constexpr std::size_t kVersion = 10, kVersionWidth = 20, kMajor = 30, kMinor = 31;
constexpr std::size_t kNameWidth = 44, kTear = 204, kTearWidth = 16;
}  // namespace upl_reader

// 2024-01-01 to 2026-12-01, UTC: replies of this century, whose two-digit years matter.
constexpr std::int32_t kFirstDate = 1704067200, kLastDate = 1796083200;
// The zone the replies are dated in: 5 hours west of UTC, no summer time (TZ=EST5).
constexpr int kZoneOffset = 5 * 3600;

struct Reply {
  // Points into the board's areas, so the Board must outlive the Reply and its areas must not be
  // resized meanwhile.
  const Area* area = nullptr;
  std::string to, from, subject;
  std::int32_t unix_time = 0;
  std::string qwk_date, qwk_time;  // MM-DD-YY and HH:MM, local to kZoneOffset
  bool is_private = false;
  // 0 means the reply refers to no message; Make draws real references from 1 up.
  std::uint16_t reference = 0;
  std::vector<std::string> lines;
};

// The last two decimal digits of a non-negative n: 7 gives "07", 2026 gives "26", 123 gives "23".
std::string Two(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

class ReplyMaker {
 public:
  // text_ keeps a reference to random_, so texts and the draws made directly in Make share one
  // sequence. A copied ReplyMaker would still draw its texts from the original's generator. The
  // board is held by reference too and must outlive the maker.
  ReplyMaker(std::uint64_t seed, const Board& board, MessageSize size)
      : random_(SubSeed(seed, 3)), text_(random_), board_(board), size_(size) {}

  // Every draw moves the shared generator on, so adding, dropping or reordering one changes the
  // rest of this reply and the replies after it for a given seed.
  Reply Make() {
    Reply reply;
    reply.area = &board_.areas[random_.Below(static_cast<std::uint32_t>(board_.areas.size()))];
    reply.from = board_.login_name;
    UpperCase(reply.from);
    reply.to = random_.Percent(20) ? "All" : text_.PersonName();
    reply.subject = text_.Subject(random_.Percent(30));
    reply.unix_time = kFirstDate + static_cast<std::int32_t>(random_.Below(kLastDate - kFirstDate));
    // The local date can fall before the UTC one: a unix_time of 1704067200 is 2024-01-01 00:00
    // UTC but becomes "12-31-23" and "19:00" here.
    const CalendarFields f = UnixToDate(reply.unix_time, kZoneOffset).value();
    reply.qwk_date = Two(f.month) + "-" + Two(f.day) + "-" + Two(f.year);
    reply.qwk_time = Two(f.hour) + ":" + Two(f.minute);
    reply.is_private = random_.Percent(8);
    if (random_.Percent(60)) reply.reference = static_cast<std::uint16_t>(random_.Between(1, 65535));
    const bool small = size_ == MessageSize::kSmall;
    const int target = small ? random_.Between(150, 300) : random_.Between(400, 2000);
    // A quote needs somebody to quote, so the quoted name is empty when there is no reference or
    // the reply goes to "All".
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
  // Rounds up to whole blocks: with 128-byte blocks, 300 bytes grow to 384, while 384 stay 384.
  // Appending the line ends first keeps the padding outside the last line.
  text.resize((text.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize, ' ');
  return text;
}

QwkHeader QwkReplyHeader(const Reply& reply, std::size_t text_bytes) {
  QwkHeader header = QwkHeader::Blank();
  if (reply.is_private) header.bytes[qwk::kStatus] = '*';
  // The message number field of a reply carries the conference number as text; the same number
  // goes in binary into kConference below.
  header.SetText(qwk::kNumber, qwk::kNumberWidth, std::to_string(reply.area->conference));
  header.SetText(qwk::kDate, qwk::kDateWidth, reply.qwk_date);
  header.SetText(qwk::kTime, qwk::kTimeWidth, reply.qwk_time);
  header.SetText(qwk::kTo, qwk::kNameWidth, reply.to);
  header.SetText(qwk::kFrom, qwk::kNameWidth, reply.from);
  header.SetText(qwk::kSubject, qwk::kNameWidth, reply.subject);
  if (reply.reference) header.SetText(qwk::kReference, qwk::kReferenceWidth, std::to_string(reply.reference));
  // The count includes the header's own block, so 384 bytes of text in 128-byte blocks give 4.
  // text_bytes must be a whole number of blocks, as QwkText returns it, since the division drops a
  // remainder.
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

// Names, subject and time are passed separately from the reply because the callers differ:
// WriteUpiReplySet hands over values that went through a QWK header, WriteUplReplySet the full
// ones.
UplRecord UplReplyRecord(const Reply& reply, const std::string& from, const std::string& to,
                         const std::string& subject, std::int32_t unix_time,
                         const std::string& file_name) {
  UplRecord record;
  record.SetText(upl::kFrom, upl::kNameWidth, from);
  record.SetText(upl::kTo, upl::kNameWidth, to);
  record.SetText(upl::kSubject, upl::kSubjectWidth, subject);
  std::uint16_t attributes = 0;
  if (reply.is_private) attributes |= upl::kPrivate;
  if (reply.reference) {
    attributes |= upl::kIsReply;
    record.SetLong(upl::kReplyTo, reply.reference);
  }
  record.SetWord(upl::kAttribute, attributes);
  record.SetLong(upl::kUnixTime, unix_time);
  record.SetText(upl::kFileName, upl::kFileNameWidth, file_name);
  record.SetText(upl::kEchoTag, upl::kEchoTagWidth, reply.area->echo_tag);
  return record;
}

// Called before a writer opens its files, so a negative count leaves no output behind. Zero
// replies are accepted and give a set with headers but no messages; a conference count below 1 is
// raised to 1 because Make has to pick an area.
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
    // Counts the padded text, blanks included, but not the header block.
    summary.Add(reply.is_private, text.size());
  }
  packet.Close();
  WriteWholeFile(JoinPath(options.dir, options.bbs_id + ".INF"), InfFileBytes(board));
  return summary;
}

// The .UPI and .UPL grow in step: the records at the same position in both describe one reply and
// name the same text file.
ReplySummary WriteUpiReplySet(const ReplyOptions& options) {
  const Board board = ReplyBoard(options);
  ReplyMaker maker(options.seed, board, options.message_size);
  OutputFile upi_file(JoinPath(options.dir, options.bbs_id + ".UPI"));
  OutputFile upl_file(JoinPath(options.dir, options.bbs_id + ".UPL"));

  // The header as REP-BW builds it, with filler bytes from the seed instead of a clock.
  UpiHeader upi_header{};
  std::copy(kUpiProgramId.begin(), kUpiProgramId.end(), upi_header.begin() + upi::kProgramId);
  std::copy(kUpiProgramTag.begin(), kUpiProgramTag.end(), upi_header.begin() + upi::kProgramTag);
  for (std::size_t k = 0; k < upi::kFillerWidth; ++k) {
    // These draws come from the maker's own generator, so the replies start kFillerWidth draws
    // later than in the other two writers given the same options.
    upi_header[upi::kFiller + k] = static_cast<std::uint8_t>(maker.random().Below(255));
  }
  upi_file.Write(upi_header.data(), upi_header.size());
  // Built before the loop because the .UPL header is derived from its first bytes; the same bytes
  // are written out as the .INF at the end.
  const std::vector<std::uint8_t> inf = InfFileBytes(board);
  const UplHeader upl_header =
      BuildUplHeader(std::span<const std::uint8_t>(inf).first(inf::kNamesPrefixSize));
  upl_file.Write(upl_header.data(), upl_header.size());

  // Last number used in each conference. A conference seen for the first time starts at 0, so its
  // first file gets 001.
  std::map<std::uint16_t, int> next_sequence;
  ReplySummary summary;
  for (int i = 0; i < options.replies; ++i) {
    const Reply reply = maker.Make();
    int& sequence = next_sequence[reply.area->conference];
    // The file extension has three digits, so a thousandth reply in one conference has no name.
    if (++sequence > 999) {
      throw std::runtime_error("more than 999 replies in conference " + reply.area->number);
    }
    // For area number 12, sequence 7 gives "12.007" and 123 gives "12.123": one digit for the
    // hundreds, then Two for the rest.
    const std::string name =
        reply.area->number + "." + static_cast<char>('0' + sequence / 100) + Two(sequence);
    // The QWK header fields, as REP-BW reads them from the reply packet.
    const QwkHeader header = QwkReplyHeader(reply, 0);
    // Going through the QWK header cuts long values to kNameWidth, so a long subject is shorter
    // here than in WriteUplReplySet.
    const std::string to = BlueWaveText(header.Text(qwk::kTo, qwk::kNameWidth), qwk::kNameWidth);
    const std::string from = BlueWaveText(header.Text(qwk::kFrom, qwk::kNameWidth), qwk::kNameWidth);
    const std::string subject = BlueWaveText(header.Text(qwk::kSubject, qwk::kNameWidth), qwk::kNameWidth);
    // The text holds no seconds, so the time falls back to the whole minute. Date and time are
    // joined without a separator, as in "12-31-2319:00".
    const std::int32_t unix_time = DateTextToUnix(reply.qwk_date + reply.qwk_time, kZoneOffset);

    UpiRecord upi_record;
    upi_record.SetText(upi::kFrom, upi::kNameWidth, from);
    upi_record.SetText(upi::kTo, upi::kNameWidth, to);
    upi_record.SetText(upi::kSubject, upi::kSubjectWidth, subject);
    upi_record.SetLong(upi::kUnixTime, unix_time);
    upi_record.SetText(upi::kFileName, upi::kFileNameWidth, name);
    upi_record.SetText(upi::kArea, upi::kAreaWidth, reply.area->echo_tag);
    upi_record.SetWord(upi::kReplyFlags, upi::kReplyFlagsWritten);
    // Must follow the SetWord, which would overwrite the flag.
    if (reply.is_private) upi_record.bytes[upi::kReplyFlags] |= upi::kPrivateFlag;
    upi_file.Write(upi_record.bytes.data(), upi_record.bytes.size());

    const UplRecord upl_record = UplReplyRecord(reply, from, to, subject, unix_time, name);
    upl_file.Write(upl_record.bytes.data(), upl_record.bytes.size());

    // The text blocks with each line end as CR LF; the padding of the last block stays.
    std::string text;
    for (char c : QwkText(reply)) {
      // The cast matters where char is signed: 0xE3 would then compare as a negative number and
      // never match kQwkLineEnd.
      if (static_cast<std::uint8_t>(c) == kQwkLineEnd) text += "\r\n";
      else text += c;
    }
    WriteWholeFile(JoinPath(options.dir, name), text);
    // Each line end has grown by one byte, so 384 bytes holding 10 lines count as 394 here.
    summary.Add(reply.is_private, text.size());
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

  UplHeader header{};
  PutField(header.data(), upl_reader::kVersion, upl_reader::kVersionWidth, "1.2");
  header[upl_reader::kMajor] = 1;
  header[upl_reader::kMinor] = 2;
  PutField(header.data(), upl::kProgramText, upl::kProgramTextWidth, "Tinmail offline reader");
  PutWord(header.data() + upl::kHeaderLength, kUplHeaderSize);
  PutWord(header.data() + upl::kRecordLength, kUplRecordSize);
  PutField(header.data(), upl::kLoginName, upl_reader::kNameWidth, board.login_name);
  PutField(header.data(), upl::kAliasName, upl_reader::kNameWidth, board.alias_name);
  PutField(header.data(), upl_reader::kTear, upl_reader::kTearWidth, "Tinmail");
  upl_file.Write(header.data(), header.size());

  ReplySummary summary;
  for (int i = 0; i < options.replies; ++i) {
    const Reply reply = maker.Make();
    // i starts at 0, so 100000 replies fit into the five digits, 00000.MSG to 99999.MSG.
    if (i > 99999) throw std::runtime_error("more than 100000 replies");
    char name[16];
    std::snprintf(name, sizeof name, "%05d.MSG", i);

    // The sender keeps the case of the board's login name, unlike reply.from, which is in
    // capitals; the time keeps its seconds.
    const UplRecord record =
        UplReplyRecord(reply, board.login_name, reply.to, reply.subject, reply.unix_time, name);
    upl_file.Write(record.bytes.data(), record.bytes.size());

    // Readers of this kind end every line with CR LF and the text with a line of one blank.
    std::string text;
    for (const std::string& line : reply.lines) text += line + "\r\n";
    text += " \r\n";
    WriteWholeFile(JoinPath(options.dir, name), text);
    summary.Add(reply.is_private, text.size());
  }
  upl_file.Close();
  WriteWholeFile(JoinPath(options.dir, options.bbs_id + ".INF"), InfFileBytes(board));
  return summary;
}

}  // namespace corvane::packetgen
