// The generated packets are what benchmarks and end-to-end runs feed Corvane, so their
// structure must hold: offsets that point where they say, counts that add up, and the
// same bytes for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "packetgen/blue_wave_packet.h"
#include "packetgen/reply_sets.h"
#include "formats/little_endian.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

using packetgen::BlueWaveOptions;
using packetgen::MessageSize;
using packetgen::ReplyOptions;
using testing::TempDir;

// Does no bounds check: the caller must keep the offset and the width it then reads inside bytes.
const std::uint8_t* At(const std::string& bytes, std::size_t offset) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
}

// Reads a fixed-width text field up to its first NUL. A field filled to its full width has none
// and comes back whole.
std::string Field(const std::string& bytes, std::size_t offset, std::size_t width) {
  std::string s = bytes.substr(offset, width);
  return s.substr(0, s.find('\0'));
}

// One message as read back from a packet: text lacks the leading blank stored in the .DAT, and
// flags is the raw word of the .FTI record.
struct Message {
  std::string subject, to, date, text;
  std::uint16_t flags = 0;
};

// Reads a Blue Wave packet back the way a reader would, checking its structure as it goes.
std::vector<Message> ReadPacket(const TempDir& dir, const std::string& id, int* area_count) {
  const std::string mix = dir.Read(id + ".MIX"), fti = dir.Read(id + ".FTI");
  const std::string dat = dir.Read(id + ".DAT"), inf = dir.Read(id + ".INF");
  // Records have fixed sizes: 14 bytes per area in the .MIX, 186 per message in the .FTI, and in
  // the .INF a 1230-byte header followed by 80 per area. Twenty areas thus make a .MIX of 280
  // bytes and an .INF of 2830.
  EXPECT_EQ(mix.size() % 14, 0u);
  EXPECT_EQ(fti.size() % 186, 0u);
  EXPECT_EQ((inf.size() - 1230) % 80, 0u);
  EXPECT_EQ((inf.size() - 1230) / 80, mix.size() / 14) << "every area of the index is in the .INF";
  *area_count = static_cast<int>(mix.size() / 14);
  std::vector<Message> messages;
  // Both counters run on across the areas. Comparing each stored offset with them shows that
  // records and texts follow one another without gap or overlap.
  std::uint32_t next_record = 0;
  std::uint64_t next_text = 0;
  for (std::size_t a = 0; a < mix.size() / 14; ++a) {
    const std::uint16_t count = GetWord(At(mix, a * 14 + 6));
    const std::uint32_t header_offset = GetLong(At(mix, a * 14 + 10));
    EXPECT_EQ(Field(mix, a * 14, 6), Field(inf, 1230 + a * 80, 6));
    // An empty area owns no records, so its header offset is not checked.
    if (count == 0) continue;
    // The offset counts bytes, not records: after areas with 3 and 0 messages the next one must
    // start at 3 * 186 = 558.
    EXPECT_EQ(header_offset, next_record * 186) << "area " << a;
    for (std::uint16_t m = 0; m < count; ++m, ++next_record) {
      const std::size_t r = static_cast<std::size_t>(next_record) * 186;
      EXPECT_LT(r, fti.size());
      // EXPECT_LT records the failure but goes on, so this return keeps the reads below from
      // running past the .FTI.
      if (r >= fti.size()) return messages;
      const std::uint32_t offset = GetLong(At(fti, r + 170)), length = GetLong(At(fti, r + 174));
      EXPECT_EQ(offset, next_text) << "texts lie in .FTI order";
      EXPECT_GE(length, 1u);
      // Added in 64 bits, since a 32-bit sum could wrap and hide an end beyond the file.
      EXPECT_LE(offset + static_cast<std::uint64_t>(length), dat.size());
      EXPECT_EQ(dat[offset], ' ') << "each text starts with its blank";
      next_text = offset + static_cast<std::uint64_t>(length);
      messages.push_back({Field(fti, r + 72, 72), Field(fti, r + 36, 36), Field(fti, r + 144, 20),
                          dat.substr(offset + 1, length - 1), GetWord(At(fti, r + 178))});
    }
  }
  // The counters must end exactly at the file sizes; otherwise there would be records or text that
  // no area leads to.
  EXPECT_EQ(next_record * 186ull, fti.size()) << "no record outside an area";
  EXPECT_EQ(next_text, dat.size()) << "no bytes outside a text";
  return messages;
}

