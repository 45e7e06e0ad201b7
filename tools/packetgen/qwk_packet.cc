/*
 * Generates a QWK packet from a seed, conference by conference. The maker appends each message to
 * one string and its extended description to another, and the writer streams both to their files.
 * The description is tied to the message by its byte offset, so the offset must be taken before
 * the message is written. CONTROL.DAT follows at the end, since it carries the total message
 * count.
 */
#include "packetgen/qwk_packet.h"

#include <algorithm>
#include <cstdio>

#include "formats/control_dat.h"
#include "formats/qwk_extended.h"
#include "formats/qwk_message.h"
#include "packetgen/blue_wave_packet.h"
#include "packetgen/board.h"
#include "packetgen/output_file.h"
#include "packetgen/random.h"
#include "run/calendar.h"

namespace corvane::packetgen {
namespace {

// 2023-01-01 on, UTC.
constexpr std::int32_t kFirstDate = 1672531200;
// Longer texts are cut to this many blocks when the text is padded.
constexpr int kMaxTextBlocks = 32767;

std::string Two(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// Pads with zeros on the left and leaves longer numbers whole: Digits(7, 4) is "0007". The max
// keeps a negative pad length from becoming a huge unsigned count.
std::string Digits(int n, int width) {
  std::string text = std::to_string(n);
  return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

// Message numbers and the clock run on through the whole packet, not per conference. Both
// references must outlive the maker, and random_ must be declared before text_, which is
// constructed from it.
class QwkMessageMaker {
 public:
  QwkMessageMaker(const QwkMailOptions& options, const Board& board)
      : options_(options), random_(SubSeed(options.seed, 3)), text_(random_), board_(board) {}

  // Appends the message (header and text blocks) to messages and its section to headers.
  // Returns whether it is to the user.
  bool Make(const Area& area, std::uint64_t offset, std::string& messages, std::string& headers,
            bool* long_fields) {
    std::string from = random_.Percent(4) ? board_.login_name : text_.PersonName();
    std::string to;
    bool personal = false;
    // Of 100 values, 8 go to the login name, 3 to the alias, 25 to "All" and 64 to random people.
    const int pick = random_.Below(100);
    if (pick < 8) {
      to = board_.login_name;
      personal = true;
    } else if (pick < 11) {
      to = board_.alias_name;
      personal = true;
    } else if (pick < 36) {
      to = "All";
    } else {
      to = text_.PersonName();
    }
    // Some names run past the header's 25 characters, as netmail and internet names do.
    if (random_.Percent(10)) from += " " + text_.PersonName() + "-Hopkins";
    // Personal names stay as they are, because a lengthened one would no longer match the user
    // while still being counted as personal.
    if (!personal && to != "All" && random_.Percent(10)) to += " Q. Verylongname-" + text_.Word();
    const std::string subject = text_.Subject(random_.Percent(30));
    *long_fields = from.size() > kQwkHeaderFieldWidth || to.size() > kQwkHeaderFieldWidth ||
                   subject.size() > kQwkHeaderFieldWidth;

    clock_ += random_.Between(60, 7200);
    const CalendarFields when = UnixToDate(clock_, 0).value();
    const int number = next_number_++;
    // 0 means no reference. Requiring a number above 20 keeps the reference at 1 or more.
    const int reference = number > 20 && random_.Percent(30) ? number - random_.Between(1, 20) : 0;
    // Two independent draws: read or unread first, then private, which turns '-' into '*' and ' '
    // into '+'. Personal messages are private 20% of the time, others 3%.
    char status = random_.Percent(20) ? '-' : ' ';
    if (random_.Percent(personal ? 20 : 3)) status = status == '-' ? '*' : '+';

    std::string text;
    // These lines must come first in the text; they carry the full names that the header cuts.
    if (options_.extended) AppendQwkeLines(text, {subject, to, from}, static_cast<char>(kQwkLineEnd));
    const std::vector<std::string> lines =
        text_.BodyLines(TargetTextBytes(random_, options_.message_size), to, "",
                        options_.message_size != MessageSize::kSmall);
    // A line of 200 characters becomes pieces of 79, 79 and 42. An empty line passes the at == 0
    // test once and so still yields its line end.
    for (const std::string& line : lines) {
      // QWK lines are at most 80 characters: a long paragraph goes on in the next line.
      for (std::size_t at = 0; at < line.size() || at == 0; at += 79) {
        text += line.substr(at, 79);
        text.push_back(static_cast<char>(kQwkLineEnd));
        if (line.empty()) break;
      }
    }
    text += "--- Tinmail 1.2";
    text.push_back(static_cast<char>(kQwkLineEnd));
    // Rounds up to whole blocks: with 128-byte blocks, 300 bytes need 3, and the resize below
    // fills them to 384 with blanks.
    const std::size_t blocks = std::min<std::size_t>((text.size() + kQwkBlockSize - 1) / kQwkBlockSize,
                                                     kMaxTextBlocks);
    text.resize(blocks * kQwkBlockSize, ' ');

    QwkHeader header = QwkHeader::Blank();
    header.bytes[qwk::kStatus] = static_cast<std::uint8_t>(status);
    header.SetText(qwk::kNumber, qwk::kNumberWidth, std::to_string(number));
    header.SetText(qwk::kDate, qwk::kDateWidth, Two(when.month) + "-" + Two(when.day) + "-" + Two(when.year));
    header.SetText(qwk::kTime, qwk::kTimeWidth, Two(when.hour) + ":" + Two(when.minute));
    header.SetText(qwk::kTo, qwk::kNameWidth, to);
    header.SetText(qwk::kFrom, qwk::kNameWidth, from);
    header.SetText(qwk::kSubject, qwk::kNameWidth, subject);
    header.SetText(qwk::kReference, qwk::kReferenceWidth, reference ? std::to_string(reference) : "");
    // The count includes the header block itself, so 3 blocks of text are recorded as 4. Readers
    // use it to step to the next message.
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, std::to_string(blocks + 1));
    header.bytes[qwk::kActive] = kQwkActive;
    header.SetWord(qwk::kConference, area.conference);
    // Keeps only the low 16 bits, so it wraps past 65535 while the number in text above goes on.
    header.SetWord(qwk::kLogicalNumber, static_cast<std::uint16_t>(number));
    messages.append(reinterpret_cast<const char*>(header.bytes.data()), header.bytes.size());
    messages += text;

    if (options_.extended) {
      // Offset is where this message's header block starts in MESSAGES.DAT, which is how a reader
      // pairs the section with its message.
      AppendHeadersSectionStart(headers, static_cast<std::uint32_t>(offset));
      AppendHeadersField(headers, "Utf8", "false");
      // Fourteen digits and a zero UTC offset, such as "20230101010203+0000 0".
      AppendHeadersField(headers, "WhenWritten",
                         Digits(when.year, 4) + Two(when.month) + Two(when.day) + Two(when.hour) +
                             Two(when.minute) + Two(when.second) + "+0000 0");
      AppendHeadersField(headers, "Sender", from);
      AppendHeadersField(headers, "To", to);
      AppendHeadersField(headers, "Subject", subject);
      char id[9];
      // This draw happens only in extended mode, so later messages of one seed differ between
      // extended and plain packets.
      std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(random_.Next()));
      AppendHeadersField(headers, "X-FTN-MSGID", "1:234/5 " + std::string(id));
      AppendHeadersField(headers, "Conference", std::to_string(area.conference));
      AppendHeadersSectionEnd(headers);
    }
    return personal;
  }

 private:
  const QwkMailOptions& options_;
  Random random_;
  TextMaker text_;
  const Board& board_;
  std::int32_t clock_ = kFirstDate;
  int next_number_ = 1;
};

}  // namespace

QwkMailSummary WriteQwkMailPacket(const QwkMailOptions& options) {
  std::uint64_t limit = options.messages;
  // Guarantees at least one limit; with both at 0 the message loop below would never end.
  if (options.size == 0 && limit == 0) limit = 100;
  const int conferences = std::max(1, options.conferences);
  const Board board = MakeBoard(options.seed, options.bbs_id, conferences);
  // Messages are grouped by conference in CONTROL.DAT's order, as boards write them; with
  // only a size given, each conference takes its share of the size.
  OutputFile messages_file(JoinPath(options.dir, "MESSAGES.DAT"));
  // Stays empty for a plain packet, so no HEADERS.DAT is created.
  std::optional<OutputFile> headers_file;
  if (options.extended) headers_file.emplace(JoinPath(options.dir, "HEADERS.DAT"));
  std::string block(kQwkBlockSize, ' ');
  // The text is exactly 22 characters, so the replacement keeps the block at its full size and the
  // first message starts on a block boundary.
  block.replace(0, 22, "Produced by packetgen ");
  messages_file.Write(block);

  QwkMessageMaker maker(options, board);
  QwkMailSummary summary;
  summary.conferences = conferences;
  std::string message, headers;
  for (int k = 0; k < conferences; ++k) {
    const Area& area = board.areas[static_cast<std::size_t>(k)];
    // Shares are cumulative: 100 messages over 3 conferences give goals of 33, 66 and 100. With
    // fewer messages than conferences some stay empty: a limit of 2 over 3 gives 0, 1 and 2.
    const std::uint64_t count_goal = limit * static_cast<std::uint64_t>(k + 1) / static_cast<std::uint64_t>(conferences);
    const std::uint64_t size_goal = options.size * static_cast<std::uint64_t>(k + 1) / static_cast<std::uint64_t>(conferences);
    // A goal counts only if its limit is set. With both set, a conference ends at whichever goal
    // is met first.
    while ((limit == 0 || summary.messages < count_goal) &&
           (options.size == 0 || messages_file.size() < size_goal)) {
      // Make appends, so both strings must be emptied first or earlier messages would be written
      // again.
      message.clear();
      headers.clear();
      bool long_fields = false;
      if (maker.Make(area, messages_file.size(), message, headers, &long_fields)) ++summary.personal;
      if (long_fields) ++summary.long_fields;
      messages_file.Write(message);
      if (headers_file) headers_file->Write(headers);
      ++summary.messages;
    }
  }
  summary.messages_bytes = messages_file.size();
  messages_file.Close();
  if (headers_file) headers_file->Close();

  ControlDat control;
  control.bbs_name = board.bbs_name;
  control.sysop_name = board.sysop_name;
  control.bbs_id = options.bbs_id;
  control.user_name = board.login_name;
  // Lists all conferences, including those that received no messages.
  for (const Area& area : board.areas) control.conferences.push_back({area.conference, area.title});
  // The date is a fixed text rather than the current time, which keeps the packet identical from
  // run to run.
  WriteWholeFile(JoinPath(options.dir, "CONTROL.DAT"),
                 BuildControlDat(control, "01-15-2026, 10:30:00", static_cast<std::int64_t>(summary.messages)));
  if (options.extended) {
    ToReaderExt toreader;
    toreader.alias = board.alias_name;
    for (const Area& area : board.areas) toreader.areas.push_back({area.conference, "aXE"});
    WriteWholeFile(JoinPath(options.dir, "TOREADER.EXT"), BuildToReaderExt(toreader));
  }
  return summary;
}

}  // namespace corvane::packetgen
