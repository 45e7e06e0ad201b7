/*
 * Generates a mail packet from a seed by streaming records and texts to disk and keeping only
 * per-area tallies. The writer plans the areas, gives each a random weight, and then fills them in
 * turn up to their share of the size or message limit. For each message the maker builds the index
 * record and the text, and the writer stamps in the text's position before writing both. The area
 * index and the board file come last, because they need the final tallies and the final number of
 * areas. The same options give the same bytes, as long as the order of random draws stays as it
 * is.
 */
#include "packetgen/blue_wave_packet.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "formats/blue_wave_mail.h"
#include "formats/qwk_message.h"
#include "packetgen/board.h"
#include "packetgen/output_file.h"
#include "packetgen/random.h"
#include "run/calendar.h"
#include "formats/little_endian.h"

namespace corvane::packetgen {

namespace {

// The .MIX record holds an area's message count in 16 bits, so an area is closed at this number.
constexpr std::uint32_t kMaxAreaMessages = 65535;
// Less than half of kMaxAreaMessages, to leave room for heavily weighted areas and for messages
// smaller than the estimate.
constexpr std::uint64_t kMessagesPerPlannedArea = 30000;
// 2023-01-01 to 2026-06-01, UTC.
constexpr std::int32_t kFirstDate = 1672531200, kLastDate = 1780272000;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Keeps the last two decimal digits, so it serves for years too: 2024 gives "24" and 7 gives "07".
std::string Two(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// "DD Mon YY  HH:MM:SS" or "MM-DD-YY  HH:MM", the two forms Blue Wave doors write.
std::string DateText(std::int32_t unix_time, bool fido_form) {
  // value() throws if the time cannot be turned into a date, so a bad clock ends the run instead
  // of writing a wrong date.
  const CalendarFields f = UnixToDate(unix_time, 0).value();
  if (fido_form) {
    return Two(f.day) + " " + kMonths[f.month - 1] + " " + Two(f.year) + "  " + Two(f.hour) +
           ":" + Two(f.minute) + ":" + Two(f.second);
  }
  return Two(f.month) + "-" + Two(f.day) + "-" + Two(f.year) + "  " + Two(f.hour) + ":" +
         Two(f.minute);
}

// The running state of one area. first_record and the two counts end up in the .MIX record, while
// next_number and clock carry over from one message of the area to the next.
struct AreaState {
  Area area;
  // The area's share of the packet relative to the other areas. It must stay above 0, because the
  // sum of the weights is a divisor.
  int weight = 1;
  std::uint32_t first_record = 0;
  std::uint32_t messages = 0;
  std::uint32_t personal = 0;
  std::uint32_t next_number = 1;
  std::int32_t clock = kFirstDate;
};

// Draws from a seed derived from the index, so an area opened late in the run gets the same
// settings as if it had been planned, and disturbs no other draws.
AreaState StartArea(std::uint64_t seed, int index) {
  Random random(SubSeed(seed, 1000 + static_cast<std::uint64_t>(index)));
  AreaState state;
  state.area = MakeArea(index);
  state.weight = random.Between(1, 8);
  state.next_number = static_cast<std::uint32_t>(random.Between(1, 20000));
  // Starts the clock at least 60 days before kLastDate, leaving room for messages to move it
  // forward.
  state.clock = kFirstDate + static_cast<std::int32_t>(random.Below(kLastDate - kFirstDate - 86400 * 60));
  return state;
}

struct MessageText {
  std::string bytes;
  bool personal = false;
};

// Turns random draws into messages. It keeps a reference to the board, which must outlive it;
// per-area progress lives in the AreaState passed to Make.
class MessageMaker {
 public:
  MessageMaker(std::uint64_t seed, const Board& board, MessageSize size)
      : random_(SubSeed(seed, 2)), text_(random_), board_(board), size_(size) {}

  // Fills record (all but the text position) and returns the text, without its leading blank.
  MessageText Make(AreaState& area, std::uint8_t* record) {
    MessageText message;
    const std::string from = random_.Percent(4) ? board_.login_name : text_.PersonName();
    std::string to;
    // One draw from 0 to 99 splits the addressees: 8% login name, 4% the same name in capitals, 3%
    // alias, 2% a near miss that is not counted as personal, 25% "All" and the remaining 58%
    // random people. A reader that compares names with case will therefore find fewer personal
    // messages than the summary reports.
    const int pick = random_.Below(100);
    if (pick < 8) {
      to = board_.login_name;
      message.personal = true;
    } else if (pick < 12) {
      to = "JOHN SMITH";
      message.personal = true;
    } else if (pick < 15) {
      to = board_.alias_name;
      message.personal = true;
    } else if (pick < 17) {
      to = "John Smythe";
    } else if (pick < 42) {
      to = "All";
    } else {
      to = text_.PersonName();
    }
    const std::string subject = text_.Subject(random_.Percent(30));
    area.clock += random_.Between(60, 7200);
    const bool fido_form = random_.Percent(50);
    const std::uint32_t number = area.next_number;
    // Numbers run from 1 to 65535 and wrap to 1, never giving 0: 65534 leads to 65535, and 65535 %
    // 65535 + 1 is 1.
    area.next_number = area.next_number % 65535 + 1;
    if (random_.Percent(5)) area.next_number = area.next_number % 65535 + 1;  // a deleted one
    std::uint16_t reply_to = 0;
    // A reply points 1 to 20 numbers back. The test for number > 20 keeps the result at 1 or more,
    // since 0 stands for no reply: number 21 can give 1 to 20.
    if (number > 20 && random_.Percent(30)) reply_to = static_cast<std::uint16_t>(number - random_.Between(1, 20));
    std::uint16_t flags = 0;
    if (random_.Percent(message.personal ? 20 : 3)) flags |= fti::kPrivateFlag;

    const std::uint16_t zone = static_cast<std::uint16_t>(random_.Between(1, 4));
    const std::uint16_t net = static_cast<std::uint16_t>(random_.Between(100, 400));
    const std::uint16_t node = static_cast<std::uint16_t>(random_.Between(1, 999));
    const std::string date = DateText(area.clock, fido_form);
    // The address, reply number and names used here also go into Text below, so the record and the
    // control lines inside the text agree.
    const FtiRecord built = BuildFtiRecord({.from = from, .to = to, .subject = subject, .date = date,
                                            .number = static_cast<std::uint16_t>(number),
                                            .reply_to = reply_to, .flags = flags, .zone = zone,
                                            .net = net, .node = node});
    std::copy(built.begin(), built.end(), record);

    // Text makes further draws from random_, so moving this call changes the messages that follow.
    message.bytes = Text(to, reply_to != 0, zone, net, node);
    return message;
  }

 private:
  std::string Text(const std::string& to, bool is_reply,
                   std::uint16_t zone, std::uint16_t net, std::uint16_t node) {
    const bool small = size_ == MessageSize::kSmall;
    // Chosen once per message, so a text never mixes the two line ends.
    const std::string eol = random_.Percent(80) ? "\r\n" : "\r";
    std::string address = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    std::string text;
    if (random_.Percent(small ? 30 : 60)) {
      // Eight hex digits and the closing NUL. The cast keeps the low bits of the 64-bit draw,
      // which makes %08x fill exactly eight digits where unsigned has 32 bits.
      char id[9];
      std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(random_.Next()));
      // The \x01 escape ends here only because M is not a hex digit, as with R and P below; a
      // following letter from A to F would be read as part of the escape.
      text += "\x01MSGID: " + address + " " + id + eol;
      if (is_reply) {
        std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(random_.Next()));
        text += "\x01REPLY: " + address + " " + id + eol;
      }
      text += "\x01PID: Tinmail 1.2" + eol;
    }
    // TargetTextBytes is the only argument that draws from random_, so the unspecified order in
    // which C++ evaluates arguments cannot change the result.
    const std::vector<std::string> lines = text_.BodyLines(
        TargetTextBytes(random_, size_), to, is_reply && to != "All" ? to : "", !small);
    for (const std::string& line : lines) text += line + eol;
    if (!small && random_.Percent(70)) {
      text += eol + "--- Tinmail 1.2" + eol;
      text += " * Origin: " + board_.bbs_name + " (" + address + ")" + eol;
    }
    // Each piece added above ends in eol, so this removes one whole line end, two bytes for "\r\n"
    // or one for "\r". The text must hold at least one line.
    if (random_.Percent(10)) text.resize(text.size() - eol.size());  // no line end after the last line
    return text;
  }