// A CR ends a line, an LF is dropped, and a last line without CR is kept: "a\r\n\r\nb" gives "a",
// "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\n') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Runs one packet of about 1 MiB through ReadPacket for its structure, then counts features over
// the messages. The seed is fixed, so the counts are the same on each run.
TEST(PacketGenerator, BlueWavePacketHoldsTheFeaturesOfRealPacketsInAConsistentLayout) {
  TempDir dir;
  BlueWaveOptions options;
  options.seed = 7;
  options.size = 1 << 20;
  options.dir = dir.dir();
  const packetgen::PacketSummary summary = packetgen::WriteBlueWavePacket(options);
  int areas = 0;
  const std::vector<Message> messages = ReadPacket(dir, "BENCH", &areas);
  EXPECT_EQ(messages.size(), summary.messages);
  EXPECT_EQ(areas, 20);
  // The total has to reach the requested size and may pass it by less than 70000 bytes: here
  // 1048576 up to 1118575.
  EXPECT_GE(summary.dat_bytes + summary.fti_bytes, options.size);
  EXPECT_LT(summary.dat_bytes + summary.fti_bytes, options.size + 70000);

  int long_subjects = 0, fido_dates = 0, qwk_dates = 0, privates = 0, to_user = 0, kludges = 0;
  int long_paragraphs = 0, ordinary_lines = 0;
  std::uint64_t text_bytes = 0;
  for (const Message& m : messages) {
    long_subjects += m.subject.size() > 25;
    // 71 characters leave room for a NUL in the 72-byte field.
    EXPECT_LE(m.subject.size(), 71u);
    // The forms are told apart by length and separators, as in "05 Mar 94  12:34:56" (19) and
    // "03-05-94  12:34" (15). The length is compared first, so the indexes stay inside the string.
    fido_dates += m.date.size() == 19 && m.date[2] == ' ' && m.date[13] == ':' && m.date[16] == ':';
    qwk_dates += m.date.size() == 15 && m.date[2] == '-' && m.date[5] == '-' && m.date[12] == ':';
    privates += m.flags & 1;
    to_user += m.to == "John Smith" || m.to == "JOHN SMITH";
    text_bytes += m.text.size();
    for (const std::string& line : Lines(m.text)) {
      // The order matters: a kludge line is counted as such however long it is. Of the rest, 80
      // characters and more make a paragraph, 40 to 79 an ordinary line, and shorter ones are not
      // counted.
      if (!line.empty() && line[0] == '\x01') ++kludges;
      else if (line.size() > 79) ++long_paragraphs;
      else if (line.size() >= 40) ++ordinary_lines;
      EXPECT_EQ(line.find('\xE3'), std::string::npos) << "0xE3 would end a QWK line";
      EXPECT_EQ(line.find('\x8D'), std::string::npos) << "0x8D would end a line";
    }
  }
  // The two forms differ in length, so no message counts twice and the sum matches just when each
  // date has one of them.
  EXPECT_EQ(fido_dates + qwk_dates, static_cast<int>(messages.size())) << "only the two date forms";
  for (int count : {long_subjects, fido_dates, qwk_dates, privates, to_user, kludges, long_paragraphs}) {
    EXPECT_GT(count, 0);
  }
  EXPECT_GT(ordinary_lines, 10 * long_paragraphs);
  const std::uint64_t average = text_bytes / messages.size();
  EXPECT_GE(average, 1000u);
  EXPECT_LE(average, 3000u);
}

