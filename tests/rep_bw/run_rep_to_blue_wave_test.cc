/*
 * Converts a QWK reply packet, BBS.MSG, into Blue Wave reply files on a host that can be told to
 * fail, and checks the files, console text and exit code left behind. A test writes a packet, runs
 * the conversion, then reads the .UPI and .UPL records back by byte offset along with the numbered
 * text files they name. Success removes the packet; failure leaves the directory as it was, except
 * when the packet's own deletion fails after the outputs are in place. The fixture keeps the
 * packet's bytes for that comparison, so they must be set before a failure is checked. Console
 * output is compared whole, which is why it is cleared between runs that share a console.
 */
#include "modes/rep_bw/run_rep_to_blue_wave.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "formats/little_endian.h"
#include "modes/bw_rep/run_blue_wave_to_rep.h"
#include "testing/qwk_packet_reader.h"
#include "testing/reply_packet_writer.h"
#include "testing/reply_run.h"

namespace corvane {
namespace {

using testing::QwkReply;
using testing::QwkReplyPacket;
using testing::QwkText;

// The offset is not checked against the size of bytes, so the caller must pass a record long
// enough to hold the whole value. The same goes for WordAt.
std::uint32_t LongAt(const std::string& bytes, std::size_t offset) {
  return GetLong(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  return GetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

// The NUL-terminated text of a record field.
std::string TextAt(const std::string& bytes, std::size_t offset, std::size_t width) {
  // An offset past the end throws std::out_of_range, which fails the test. A field without a NUL
  // comes back at its full width, because find then gives npos.
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

// The base class supplies the runtime run, the reply directory with the packet and outputs, and
// the home directory with BBS.INF. This class adds the packet's bytes and the record offsets.
class RepToBlueWaveTest : public testing::ReplyRunTest {
 protected:
  // Uses the fixture's own runtime, so faults set on run.host apply here. Tests that need a fault
  // for one run only pass a sibling runtime to Run instead.
  int Convert() { return Run(RunRepToBlueWave); }

  // Keeps the bytes as well as writing them, since ExpectFailure compares the file with this copy
  // afterwards. A test that writes BBS.MSG by hand must set packet itself before calling
  // ExpectFailure.
  void WritePacket(const std::vector<QwkReply>& replies) {
    packet = QwkReplyPacket("BBS", replies);
    reply.Write("BBS.MSG", packet);
  }

  // A failed run leaves the packet as it was.
  // A failed run leaves the packet as it was, and nothing else: no reply file, no temporary.
  void ExpectFailure(const std::string& message, testing::FaultRuntime* faulty = nullptr) {
    // Without a faulty runtime the fixture's own is used, and the console checked is that of
    // whichever runtime ran.
    testing::FaultRuntime& used = faulty ? *faulty : run;
    // Taken after the test has set up its files, so blocking directories and taken names count as
    // part of the expected state. Only names are compared this way; of the contents, just the
    // packet's are checked.
    const std::vector<std::string> before = reply.List();
    EXPECT_EQ(Run(RunRepToBlueWave, &used.rt), kExitFailure);
    EXPECT_EQ(used.console.output(), Reported(message));
    EXPECT_EQ(reply.Read("BBS.MSG"), packet);
    EXPECT_EQ(reply.List(), before);
  }

  // Three replies on a host that fail sets up to fail: the run ends with message and
  // leaves the reply directory as it was.
  void ExpectThreeRepliesToFail(const std::function<void(testing::FaultHost&)>& fail,
                                const std::string& message) {
    // The fault lives in the sibling, so it ends with this call and the next case starts without
    // it. Three replies to one conference use three successive names: 1.001 to 1.003 in an empty
    // directory, or 1.002 to 1.004 when an earlier set holds 1.001.
    testing::FaultRuntime faulty = run.Sibling();
    fail(faulty.host);
    run.console.clear();
    WritePacket({QwkReply{}, QwkReply{}, QwkReply{}});
    ExpectFailure(message, &faulty);
  }

  // A 55-byte header comes before records of 184 bytes, so record 2 starts at 55 + 368 = 423. An
  // index beyond the end of the file throws rather than giving an empty record.
  std::string UpiRecordAt(int k) { return reply.Read("BBS.UPI").substr(55 + 184 * k, 184); }
  // The header here is 256 bytes and a record 320, so record 2 starts at 256 + 640 = 896.
  std::string UplRecordAt(int k) { return reply.Read("BBS.UPL").substr(256 + 320 * k, 320); }

  // What BBS.MSG is expected to hold after a failed run.
  std::string packet;
};

TEST_F(RepToBlueWaveTest, NoPacketEndsAtOnceWithoutPrompt) {
  EXPECT_EQ(Convert(), kExitFailure);
  EXPECT_EQ(run.console.output(), "No replies found!\r\n");
  // No key read means that the run did not wait for the user before ending.
  EXPECT_EQ(run.console.keys_read(), 0);
  EXPECT_TRUE(reply.List().empty());
}

TEST_F(RepToBlueWaveTest, OneMessageBecomesRecordsAndATextFile) {
  QwkReply message;
  // Two five-letter words with one line-end byte each take 12 bytes of a 128-byte block, which
  // leaves 116 blanks. The converted text is 130 bytes, as each line end grows from one byte to
  // two.
  message.text = QwkText({"Hello", "World"});
  WritePacket({message});
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(run.console.output(), "");
  // The exact listing also proves that the packet is gone after a successful run.
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"1.001", "BBS.UPI", "BBS.UPL"}));
  EXPECT_EQ(reply.Read("BBS.UPI").size(), 55u + 184);
  EXPECT_EQ(reply.Read("BBS.UPL").size(), 256u + 320);
  // Each QWK line end becomes CR LF; the blank padding of the block stays.
  EXPECT_EQ(reply.Read("1.001"), "Hello\r\nWorld\r\n" + std::string(116, ' '));
  std::string upi = UpiRecordAt(0);
  EXPECT_EQ(TextAt(upi, 148, 13), "1.001");
  EXPECT_EQ(TextAt(upi, 161, 21), "LOCAL");
  // The stamp is 15:30:30 UTC, five hours ahead of EST. The packet's time has no seconds, and the
  // conversion puts the stamp at second 30.
  EXPECT_EQ(LongAt(upi, 144), 1768491030u);  // 01-15-26 10:30 EST, in the 2000s
  EXPECT_EQ(WordAt(upi, 182), 512);
  std::string upl = UplRecordAt(0);
  EXPECT_EQ(TextAt(upl, 164, 13), "1.001");
  EXPECT_EQ(TextAt(upl, 177, 21), "LOCAL");
  EXPECT_EQ(LongAt(upl, 156), 1768491030u);
  std::string upl_header = reply.Read("BBS.UPL").substr(0, 256);
  EXPECT_EQ(TextAt(upl_header, 116, 43), "JOHN SMITH");
  EXPECT_EQ(TextAt(upl_header, 160, 43), "Johnny");
}

TEST_F(RepToBlueWaveTest, RecordsAndNamesFollowTheMessages) {
  QwkReply seven;
  seven.conference = 7;
  QwkReply twelve;
  twelve.conference = 12;
  twelve.status = '*';
  twelve.reference = "4711";
  QwkReply old_reader;  // conference only in the ASCII number field
  old_reader.conference = 3;
  // Two blanks in the binary field would read as conference 8224. The number must then come from
  // the ASCII field, which gives 3.
  old_reader.conference_field = 0x2020;
  QwkReply text_bytes;
  text_bytes.conference = 7;
  // Six bytes of text leave 122 blanks in the block. Only the final 0xE3 is a line end here, so
  // the LF and CR inside must come through unchanged.
  text_bytes.text = "a\nb\rc\xE3";
  WritePacket({seven, text_bytes, twelve, old_reader});
  // Written before the run so that 3.001 is taken; the reply to conference 3 must move on to 3.002
  // and leave this text alone.
  reply.Write("3.001", "earlier run");
  EXPECT_EQ(Convert(), kExitSuccess);

  // Numbers run separately for each conference: the two replies to 7 take 001 and 002, while 12
  // starts at 001. Conference 3 shows its bare number as the area, where the others show a tag.
  const char* names[] = {"7.001", "7.002", "12.001", "3.002"};
  const char* areas[] = {"SEVEN", "SEVEN", "FIDO_12", "3"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(TextAt(UpiRecordAt(k), 148, 13), names[k]);
    EXPECT_EQ(TextAt(UplRecordAt(k), 164, 13), names[k]);
    EXPECT_EQ(TextAt(UpiRecordAt(k), 161, 21), areas[k]);
    EXPECT_EQ(TextAt(UplRecordAt(k), 177, 21), areas[k]);
  }
  // This is the low byte of the flags word at 182. With 512 also set the word is 0x0240, whose low
  // byte is 0x40, so this line alone does not check the 512.
  EXPECT_EQ(UpiRecordAt(2)[182], 0x40);
  // This reply has both the '*' status and a reference number. The first reply, which leaves both
  // at their defaults, has 0 in the same word.
  EXPECT_EQ(WordAt(UplRecordAt(2), 152), 0x0022);
  EXPECT_EQ(LongAt(UplRecordAt(2), 160), 4711u);
  EXPECT_EQ(WordAt(UplRecordAt(0), 152), 0);
  // Only the QWK line end changes; a CR or LF of the text stays a single byte.
  EXPECT_EQ(reply.Read("7.002"), "a\nb\rc\r\n" + std::string(122, ' '));
  EXPECT_EQ(reply.Read("3.001"), "earlier run");
  EXPECT_FALSE(reply.Exists("BBS.MSG"));
}

TEST_F(RepToBlueWaveTest, JunkAfterTheNulOfAnAreaNumberNeverCounts) {
  using namespace std::string_literals;
  // The literal is split because "\07" would be read as one octal escape, and the s suffix keeps
  // the bytes after the NUL. If the junk counted, this area would read as 57 and its tag could go
  // to the wrong conference.
  home.Write("BBS.INF", testing::InfFile("JOHN SMITH", "",
                                         {{"5\0" "7"s, "FIVE"}, {"57", "FIFTY_SEVEN"}}));
  QwkReply five;
  five.conference = 5;
  QwkReply fifty_seven;
  fifty_seven.conference = 57;
  WritePacket({five, fifty_seven});
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(TextAt(UpiRecordAt(0), 161, 21), "FIVE");
  EXPECT_EQ(TextAt(UplRecordAt(0), 177, 21), "FIVE");
  EXPECT_EQ(TextAt(UpiRecordAt(1), 161, 21), "FIFTY_SEVEN");
  EXPECT_EQ(TextAt(UplRecordAt(1), 177, 21), "FIFTY_SEVEN");
}

TEST_F(RepToBlueWaveTest, EchoTagsFromACopyOfDeclaredRecordLengths) {
  // The second number, 82, is the length of an area record. The reply goes to the second area
  // because its position depends on that length; the first area would be found even with a wrong
  // one.
  home.Write("BBS.INF", testing::InfFile("JOHN SMITH", "", {{"5", "FIVE"}, {"57", "FIFTY_SEVEN"}},
                                         {1232, 82, 14, 190}));
  QwkReply fifty_seven;
  fifty_seven.conference = 57;
  WritePacket({fifty_seven});
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(TextAt(UpiRecordAt(0), 161, 21), "FIFTY_SEVEN");
  EXPECT_EQ(TextAt(UplRecordAt(0), 177, 21), "FIFTY_SEVEN");
}

// The whole .UPI, filler included: the test host draws the same random bytes every run.
TEST_F(RepToBlueWaveTest, UpiFileByteForByte) {
  QwkReply local;
  QwkReply fido;
  fido.conference = 12;
  fido.status = '+';
  fido.from = "JANE DOE";
  fido.to = "JOHN SMITH";
  fido.subject = "Re: Hello";
  fido.date = "12-31-99";
  fido.time = "23:59";
  WritePacket({local, fido});
  EXPECT_EQ(Convert(), kExitSuccess);

  // The first 41 bytes of std::mt19937 seeded with 1 that are not 255, low byte of each.
  const std::string filler =
      "\x25\xEB\x8C\x48\x89\xCB\x85\x4F\xC0\x90\x81\xCC\x47\xED\xFC\x86\x19\xB2\x14\xFE\x65"
      "\x92\xD4\x8B\xFC\xEA\x9C\x9D\x8E\x32\x44\xD7\xD7\xE9\xF1\xF7\xDE\x60\x56\x8D\xE9";
  testing::BlueWaveReply first{.from = "JOHN SMITH", .to = "ALL",
                               .unix_time = 1768491030,  // 01-15-26 10:30:30 EST
                               .area = "LOCAL"};
  testing::BlueWaveReply second{.from = "JANE DOE", .to = "JOHN SMITH", .subject = "Re: Hello",
                                .unix_time = 946702770,  // 12-31-99 23:59:30 EST
                                .file_name = "12.001", .area = "FIDO_12",
                                .reply_flags = 512 | 0x40};
  // The explicit length of 14 keeps the NULs inside the literal, which would otherwise end it
  // early. With the 41 filler bytes that makes the 55-byte header; substr(55) drops the helper's
  // own header and leaves its records.
  EXPECT_EQ(reply.Read("BBS.UPI"), std::string("Corvane \0CRVN\0", 14) + filler +
                                       testing::UpiFile({first, second}).substr(55));
}

TEST_F(RepToBlueWaveTest, PacketWithoutMessagesGivesHeadersOnly) {
  // A file of no bytes and one holding only the packet's first block both count as a packet
  // without messages. The directory is not emptied in between, so the second round meets the
  // record files of the first.
  for (std::string contents : {std::string(), QwkReplyPacket("BBS", {})}) {
    reply.Write("BBS.MSG", contents);
    EXPECT_EQ(Convert(), kExitSuccess);
    EXPECT_EQ(reply.Read("BBS.UPI").size(), 55u);
    EXPECT_EQ(reply.Read("BBS.UPL").size(), 256u);
    EXPECT_FALSE(reply.Exists("BBS.MSG"));
  }
}

TEST_F(RepToBlueWaveTest, TextBlockCounts) {
  struct Case {
    const char* blocks;
    std::size_t text_blocks;  // text actually in the packet
    const char* message;      // nullptr: converted
  };
  // The count field includes the message's header block, so the size in the errors is one less:
  // "1" gives 0 and a blank field gives -1. "3" promises two text blocks where the packet has one.
  // In "1a2" the letter is skipped, giving 12 and so 11 text blocks. "513" gives 512 blocks, or
  // 65,536 bytes.
  const Case cases[] = {
      {"1", 1, "Invalid message block size! 0"},
      {"      ", 1, "Invalid message block size! -1"},
      {"40000", 1, "Invalid message block size! 39999"},
      {"3", 1, "Message size mismatch!"},  // the packet ends inside the text
      {"1a2", 11, nullptr},
      {"513", 512, nullptr},  // beyond 64 KB: converted whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    // Clearing the directory makes the names start again at 1.001 and leaves no earlier reply set
    // for the next case to keep.
    for (const std::string& name : reply.List()) reply.Remove(name);
    run.console.clear();
    QwkReply message;
    message.blocks = c.blocks;
    // The text fills its blocks exactly, with the line end as the last byte. No padding follows,
    // so the output is one byte longer than the input.
    message.text = std::string(c.text_blocks * 128 - 1, 'x') + "\xE3";
    WritePacket({message});
    if (c.message) {
      ExpectFailure(c.message);
      continue;
    }
    EXPECT_EQ(Convert(), kExitSuccess);
    EXPECT_EQ(reply.Read("1.001"), std::string(c.text_blocks * 128 - 1, 'x') + "\r\n");
  }
}

TEST_F(RepToBlueWaveTest, DamagedPackets) {
  // Each packet here breaks off inside a 128-byte block: 50 bytes of the first block, or 60 of a
  // message header.
  struct Case {
    const char* name;
    std::string contents;
    const char* message;
  };
  // A complete message comes before the stray bytes in the second case, so the run fails after it
  // has had a valid reply to convert, and that reply's text must not remain.
  std::string one = QwkReplyPacket("BBS", {QwkReply{}});
  const Case cases[] = {
      {"short block 1", std::string(50, ' '), "Error reading reply file header!"},
      {"bytes after the last message", one + std::string(60, ' '),
       "Error reading reply file message header!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.console.clear();
    // These bytes do not come from WritePacket, so the copy that ExpectFailure compares with is
    // set here.
    packet = c.contents;
    reply.Write("BBS.MSG", packet);
    ExpectFailure(c.message);
  }
}

TEST_F(RepToBlueWaveTest, InfCopyFailures) {
  // One packet serves all three failures, since a failed run leaves it in place.
  WritePacket({QwkReply{}});
  home.Remove("BBS.INF");
  ExpectFailure("Unable to read BlueWave packet information file!");
  run.console.clear();
  home.Write("BBS.INF", std::string(161, 'x'));
  ExpectFailure("Error reading BlueWave packet information file!");
  // Area records cut short of the length the copy declares.
  run.console.clear();
  // The extra byte begins a second 82-byte area record that the file does not complete. The length
  // is declared in the copy itself, so the shortage shows only when that value is used.
  home.Write("BBS.INF", testing::InfFile("JOHN SMITH", "", {{"5", "FIVE"}}, {0, 82, 0, 0}) + "x");
  ExpectFailure("Error reading BlueWave packet information file!");
}

TEST_F(RepToBlueWaveTest, ReplyFilesThatCannotBeWritten) {
  struct Case {
    const char* name;
    bool directory;  // else a full disk
    const char* message;
  };
  const Case cases[] = {
      {"BBS.UPI", true, "Unable to create BlueWave mail reply information file!"},
      {"BBS.UPL", true, "Unable to create BlueWave mail upload information file!"},
      {"BBS.UPI", false, "Unable to write BlueWave reply information!"},
      {"BBS.UPL", false, "Unable to write to BlueWave mail upload information file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (const std::string& name : reply.List()) reply.Remove(name);
    run.console.clear();
    WritePacket({QwkReply{}});
    testing::FaultRuntime faulty = run.Sibling();
    // A directory under the output's name makes the create fail. A limit of 0 bytes lets the
    // create succeed and stops the first write, which is the header's; that is why the messages
    // differ.
    if (c.directory)
      reply.MakeDirectory(c.name);
    else
      faulty.host.ShortWritesAfter(c.name, 0);
    ExpectFailure(c.message, &faulty);
  }
}

TEST_F(RepToBlueWaveTest, WriteFailuresLeaveThePacket) {
  struct Case {
    const char* fragment;
    std::uint64_t after;
    const char* message;
  };
  // The limits of 55 and 256 bytes are the header sizes, so the header fits and the first record
  // fails. For the texts, 1.001 is written in full before 1.002 fails, and it must go too.
  const Case cases[] = {
      {"1.002", 0, "BlueWave message text write error! 1.002"},
      {"BBS.UPI", 55, "BlueWave message .UPI header write error!"},
      {"BBS.UPL", 256, "BlueWave message .UPL header write error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    testing::FaultRuntime faulty = run.Sibling();
    faulty.host.ShortWritesAfter(c.fragment, c.after);
    run.console.clear();
    for (const std::string& name : reply.List()) reply.Remove(name);
    WritePacket({QwkReply{}, QwkReply{}});
    int code;
    // The conversion is called directly here. A failure arrives as a ProgramEnd carrying the exit
    // code, and a plain return counts as success.
    try {
      RunRepToBlueWave(faulty.rt, locations);
      code = kExitSuccess;
    } catch (const ProgramEnd& end) {
      code = end.exit_code;
    }
    EXPECT_EQ(code, kExitFailure);
    EXPECT_EQ(faulty.console.output(), Reported(c.message));
    EXPECT_EQ(reply.List(), std::vector<std::string>{"BBS.MSG"}) << "texts of the failed run go";
    EXPECT_EQ(reply.Read("BBS.MSG"), packet);
  }
}

TEST_F(RepToBlueWaveTest, AFailedFlushLeavesThePacket) {
  // A text's flush starts while later replies are written; its failure still ends the run.
  const std::pair<const char*, const char*> cases[] = {
      {"1.001", "BlueWave message text write error! 1.001"},
      {"BBS.UPL", "BlueWave message .UPL header write error!"},
  };
  for (const auto& [fragment, message] : cases) {
    SCOPED_TRACE(fragment);
    for (const std::string& name : reply.List()) reply.Remove(name);
    const char* failing = fragment;  // clang 14 captures no structured binding
    ExpectThreeRepliesToFail(
        [failing](testing::FaultHost& host) { host.FailSync(failing, kDosAccessDenied); },
        message);
  }
}

TEST_F(RepToBlueWaveTest, TextFileThatCannotBeCreatedEndsAsRunTimeFailure) {
  WritePacket({QwkReply{}});
  // Unlike the other failures, this one ends with the DOS error itself as the exit code and its
  // message in trailer. The rfind from position 0 is a prefix test, which leaves the address after
  // "at" unchecked.
  run.host.FailCreate("1.001", kDosAccessDenied);
  EXPECT_EQ(Convert(), kDosAccessDenied);
  EXPECT_EQ(trailer.rfind("Runtime error 005 at ", 0), 0u) << trailer;
  EXPECT_EQ(reply.Read("BBS.MSG"), packet);
}

TEST_F(RepToBlueWaveTest, AllNamesOfAConferenceTaken) {
  // Takes the whole range of names, so not even one reply can be placed and the message reports 0
  // free names.
  for (int k = 1; k <= kReplyNumberLimit; ++k) reply.Write("7." + ReplyExtension(k), "kept");
  QwkReply message;
  message.conference = 7;
  WritePacket({message});
  ExpectFailure("Too many replies to conference 7: 1 for the 0 free reply file names 7.001 to 7.ZZ9!");
  EXPECT_EQ(reply.Read("7.001"), "kept");
  EXPECT_EQ(reply.Read("7.ZZ9"), "kept");
}

TEST_F(RepToBlueWaveTest, PastTheNineHundredNinetyNinthReplyNamesGoOnInEightDotThree) {
  // With 1000 replies the last one is the first to need a letter in its name; 2100 goes well
  // beyond that. The directory is emptied for each round, so numbering starts again at 001.
  for (int count : {1000, 2100}) {
    SCOPED_TRACE(count);
    for (const std::string& name : reply.List()) reply.Remove(name);
    std::vector<QwkReply> replies(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
      replies[static_cast<std::size_t>(k)].conference = 7;
      replies[static_cast<std::size_t>(k)].text = QwkText({"reply " + std::to_string(k)});
    }
    replies.push_back(QwkReply{});  // another conference starts at 001 still
    WritePacket(replies);
    ASSERT_EQ(Convert(), kExitSuccess) << run.console.output();
    std::set<std::string> names;
    // The loop includes index count, which is the extra reply to the other conference added after
    // the numbered ones.
    for (int k = 0; k <= count; ++k) {
      const std::string name = TextAt(UpiRecordAt(k), 148, 13);
      EXPECT_EQ(TextAt(UplRecordAt(k), 164, 13), name);
      // insert reports false for a name already seen, so two replies sharing a text file would
      // fail here.
      EXPECT_TRUE(names.insert(name).second) << name;
      const std::size_t dot = name.find('.');
      ASSERT_NE(dot, std::string::npos);
      EXPECT_LE(dot, 8u);
      EXPECT_EQ(name.size() - dot - 1, 3u) << name;
      const std::string text = k < count ? "reply " + std::to_string(k) + "\r\n" : "Hello\r\n";
      EXPECT_EQ(reply.Read(name).substr(0, text.size()), text) << name;
    }
    // Indexes start at 0 and names at 001, so reply 998 has number 999 and reply 999 has number
    // 1000, written A00.
    EXPECT_EQ(TextAt(UpiRecordAt(998), 148, 13), "7.999");
    EXPECT_EQ(TextAt(UpiRecordAt(999), 148, 13), "7.A00");
    EXPECT_EQ(TextAt(UpiRecordAt(count), 148, 13), "1.001");
    // One text for each of the count + 1 replies plus the two record files makes count + 3; the
    // packet itself is gone.
    EXPECT_EQ(reply.List().size(), static_cast<std::size_t>(count) + 3);
    // BW-REP takes the conference from the name part, so these come back to conference 7.
    ASSERT_EQ(Run(RunBlueWaveToRep), kExitSuccess) << run.console.output();
    const std::vector<testing::QwkMessageRead> back = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
    ASSERT_EQ(back.size(), static_cast<std::size_t>(count) + 1);
    for (int k = 0; k < count; ++k) ASSERT_EQ(back[static_cast<std::size_t>(k)].header.Word(qwk::kConference), 7) << k;
  }
}

// A packet large enough to need the count (the names conference 9 has taken leave fewer
// free than it could hold), whose conferences each have names enough: the count reads the
// headers only, and the conversion then starts from the first reply.
TEST_F(RepToBlueWaveTest, ACountedPacketWithinTheNamesConvertsWhole) {
  // A conference has 10,359 names, so 9000 taken ones leave 1,359. That is fewer than the 1,400
  // replies below, so the packet's size alone cannot rule out a shortage, although conferences 7
  // and 8 need only 700 names each.
  for (int k = 1; k <= 9000; ++k) reply.Write("9." + ReplyExtension(k), "");
  std::vector<QwkReply> replies(2 * 700);
  for (std::size_t k = 0; k < replies.size(); ++k) {
    replies[k].conference = k % 2 == 0 ? 7 : 8;
    replies[k].text = QwkText({"reply " + std::to_string(k)});
  }
  WritePacket(replies);
  ASSERT_EQ(Convert(), kExitSuccess) << run.console.output();
  EXPECT_EQ(reply.Read("BBS.UPI").size(), 55u + 184 * replies.size());
  EXPECT_EQ(TextAt(UpiRecordAt(0), 148, 13), "7.001");
  // Finding the first reply's text under the first name shows that reading went back to the start
  // after the count.
  EXPECT_EQ(reply.Read("7.001").substr(0, 9), "reply 0\r\n");
  // Odd indexes belong to conference 8, so index 1399, the last, is its 700th reply.
  EXPECT_EQ(TextAt(UpiRecordAt(2 * 699 + 1), 148, 13), "8.700");
}

TEST_F(RepToBlueWaveTest, MoreRepliesThanFreeNamesAreRefusedBeforeAnyIsConverted) {
  // The first reply's text cannot be created: a run that started converting would end on
  // that instead.
  run.host.FailCreate("7.001", kDosAccessDenied);
  // Numbers 5001 to 5400 are taken, which leaves 10,359 - 400 = 9,959 free.
  for (int k = 1; k <= 400; ++k) reply.Write("7." + ReplyExtension(k + 5000), "earlier");
  // The leading zero keeps this name from counting as one of conference 7's; otherwise the message
  // would report 9,958 free names.
  reply.Write("07.A00", "not a name of the scheme");
  // The limit less 399 is 9,960, exactly one reply more than there are free names.
  std::vector<QwkReply> replies(static_cast<std::size_t>(kReplyNumberLimit) - 399, QwkReply{});
  for (QwkReply& r : replies) r.conference = 7;
  WritePacket(replies);
  ExpectFailure("Too many replies to conference 7: 9,960 for the 9,959 free reply file names 7.001 to 7.ZZ9!");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST_F(RepToBlueWaveTest, AnEarlierReplySetIsKeptWithItsTexts) {
  WritePacket({QwkReply{}});
  ASSERT_EQ(Convert(), kExitSuccess);
  const std::string upi = reply.Read("BBS.UPI"), upl = reply.Read("BBS.UPL");
  run.console.clear();
  reply.Write("BBS.UPL.1", "taken");  // the number must be free for both files
  // The first run removed its packet, so the second needs a new one.
  WritePacket({QwkReply{}});
  ASSERT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(run.console.output(), "Earlier reply set kept as " + reply.file("BBS.UPI.2") +
                                      " and " + reply.file("BBS.UPL.2") + "\r\n");
  // The kept files must hold the first run's bytes, as the new set now has the plain names.
  EXPECT_EQ(reply.Read("BBS.UPI.2"), upi);
  EXPECT_EQ(reply.Read("BBS.UPL.2"), upl);
  EXPECT_EQ(TextAt(UpiRecordAt(0), 148, 13), "1.002");  // the earlier set keeps 1.001
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"1.001", "1.002", "BBS.UPI", "BBS.UPI.2",
                                                     "BBS.UPL", "BBS.UPL.1", "BBS.UPL.2"}));
}

// A rename into place that fails (a full disk can refuse the directory entry) takes back
// what the run had put in place already, and the earlier reply set keeps its names: at
// each of the set's files in turn, the last text (placed first), a middle one and the two
// record files (placed last).
TEST_F(RepToBlueWaveTest, AFailedRenameIntoPlaceLeavesTheEarlierSet) {
  constexpr int kDiskFull = 39;
  // This set takes 1.001, which is why the failing runs below use 1.002 to 1.004.
  WritePacket({QwkReply{}});
  ASSERT_EQ(Convert(), kExitSuccess);
  const std::string upi = reply.Read("BBS.UPI"), upl = reply.Read("BBS.UPL");
  const std::pair<const char*, const char*> cases[] = {
      {"1.004", "BlueWave message text write error! 1.004"},
      {"1.003", "BlueWave message text write error! 1.003"},
      {"BBS.UPL", "BlueWave message .UPL header write error!"},
      {"BBS.UPI", "BlueWave message .UPI header write error!"},
  };
  for (const auto& [fragment, message] : cases) {
    SCOPED_TRACE(fragment);
    const char* failing = fragment;
    ExpectThreeRepliesToFail(
        [failing](testing::FaultHost& host) { host.FailRename(failing, kDiskFull); }, message);
    // ExpectFailure compares names only, so the contents are checked here to prove that the old
    // record files came back and not the new ones.
    EXPECT_EQ(reply.Read("BBS.UPI"), upi);
    EXPECT_EQ(reply.Read("BBS.UPL"), upl);
  }
  // After four failed runs no new text and no numbered copy of the old set remains; the last
  // packet does.
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"1.001", "BBS.MSG", "BBS.UPI", "BBS.UPL"}));
}