  Random random_;
  TextMaker text_;
  const Board& board_;
  MessageSize size_;
};

// Record i describes areas[i], the same order in which the areas go into the .INF. The 16-bit
// casts lose nothing, because messages stops at kMaxAreaMessages and personal never exceeds
// messages. The start of an area is stored as a byte offset into the .FTI, not as a record number.
void WriteMixFile(const std::string& path, const std::vector<AreaState>& areas) {
  std::vector<std::uint8_t> bytes(areas.size() * mix::kRecordSize, 0);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const MixRecord record = BuildMixRecord(
        areas[i].area.number, static_cast<std::uint16_t>(areas[i].messages),
        static_cast<std::uint16_t>(areas[i].personal),
        areas[i].first_record * static_cast<std::uint32_t>(fti::kRecordSize));
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i * mix::kRecordSize));
  }
  WriteWholeFile(path, bytes);
}

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
  // Must come first, since back() on an empty string is undefined. Otherwise "out" and "out/" both
  // give "out/name".
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

PacketSummary WriteBlueWavePacket(const BlueWaveOptions& options) {
  std::uint64_t message_limit = options.messages;
  if (options.size == 0 && message_limit == 0) message_limit = 100;
  // Enough areas that none must take more messages than its 16-bit count holds.
  std::uint64_t planned = static_cast<std::uint64_t>(std::max(1, options.conferences));
  if (options.size > 0) {
    const std::uint64_t smallest = options.message_size == MessageSize::kSmall ? 300 : 1000;
    // Guesses the message count from a low size per message. With typical messages, 3,000,000,000
    // bytes / 1000 / 30000 + 1 plans 101 areas.
    planned = std::max(planned, options.size / smallest / kMessagesPerPlannedArea + 1);
  }
  // Plans no more areas than messages: a limit of 5 with 20 conferences gives 5 areas. The result
  // is still at least 1, so total_weight is never 0.
  if (message_limit > 0) planned = std::min(planned, message_limit);

  // Made without areas, because their number can still grow; they are attached just before the
  // .INF is written.
  Board board = MakeBoard(options.seed, options.bbs_id, 0);
  std::vector<AreaState> areas;
  std::uint64_t total_weight = 0;
  for (std::uint64_t i = 0; i < planned; ++i) {
    areas.push_back(StartArea(options.seed, static_cast<int>(i)));
    total_weight += static_cast<std::uint64_t>(areas.back().weight);
  }

  const std::string base = JoinPath(options.dir, options.bbs_id);
  OutputFile fti_file(base + ".FTI");
  OutputFile dat_file(base + ".DAT");
  MessageMaker maker(options.seed, board, options.message_size);
  FtiRecord record{};
  PacketSummary summary;
  std::uint64_t weight_so_far = 0;
  std::uint32_t record_number = 0;
  auto packet_bytes = [&] { return fti_file.size() + dat_file.size(); };
  auto done = [&] {
    // Tested between messages, so the packet may pass the size by part of its last message but
    // never holds a cut one.
    return (options.size > 0 && packet_bytes() >= options.size) ||
           (message_limit > 0 && summary.messages >= message_limit);
  };

  // Reads areas.size() anew each round, so an area appended inside the loop is filled too.
  for (std::size_t index = 0; index < areas.size() && !done(); ++index) {
    AreaState& area = areas[index];
    weight_so_far += static_cast<std::uint64_t>(area.weight);
    const bool last = index + 1 == areas.size();
    // Goals are cumulative over the whole packet, so rounding does not add up and whatever one
    // area falls short passes to the next. With a limit of 100 and weights 2, 3 and 5 the count
    // goals are 20, 50 and 100. The last area ignores its goals and runs until done().
    const std::uint64_t size_goal = options.size * weight_so_far / total_weight;
    const std::uint64_t count_goal = message_limit * weight_so_far / total_weight;
    area.first_record = record_number;
    while (!done()) {
      if (!last && options.size > 0 && packet_bytes() >= size_goal) break;
      if (!last && message_limit > 0 && summary.messages >= count_goal) break;
      if (area.messages == kMaxAreaMessages) {
        if (last) {  // the estimate fell short: open one more area
          // push_back may move the vector's elements and leave area dangling, so the loop must be
          // left without touching area again.
          areas.push_back(StartArea(options.seed, static_cast<int>(areas.size())));
        }
        break;
      }
      MessageText message = maker.Make(area, record.data());
      // Taken before the writes, so it is the position of the leading blank, which the length
      // counts as well: a 500-byte text at offset 0 has length 501, and the next text starts at
      // 501.
      const std::uint64_t offset = dat_file.size();
      const std::uint64_t length = message.bytes.size() + 1;
      if (offset > 0xFFFFFFFFull) throw std::runtime_error("the .DAT has outgrown 32-bit offsets");
      PutLong(record.data() + fti::kTextOffset, static_cast<std::uint32_t>(offset));
      PutLong(record.data() + fti::kTextLength, static_cast<std::uint32_t>(length));
      dat_file.Write(" ");
      dat_file.Write(message.bytes);
      fti_file.Write(record.data(), record.size());
      ++record_number;
      ++area.messages;
      ++summary.messages;
      if (message.personal) {
        ++area.personal;
        ++summary.personal;
      }
    }
  }
  // Areas the limits never reached stay in the packet with no messages.
  for (AreaState& area : areas) {
    // Also covers areas that were visited but whose goal was already met. They point just past the
    // last record.
    if (area.messages == 0) area.first_record = record_number;
  }

  summary.fti_bytes = fti_file.size();
  summary.dat_bytes = dat_file.size();
  // Close reports failed writes by throwing, so the .MIX and .INF are written only after both
  // large files were completed.
  fti_file.Close();
  dat_file.Close();
  WriteMixFile(base + ".MIX", areas);
  for (const AreaState& area : areas) board.areas.push_back(area.area);
  WriteWholeFile(base + ".INF", InfFileBytes(board));
  summary.areas = static_cast<int>(areas.size());
  return summary;
}

}  // namespace corvane::packetgen