// Packets a and b differ in directory alone, c in the seed too. The four files of a and b must
// agree byte for byte, so neither the clock nor the output path may leak into them.
TEST(PacketGenerator, SameSeedAndSizeGiveTheSameBytesAndAnotherSeedOthers) {
  TempDir a, b, c;
  BlueWaveOptions options;
  options.seed = 3;
  options.size = 200000;
  options.message_size = MessageSize::kSmall;
  options.dir = a.dir();
  packetgen::WriteBlueWavePacket(options);
  options.dir = b.dir();
  packetgen::WriteBlueWavePacket(options);
  options.seed = 4;
  options.dir = c.dir();
  packetgen::WriteBlueWavePacket(options);
  for (const char* ext : {".INF", ".MIX", ".FTI", ".DAT"}) {
    EXPECT_EQ(a.Read(std::string("BENCH") + ext), b.Read(std::string("BENCH") + ext)) << ext;
  }
  EXPECT_NE(a.Read("BENCH.DAT"), c.Read("BENCH.DAT"));

  for (const char* kind : {"rep", "upi", "upl"}) {
    TempDir x, y;
    ReplyOptions replies;
    replies.replies = 25;
    for (const TempDir* d : {&x, &y}) {
      replies.dir = d->dir();
      // kind is a char pointer; making one side a std::string compares the text instead of the
      // addresses.
      if (kind == std::string("rep")) packetgen::WriteQwkReplyPacket(replies);
      else if (kind == std::string("upi")) packetgen::WriteUpiReplySet(replies);
      else packetgen::WriteUplReplySet(replies);
    }
    // Asserted because the loop below reads each name of x from y as well.
    ASSERT_EQ(x.List(), y.List()) << kind;
    for (const std::string& name : x.List()) EXPECT_EQ(x.Read(name), y.Read(name)) << kind << " " << name;
  }
}

TEST(PacketGenerator, SmallMessagesAverageAboutAQuarterKilobyte) {
  TempDir dir;
  BlueWaveOptions options;
  options.messages = 400;
  options.message_size = MessageSize::kSmall;
  options.dir = dir.dir();
  packetgen::WriteBlueWavePacket(options);
  int areas = 0;
  const std::vector<Message> messages = ReadPacket(dir, "BENCH", &areas);
  ASSERT_EQ(messages.size(), 400u);
  std::uint64_t bytes = 0;
  for (const Message& m : messages) bytes += m.text.size();
  EXPECT_GE(bytes / messages.size(), 180u);
  EXPECT_LE(bytes / messages.size(), 330u);
}

// The .MIX count is a 16-bit word, at most 65535, so 70000 messages of one conference need a
// second area. ReadPacket sums the counts of both areas back to 70000.
TEST(PacketGenerator, AnAreaNeverHoldsMoreMessagesThanItsSixteenBitCount) {
  TempDir dir;
  BlueWaveOptions options;
  options.messages = 70000;
  options.conferences = 1;
  options.message_size = MessageSize::kSmall;
  options.dir = dir.dir();
  const packetgen::PacketSummary summary = packetgen::WriteBlueWavePacket(options);
  int areas = 0;
  EXPECT_EQ(ReadPacket(dir, "BENCH", &areas).size(), 70000u);
  EXPECT_EQ(summary.areas, 2);
  EXPECT_EQ(areas, 2);
}

// Follows the packet as a reader does, each header's block count leading to the next header. Block
// 0 holds the packet name padded to eight characters; replies begin at block 1.
TEST(PacketGenerator, QwkReplyPacketIsAWalkOfWholeMessages) {
  TempDir dir;
  ReplyOptions options;
  options.replies = 200;
  options.conferences = 20;
  options.dir = dir.dir();
  packetgen::WriteQwkReplyPacket(options);
  const std::string packet = dir.Read("BENCH.MSG");
  ASSERT_EQ(packet.size() % 128, 0u);
  EXPECT_EQ(packet.substr(0, 8), "BENCH   ");
  std::set<std::uint16_t> conferences;
  int replies = 0;
  for (std::size_t block = 1; block * 128 < packet.size(); ++replies) {
    QwkHeader header;
    std::copy_n(packet.begin() + static_cast<std::ptrdiff_t>(block * 128), 128, header.bytes.begin());
    // The count includes the header block, so 2 means one block of text. It is asserted because a
    // count of 0 would keep the walk on the same block forever.
    ASSERT_GE(header.Blocks(), 2) << "reply " << replies;
    EXPECT_EQ(header.bytes[qwk::kActive], kQwkActive);
    const std::uint16_t conference = header.Word(qwk::kConference);
    // The number field repeats the conference as text, left-aligned in seven characters: 12 is
    // "12" and five blanks.
    EXPECT_EQ(header.Text(qwk::kNumber, 7), (std::to_string(conference) + "       ").substr(0, 7));
    EXPECT_GE(conference, 1);
    EXPECT_LE(conference, 20);
    conferences.insert(conference);
    EXPECT_EQ(header.Word(qwk::kLogicalNumber), 0);
    const std::string text = packet.substr((block + 1) * 128, (header.Blocks() - 1) * 128u);
    EXPECT_NE(text.find('\xE3'), std::string::npos);
    // A header at block 1 with a count of 4 has its text in blocks 2 to 4 and the next header at
    // 5.
    block += static_cast<std::size_t>(header.Blocks());
    EXPECT_LE(block * 128, packet.size());
  }
  EXPECT_EQ(replies, 200);
  // With the range check above, 20 distinct values mean that each conference from 1 to 20 received
  // a reply.
  EXPECT_EQ(conferences.size(), 20u);
  EXPECT_TRUE(dir.Exists("BENCH.INF"));
}