TEST_F(RepToBlueWaveTest, AnEarlierSetThatCannotBeKeptWholeKeepsItsNames) {
  WritePacket({QwkReply{}});
  ASSERT_EQ(Convert(), kExitSuccess);
  const std::string upi = reply.Read("BBS.UPI");
  // The .UPI goes first; the .UPL's failed rename brings it back.
  testing::FaultRuntime faulty = run.Sibling();
  faulty.host.FailMove("BBS.UPL", kDosAccessDenied);
  WritePacket({QwkReply{}});
  // The listing check inside also proves that no numbered copy of the .UPI is left behind.
  ExpectFailure("Unable to keep the earlier file: " + reply.file("BBS.UPL"), &faulty);
  EXPECT_EQ(reply.Read("BBS.UPI"), upi);
}

TEST_F(RepToBlueWaveTest, APacketTheDirectoryWillNotLetGoIsRefusedBeforeAnyOutputGoesInPlace) {
  // Left in place beside the new set, the packet would be converted again by every run.
  WritePacket({QwkReply{}});
  // This refusal is noticed before the outputs are placed, unlike FailDelete in the next test,
  // which shows only when the deletion is carried out.
  run.host.DenyDeletion("BBS.MSG");
  EXPECT_EQ(Convert(), kExitFailure);
  EXPECT_EQ(run.console.output(),
            testing::ReplyRunTest::Reported("Unable to delete: " + reply.file("BBS.MSG") +
                                            " (ACCESS DENIED)"));
  EXPECT_EQ(reply.List(), std::vector<std::string>{"BBS.MSG"});
}

