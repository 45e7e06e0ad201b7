/*
 * Turns a BlueWavePacket description into the bytes of its .INF, .MIX, .FTI and .DAT files, and
 * can also make up a whole packet from a seed. The byte builders are independent of each other and
 * walk the areas and messages in the same order. That shared order is what makes the offsets
 * agree: .MIX points into .FTI, and .FTI points into .DAT. Overrides replace only the value
 * written to a record, so the damage stays in that record and the rest of the packet remains
 * consistent.
 */
#include "testing/blue_wave_packet_writer.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>

#include "formats/blue_wave_mail.h"
#include "formats/inf_file.h"
#include "formats/qwk_message.h"
#include "formats/little_endian.h"
#include "testing/whole_file.h"

namespace corvane::testing {

namespace {

// Where each message's text lies in the .DAT and what the .FTI says of it.
struct TextPlace {
  std::uint32_t offset;
  std::int32_t length;
};

// Works out where DatBytes will put each text, indexed by area and then message. The two must keep
// the same order and the same rule for the leading blank, or every later offset is wrong.
std::vector<std::vector<TextPlace>> PlaceTexts(const BlueWavePacket& packet) {
  std::vector<std::vector<TextPlace>> places;
  std::uint32_t offset = 0;
  for (const auto& area : packet.areas) {
    places.emplace_back();
    for (const auto& message : area.messages) {
      // A text of 10 bytes takes 11 in the file with its blank, and the length recorded for it is
      // 11 too.
      std::uint32_t stored =
          static_cast<std::uint32_t>(message.text.size()) + (message.leading_blank ? 1 : 0);
      places.back().push_back({message.text_offset.value_or(offset),
                               message.text_length.value_or(static_cast<std::int32_t>(stored))});
      // Moves on by the bytes really stored, not by an overridden length, so one damaged message
      // does not shift the messages after it.
      offset += stored;
    }
  }
  return places;
}

// The length a record takes in the file. A declared length of 0, or one below the original, leaves
// the record whole; a larger one asks for filler.
std::size_t Written(std::uint16_t declared, std::size_t original) {
  return std::max<std::size_t>(declared, original);
}

// The record, lengthened to length with bytes after its fields.
void AppendRecord(std::vector<std::uint8_t>& bytes, const std::uint8_t* record,
                  std::size_t size, std::size_t length) {
  bytes.insert(bytes.end(), record, record + size);
  // length must not be less than size, as the subtraction is unsigned; the callers get it from
  // Written, which ensures that.
  bytes.insert(bytes.end(), length - size, 0xA5);
}

}  // namespace

std::vector<std::uint8_t> BlueWavePacket::InfBytes() const {
  InfHeaderFields header;
  header.version = version;
  header.reader_files.assign(reader_files.begin(), reader_files.end());
  header.login_name = login_name;
  header.alias_name = alias_name;
  header.sysop_name = sysop_name;
  header.bbs_name = bbs_name;
  // The declared lengths go in as given, even 0 or one shorter than the records that follow.
  header.header_length = lengths.inf_header;
  header.area_info_length = lengths.inf_area;
  header.mix_length = lengths.mix;
  header.fti_length = lengths.fti;
  std::vector<std::uint8_t> bytes = BuildInfHeader(header);
  // Can only lengthen the header, so the area records begin right after the declared length when
  // that is the larger.
  bytes.resize(Written(lengths.inf_header, bytes.size()), 0xA5);
  // Laid on after the header has its final length and before any area record is added. A patch
  // must end inside the header, because the copy overwrites bytes and adds none.
  for (const auto& [offset, patch] : inf_patches)
    std::copy(patch.begin(), patch.end(), bytes.begin() + offset);
  for (const auto& area : areas) {
    if (!area.in_inf) continue;
    // Only the .INF takes this override; MixBytes uses area.number, so the two files can differ in
    // these bytes.
    const std::string number = area.inf_number.value_or(area.number);
    const auto record = BuildInfAreaRecord({.area_number = number,
                                            .echo_tag = area.echo_tag,
                                            .title = area.title,
                                            .area_flags = area.area_flags,
                                            .network_type = area.network_type});
    AppendRecord(bytes, record.data(), record.size(), Written(lengths.inf_area, record.size()));
  }
  return bytes;
}

std::vector<std::uint8_t> BlueWavePacket::MixBytes() const {
  std::vector<std::uint8_t> bytes;
  std::uint32_t header_record = 0;
  for (const auto& area : areas) {
    // Counts messages addressed to the login name or alias. An empty alias is passed over,
    // otherwise a message with an empty addressee would count as personal.
    std::uint16_t personal = 0;
    for (const auto& message : area.messages)
      if (message.to == login_name || (!alias_name.empty() && message.to == alias_name)) ++personal;
    // The area's first header lies after all headers of the areas before it: following areas of 2
    // and 3 messages, the offset is 5 times the written .FTI record length.
    const MixRecord record = BuildMixRecord(
        area.number, area.message_count.value_or(static_cast<std::uint16_t>(area.messages.size())),
        personal,
        area.header_offset.value_or(
            header_record * static_cast<std::uint32_t>(Written(lengths.fti, fti::kRecordSize))));
    // Advances for an area left out of the .MIX as well, since FtiBytes still writes its headers.
    // An overridden message_count has no effect here.
    header_record += static_cast<std::uint32_t>(area.messages.size());
    if (area.in_mix)
      AppendRecord(bytes, record.data(), record.size(), Written(lengths.mix, record.size()));
  }
  return bytes;
}

std::vector<std::uint8_t> BlueWavePacket::FtiBytes() const {
  std::vector<std::uint8_t> bytes;
  auto places = PlaceTexts(*this);
  for (std::size_t a = 0; a < areas.size(); ++a) {
    // Numbering starts again in each area and continues from an explicit number: 0, 10, 0 is
    // written as 1, 10, 11.
    std::uint16_t next_number = 1;
    for (std::size_t m = 0; m < areas[a].messages.size(); ++m) {
      const BlueWaveMessage& message = areas[a].messages[m];
      const std::uint16_t number = message.number != 0 ? message.number : next_number;
      next_number = static_cast<std::uint16_t>(number + 1);
      const FtiRecord record = BuildFtiRecord({.from = message.from,
                                               .to = message.to,
                                               .subject = message.subject,
                                               .date = message.date,
                                               .number = number,
                                               .reply_to = message.reply_to,
                                               .text_offset = places[a][m].offset,
                                               .text_length = places[a][m].length,
                                               .flags = message.flags,
                                               .zone = message.origin[0],
                                               .net = message.origin[1],
                                               .node = message.origin[2]});
      // The padded length must be the one MixBytes multiplies by, so both take it from Written
      // with lengths.fti.
      AppendRecord(bytes, record.data(), record.size(), Written(lengths.fti, record.size()));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> BlueWavePacket::DatBytes() const {
  std::vector<std::uint8_t> bytes;
  for (const auto& area : areas) {
    for (const auto& message : area.messages) {
      // This byte is the extra 1 that PlaceTexts adds to the stored length.
      if (message.leading_blank) bytes.push_back(kDatLeadingBlank);
      bytes.insert(bytes.end(), message.text.begin(), message.text.end());
    }
  }
  return bytes;
}

// Counts the messages held, whatever message_count declares.
int BlueWavePacket::MessageCount() const {
  int count = 0;
  for (const auto& area : areas) count += static_cast<int>(area.messages.size());
  return count;
}

namespace {

using PutFile = std::function<void(const std::string&, const std::vector<std::uint8_t>&)>;

// Taking the writing step as a function lets both overloads below produce the same set of names
// and bytes, one to a path and one to a TestDir.
void WritePacketFiles(const BlueWavePacket& packet, const PutFile& put) {
  put(packet.bbs_id + ".INF", packet.InfBytes());
  put(packet.bbs_id + ".MIX", packet.MixBytes());
  put(packet.bbs_id + ".FTI", packet.FtiBytes());
  put(packet.bbs_id + ".DAT", packet.DatBytes());
  if (packet.write_xti) put(packet.bbs_id + ".XTI", {});
}

}  // namespace

void WriteBlueWavePacket(const BlueWavePacket& packet, const std::filesystem::path& dir) {
  WritePacketFiles(packet, [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    WriteWholeFile(dir / name, bytes);
  });
}

void WriteBlueWavePacket(const BlueWavePacket& packet, const TestDir& dir) {
  WritePacketFiles(packet, [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    dir.Write(name, bytes);
  });
}

// Every choice comes from one generator, so the same arguments give the same packet. Adding,
// removing or reordering a draw changes everything drawn after it.
BlueWavePacket SampleBlueWavePacket(std::uint32_t seed, int areas, int messages) {
  std::mt19937 random(seed);
  // Gives 0 to n - 1; n must not be 0.
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  static const char* const kWords[] = {
      "the",     "packet",     "reader",   "offline", "mail", "board",   "message", "reply",
      "echo",    "conference", "modem",    "sysop",   "door", "tagline", "node",    "net",
      "zone",    "upload",     "download", "file",    "area", "user",    "night",   "call",
      "baud",    "well-known", "e.g.",     "today",   "QWK",  "Blue",    "Wave",    "point",
      "netmail", "bulletin",   "new",      "old"};
  auto word = [&] { return std::string(kWords[pick(std::size(kWords))]); };
  // Adds words until a drawn target between min and max is reached, then cuts at max. For 40 to
  // 79, a line of 77 that needs 78 may gain a space and "conference", reach 88 and be cut to 79,
  // perhaps inside a word.
  auto line_of = [&](std::size_t min, std::size_t max) {
    std::string line = word();
    std::size_t target = min + pick(static_cast<std::uint32_t>(max - min + 1));
    while (line.size() < target) {
      line.push_back(' ');
      line.append(kWords[pick(std::size(kWords))]);
    }
    return line.substr(0, max);
  };
  static const char* const kNames[] = {"Jane Roe", "Alan Poe", "Mary Ann", "Bob Dole", "All"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto two = [](std::uint32_t n) {
    const char digits[2] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    return std::string(digits, 2);
  };

  BlueWavePacket packet;
  packet.bbs_id = "SAMPLE";
  packet.alias_name = "SPEEDY";
  for (int a = 0; a < areas; ++a) {
    BlueWaveArea area;
    // Gives 0, 11, 21, 31 and so on, so past the first area a number never equals the area's place
    // in the list.
    area.number = std::to_string(a == 0 ? 0 : a * 10 + 1);
    area.echo_tag = "ECHO_" + std::to_string(a);
    area.title = "Area number " + std::to_string(a) + " of the sample";
    area.area_flags = 0x0021;
    packet.areas.push_back(area);
  }
  // Must come before the messages are made, since they are stored by index into the areas.
  if (areas == 0) return packet;
  // The last area stays empty when there are several: areas without messages happen.
  int filled = areas > 1 ? areas - 1 : 1;
  for (int m = 0; m < messages; ++m) {
    BlueWaveMessage message;
    // Draws from the first four names, leaving "All" to addressees.
    message.from = kNames[pick(4)];
    switch (pick(8)) {
      case 0:
        message.to = "John Smith";
        break;
      case 1:
        message.to = "JOHN SMYTHE";
        break;  // sounds like the user
      case 2:
        message.to = "Speedy";
        break;
      default:
        message.to = kNames[pick(5)];
    }
    message.subject = pick(4) == 0 ? line_of(26, 71) : line_of(3, 25);
    // Days stop at 28 so that the date exists in any month.
    std::uint32_t month = 1 + pick(12), day = 1 + pick(28), year = 90 + pick(10);
    // Seconds are drawn even for the date form that omits them, so the form chosen does not shift
    // the later draws.
    std::uint32_t hour = pick(24), minute = pick(60), second = pick(60);
    if (pick(3) == 0)
      message.date =
          two(month) + "-" + two(day) + "-" + two(year) + "  " + two(hour) + ":" + two(minute);
    else
      message.date = two(day) + " " + kMonths[month - 1] + " " + two(year) + "  " + two(hour) +
                     ":" + two(minute) + ":" + two(second);
    message.flags = pick(6) == 0 ? 1 : 0;
    if (pick(3) == 0) message.reply_to = static_cast<std::uint16_t>(1 + pick(50));
    std::string text;
    if (pick(3) == 0) text += "\x01MSGID: 1:234/5 " + std::to_string(10000 + m) + "\r\n";
    std::uint32_t paragraphs = 1 + pick(4);
    for (std::uint32_t p = 0; p < paragraphs; ++p) {
      if (pick(4) == 0) {
        std::string paragraph;
        // The limit is drawn anew before each word, so a paragraph has at least 150 characters and
        // must stop once it has 449.
        while (paragraph.size() < 150 + pick(300)) {
          paragraph.append(kWords[pick(std::size(kWords))]);
          paragraph.push_back(' ');
        }
        text += paragraph + "\r\n";
      } else {
        std::uint32_t lines = 1 + pick(6);
        for (std::uint32_t l = 0; l < lines; ++l) text += line_of(40, 79) + "\r\n";
      }
      text += "\r\n";
    }
    text += "--- Sample door 1.0\r\n";
    message.text = text;
    // Deals messages out in turn: 5 messages over 3 areas put numbers 0, 2 and 4 in the first, 1
    // and 3 in the second, and none in the last.
    packet.areas[static_cast<std::size_t>(m % filled)].messages.push_back(message);
  }
  return packet;
}

}  // namespace corvane::testing