// Both kinds of set are checked with one body; Case gives the header size, record size and file
// name offset of the file that lists the replies.
TEST(PacketGenerator, BlueWaveReplySetsNameExistingTextFilesInEveryRecord) {
  struct Case {
    const char* kind;
    std::size_t header, record, name_offset;
  };
  for (const Case& c : {Case{"upi", kUpiHeaderSize, kUpiRecordSize, upi::kFileName},
                        Case{"upl", kUplHeaderSize, kUplRecordSize, upl::kFileName}}) {
    TempDir dir;
    ReplyOptions options;
    options.replies = 60;
    options.conferences = 3;
    options.dir = dir.dir();
    const bool upi_set = c.kind == std::string("upi");
    if (upi_set) packetgen::WriteUpiReplySet(options);
    else packetgen::WriteUplReplySet(options);
    const std::string records = dir.Read(upi_set ? "BENCH.UPI" : "BENCH.UPL");
    ASSERT_EQ(records.size(), c.header + 60 * c.record) << c.kind;
    // A .UPL comes with either kind, so its header lengths and record count are checked in both
    // rounds.
    const std::string upl = dir.Read("BENCH.UPL");
    EXPECT_EQ(GetWord(At(upl, upl::kHeaderLength)), kUplHeaderSize);
    EXPECT_EQ(GetWord(At(upl, upl::kRecordLength)), kUplRecordSize);
    EXPECT_EQ(upl.size(), kUplHeaderSize + 60 * kUplRecordSize);
    std::set<std::string> names;
    for (int i = 0; i < 60; ++i) {
      // 13 bytes hold an 8.3 file name and its NUL.
      const std::string name = Field(records, c.header + i * c.record + c.name_offset, 13);
      ASSERT_TRUE(dir.Exists(name)) << c.kind << " " << name;
      names.insert(name);
      const std::string text = dir.Read(name);
      if (upi_set) {
        // The .UPI and .UPL list the replies in the same order, so record i names the same file in
        // both.
        EXPECT_EQ(name, Field(upl, kUplHeaderSize + i * kUplRecordSize + upl::kFileName, 13));
        EXPECT_EQ(text.find('\xE3'), std::string::npos);
        EXPECT_NE(text.find("\r\n"), std::string::npos);
      } else {
        EXPECT_EQ(text.substr(text.size() - 3), " \r\n") << "ends in a line of one blank";
      }
      const std::string tag = Field(upl, kUplHeaderSize + i * kUplRecordSize + upl::kEchoTag, 21);
      EXPECT_FALSE(tag.empty());
    }
    // The set drops duplicates, so 60 names mean that no two replies share a file.
    EXPECT_EQ(names.size(), 60u) << "one text file per reply";
    // A upi set names files by conference, so each of the three has its own .001. A upl set
    // numbers them through from 00000.MSG and has none of the other two names, hence 1.
    EXPECT_EQ(names.count(upi_set ? "1.001" : "00000.MSG") + names.count("2.001") +
                  names.count("3.001"),
              upi_set ? 3u : 1u);
  }
}

}  // namespace
}  // namespace corvane