TEST_F(RepToBlueWaveTest, ADeletionThatFailsInTheCommitIsFinishedByTheNextRun) {
  WritePacket({QwkReply{}});
  testing::FaultRuntime faulty = run.Sibling();
  faulty.host.FailDelete("BBS.MSG", kDosAccessDenied);
  EXPECT_EQ(Run(RunRepToBlueWave, &faulty.rt), kExitFailure);
  EXPECT_EQ(faulty.console.output(),
            testing::ReplyRunTest::Reported("Unable to delete: " + reply.file("BBS.MSG") +
                                            " (ACCESS DENIED)"));
  // The outputs are already in place, so they stay, and .corvane-commit remains for the next run
  // to finish the deletion from.
  EXPECT_EQ(reply.List(), (std::vector<std::string>{".corvane-commit", "1.001", "BBS.MSG",
                                                    "BBS.UPI", "BBS.UPL"}));
  // The next run finishes the commit before anything else, and then has no packet.
  EXPECT_EQ(Convert(), kExitFailure);
  EXPECT_EQ(run.console.output().rfind("Finished the commit of an interrupted run in " +
                                           reply.dir() + "\r\nNo replies found!",
                                       0),
            0u)
      << run.console.output();
  // There is no 1.002, so the reply was not converted a second time, and the commit file is gone
  // along with the packet.
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"1.001", "BBS.UPI", "BBS.UPL"}));
}

}  // namespace
}  // namespace corvane
