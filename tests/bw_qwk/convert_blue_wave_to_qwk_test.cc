// Whole BW-QWK runs in-process: every output file, the listing, and the deletion of the
// inputs, on packets made by the generator.
#include <string>
#include <vector>

#include "bw_qwk/conversion_fixture.h"

namespace corvane::testing {
namespace {

// Pads with blanks and also cuts: resize brings the text to exactly width bytes, so an expected
// field keeps its size even when the text given is longer.
std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Expected listing line for one message. It starts with CR LF and has no line end of its own, so
// whatever the run prints next follows the subject on the same line. The conference is
// right-aligned in five columns: conference 5 gives four blanks and "5". The size check keeps the
// unsigned subtraction from wrapping when the number has more than five digits.
std::string ListingLine(int conference, const std::string& number, const std::string& to,
                        const std::string& subject) {
  std::string conf = std::to_string(conference);
  return "\r\n" + std::string(conf.size() < 5 ? 5 - conf.size() : 0, ' ') + conf + "  " +
         Pad(number, 7) + " " + Pad(to, 25) + " " + Pad(subject.substr(0, 25), 25);
}

// Ends in a bare CR, so the next conference is written over this one on screen, and the fifteen
// blanks wipe what a longer text left. For one-digit conferences the result has the same length,
// which the checks on the tail of the output use.
std::string Progress(int conference) {
  return "Verifying conference # " + std::to_string(conference) + std::string(15, ' ') + "\r";
}

// Five characters more than the 25 of the header field, so the converter has to carry the whole
// subject in the text as well.
const std::string kLongSubject = "A subject of thirty characters";

// Covers the main cases at once: a plain message, a personal one with a long subject, a reply
// reference and flag 1, an area without messages, and a later area whose conference number is not
// the next in sequence.
BlueWavePacket TwoAreaPacket() {
  BlueWaveMessage hello = Message("Hello\r\n");
  hello.subject = "Hello";
  BlueWaveMessage personal = Message("Line one\r\nLine two\r\n", "John Smith");
  personal.subject = kLongSubject;
  personal.date = "12-31-93  23:59";
  personal.flags = 1;
  personal.reply_to = 1;
  BlueWaveMessage greeting = Message("Greetings\r\n");
  greeting.subject = "Greetings";
  greeting.from = "Alan Poe";
  BlueWavePacket packet;
  packet.areas = {Area("1", {hello, personal}), Area("2", {}), Area("5", {greeting})};
  // The closing directory list has no .XTI in it, so this also checks that the run deletes that
  // optional input.
  packet.write_xti = true;
  return packet;
}

TEST_F(ConversionTest, TwoAreaPacketGivesEveryFileByteForByte) {
  ASSERT_EQ(Convert(TwoAreaPacket()), 0) << Output();

  std::string messages_dat = dir.Read("MESSAGES.DAT");
  // One block for the producer text, then a header block and one text block for each of the three
  // messages: 1 + 3 * 2 = 7.
  ASSERT_EQ(messages_dat.size(), 7u * 128);
  EXPECT_EQ(messages_dat.substr(0, 128), Pad("Produced by Qmail compatible Corvane 1.30 - a Blue "
                                             "Wave mail packet converted to QWK",
                                             128));
  // The fields add up to 128 bytes: status 1, number 7, date and time 13, three names of 25,
  // password 12, reference 8, block count 6, and six binary bytes. The block count "2" includes
  // the header itself. The explicit length 6 is needed because the binary bytes contain NULs,
  // where a plain literal would end.
  std::string header1 = " 1      03-05-9314:22" + Pad("All", 25) + Pad("Jane Roe", 25) +
                        Pad("Hello", 25) + std::string(12, ' ') + "0       2     " +
                        std::string("\xE1\x01\x00\x01\x00\x00", 6);
  EXPECT_EQ(messages_dat.substr(128, 128), header1);
  // The CR LF of the source became the single byte 0xE3, and blanks fill the rest of the block.
  EXPECT_EQ(messages_dat.substr(256, 128), Pad("Hello\xE3", 128));

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  const QwkMessageRead& personal = messages[1];
  // Blocks count from 1: the producer text is block 1, the first message takes 2 and 3, so this
  // header is block 4.
  EXPECT_EQ(personal.block, 4u);
  EXPECT_EQ(personal.Field(0, 1), "*");
  EXPECT_EQ(personal.Field(qwk::kDate, 13), "12-31-9323:59");
  EXPECT_EQ(personal.Field(qwk::kSubject, 25), kLongSubject.substr(0, 25));
  EXPECT_EQ(personal.Field(qwk::kReference, 8), "1       ");
  EXPECT_EQ(personal.header.Word(qwk::kLogicalNumber), 2);
  // The long subject leads the text as a line of its own, padded to 60 characters and closed with
  // N. The header above holds only its first 25.
  EXPECT_EQ(personal.lines, (std::vector<std::string>{"\xFF@SUBJECT:" + Pad(kLongSubject, 60) + "N",
                                                      "Line one", "Line two"}));
  EXPECT_EQ(messages[2].header.Word(qwk::kConference), 5);
  EXPECT_EQ(messages[2].header.Word(qwk::kLogicalNumber), 3);  // runs on across areas
  EXPECT_EQ(messages[2].Field(qwk::kFrom, 25), Pad("Alan Poe", 25));

  // Eleven fixed lines come first. The tenth is the message count, 3, and the eleventh the number
  // of listed areas less one, 2. Then come a number and a name for each area, the empty area 2
  // included, three file names, and "0" for no alias. Later tests index into this layout.
  EXPECT_EQ(Control(), (std::vector<std::string>{"The Test Board",
                                                 "",
                                                 "",
                                                 "Jane Roe, Sysop",
                                                 "0000,TESTBBS",
                                                 "07-09-1994, 08:05:03",
                                                 "John Smith",
                                                 "",
                                                 "0",
                                                 "3",
                                                 "2",
                                                 "1",
                                                 "Area 1",
                                                 "2",
                                                 "Area 2",
                                                 "5",
                                                 "Area 5",
                                                 "WELCOME",
                                                 "NEWS",
                                                 "BULLETIN",
                                                 "0"}));
  // Control() returns lines already split, so the CR LF ending is checked on the raw bytes: 14
  // characters and 2 for the line end.
  EXPECT_EQ(dir.Read("CONTROL.DAT").substr(0, 16), "The Test Board\r\n");

  // An entry is the block of the message header and the conference. Area 2 has no message and gets
  // no index file, as the directory list below confirms.
  EXPECT_EQ(Ndx("001.NDX"), (std::vector<NdxEntry>{{2, 1}, {4, 1}}));
  EXPECT_EQ(Ndx("005.NDX"), (std::vector<NdxEntry>{{6, 5}}));
  EXPECT_EQ(Ndx("PERSONAL.NDX"), (std::vector<NdxEntry>{{4, 1}}));
  // Two entries of five bytes: a four-byte Microsoft binary float for the block, then the
  // conference byte. The float's last byte is its exponent, so going from 0x82 to 0x83 doubles
  // block 2 to block 4.
  EXPECT_EQ(dir.Read("001.NDX"), std::string("\x00\x00\x00\x82\x01\x00\x00\x00\x83\x01", 10));
  EXPECT_FALSE(dir.Exists("000.NDX"));

  ASSERT_EQ(run.console.placed().size(), 1u);
  EXPECT_EQ(run.console.placed()[0].column, 7);
  EXPECT_EQ(run.console.placed()[0].row, 4);
  EXPECT_EQ(run.console.placed()[0].text, " Conf  Msg#    Message To                Subject");
  // The listed message number starts again at 1 in area 5, unlike the logical number in the
  // header, which has reached 3. Verification starts with conference 0 although the packet has
  // none, and passes over area 2, which has no messages.
  EXPECT_EQ(Output(), ListingLine(1, "1", "All", "Hello") +
                          ListingLine(1, "2", "John Smith", kLongSubject) +
                          ListingLine(5, "1", "All", "Greetings") + "\r\n\r\n" + Progress(0) +
                          Progress(1) + Progress(5));
  EXPECT_TRUE(InputsDeleted());
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"001.NDX", "005.NDX", "CONTROL.DAT",
                                                  "MESSAGES.DAT", "PERSONAL.NDX", "TESTBBS.INF"}));
}

// The conference comes from the digits of the area number: "A12" gives 12, "007" gives 7, and
// "NET", with no digits, gives 0. The header word can hold 300, while the index entry has only one
// byte for it.
TEST_F(ConversionTest, AreaNumbersGiveConferencesInHeadersIndexesAndControlFile) {
  BlueWavePacket packet;
  packet.areas = {Area("A12", {Message("a")}), Area("NET", {Message("b")}),
                  Area("300", {Message("c")}), Area("007", {})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].header.Word(qwk::kConference), 12);
  EXPECT_EQ(messages[1].header.Word(qwk::kConference), 0);
  EXPECT_EQ(messages[2].header.Word(qwk::kConference), 300);
  EXPECT_EQ(Ndx("012.NDX"), (std::vector<NdxEntry>{{2, 12}}));
  EXPECT_EQ(Ndx("000.NDX"), (std::vector<NdxEntry>{{4, 0}}));
  EXPECT_EQ(Ndx("300.NDX"), (std::vector<NdxEntry>{{6, 0}}));  // above 255: byte 0
  auto control = Control();
  // Eleven fixed lines, a number and a name for four areas, three file names, and the closing "0"
  // for no alias.
  ASSERT_EQ(control.size(), 11u + 8 + 3 + 1);
  EXPECT_EQ(std::vector<std::string>(control.begin() + 11, control.begin() + 19),
            (std::vector<std::string>{"12", "Area A12", "0", "Area NET", "300", "Area 300", "7",
                                      "Area 007"}));
}

// Doors that strcpy into an uninitialised record leave junk after the NUL; the .MIX and
// the .INF copy of one area then differ there, and both must name the same conference.
TEST_F(ConversionTest, JunkAfterTheNulOfAnAreaNumberNeverCounts) {
  using namespace std::string_literals;
  BlueWaveArea two = Area("2", {Message("a", "John Smith")});
  // The s suffix makes a std::string of the full literal. Without it the string would end at the
  // NUL and the junk would not reach the file. The junk holds a digit on purpose: reading past the
  // NUL could turn 2 into 24.
  two.inf_number = "2\0\xfd+Y4"s;  // clean in the .MIX
  BlueWaveArea one = Area("1", {Message("b")});
  one.number = "1\0~3,\xac"s;  // junk in the .MIX, clean in the .INF
  one.inf_number = "1";
  BlueWavePacket packet;
  packet.areas = {two, one};
  ASSERT_EQ(Convert(packet), 0) << Output();
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].header.Word(qwk::kConference), 2);
  EXPECT_EQ(messages[1].header.Word(qwk::kConference), 1);
  EXPECT_EQ(Ndx("002.NDX"), (std::vector<NdxEntry>{{2, 2}}));
  EXPECT_EQ(Ndx("001.NDX"), (std::vector<NdxEntry>{{4, 1}}));
  // The personal index must use the same conference as 002.NDX, so a number misread in one place
  // would show up here.
  EXPECT_EQ(Ndx("PERSONAL.NDX"), (std::vector<NdxEntry>{{2, 2}}));
  auto control = Control();
  // The area list starts at index 11 with a number and a name in turn, so the two numbers are at
  // 11 and 13.
  EXPECT_EQ(control[11], "2");
  EXPECT_EQ(control[13], "1");
  EXPECT_NE(Output().find(ListingLine(2, "1", "John Smith", "Test message")), std::string::npos);
  EXPECT_NE(Output().find(ListingLine(1, "1", "All", "Test message")), std::string::npos);
}

// Puts the edge lengths into one area, with an ordinary message after the huge one, so that a
// wrong length in one message would also disturb the messages that follow.
TEST_F(ConversionTest, TextLengthsZeroOneAndTruncated) {
  BlueWaveMessage empty = Message("");
  empty.text_length = 0;
  BlueWaveMessage blank_only = Message("");
  // The text has only its leading blank, so the long subject line is all that can appear in the
  // output.
  blank_only.subject = std::string(30, 's');
  std::string big(69999, 'x');
  // Blanks at 70, 141, 212 and so on leave words of 70 characters, so lines can be broken between
  // words.
  for (std::size_t i = 70; i < big.size(); i += 71) big[i] = ' ';
  BlueWaveMessage huge = Message(big);
  BlueWaveMessage after = Message("After the big one\r\n");
  BlueWaveMessage negative = Message("never read");
  // A negative length counts as no text: the message is still written, and the run goes on to
  // succeed.
  negative.text_length = -5;
  BlueWavePacket packet;
  packet.areas = {Area("1", {empty, blank_only, huge, after, negative})};
  ASSERT_EQ(Convert(packet), 0) << Output();

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 5u);
  // Even without text a message gets one text block, holding a single line terminator and blanks.
  EXPECT_EQ(messages[0].text, Pad("\xE3", 128));
  EXPECT_EQ(messages[1].lines,
            (std::vector<std::string>{"\xFF@SUBJECT:" + Pad(std::string(30, 's'), 60) + "N"}));
  // The first 64496 bytes, the leading blank being the first of them.
  std::string joined;
  for (const auto& line : messages[2].lines) joined += line;
  // 64496 bytes less the leading blank leave 64495 characters. Joining the lines without a
  // separator gives the same text, so wrapping drops none of the blanks.
  EXPECT_EQ(joined, big.substr(0, 64495));
  EXPECT_EQ(messages[3].lines, (std::vector<std::string>{"After the big one"}));
  EXPECT_EQ(messages[4].text, Pad("\xE3", 128));
  EXPECT_NE(Output().find("\r\n  Message size truncated! -- Text larger than 64496 bytes!\r\n"),
            std::string::npos);
  EXPECT_TRUE(InputsDeleted());
}

TEST_F(ConversionTest, MisalignedAndUnorderedTextsEachReadFromTheirOwnOffset) {
  BlueWaveMessage misaligned = Message("Xno blank in front\r\n");
  // The first text byte is then X where the converter expects the blank. It skips that byte
  // whatever it is, and prints a warning.
  misaligned.leading_blank = false;
  BlueWavePacket packet;
  packet.areas = {Area("1", {Message("first\r\n"), misaligned, Message("third\r\n")}),
                  Area("2", {Message("one\r\n"), Message("two\r\n")})};
  // The second area's texts lie in the .DAT in the reverse order of their headers.
  std::vector<std::uint8_t> dat = packet.DatBytes();
  // The last two texts take 6 bytes each: a blank, three letters and CR LF. The last 12 bytes of
  // the .DAT are therefore theirs, and base is where the first of them starts.
  const std::uint32_t base = static_cast<std::uint32_t>(dat.size()) - 12;
  packet.areas[1].messages[0].text_offset = base + 6;
  packet.areas[1].messages[1].text_offset = base;
  // The packet must be written before the .DAT is replaced below, since it brings its own .DAT
  // with the texts in header order.
  WriteBlueWavePacket(packet, dir);
  dat.resize(base);
  for (char c : std::string(" two\r\n one\r\n")) dat.push_back(static_cast<std::uint8_t>(c));
  dir.Write("TESTBBS.DAT", dat);
  ASSERT_EQ(ConvertOnly(), 0) << Output();

  auto messages = Messages();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0].lines, (std::vector<std::string>{"first"}));
  EXPECT_EQ(messages[1].lines, (std::vector<std::string>{"no blank in front"}));  // X passed over
  EXPECT_EQ(messages[2].lines, (std::vector<std::string>{"third"}));
  EXPECT_EQ(messages[3].lines, (std::vector<std::string>{"one"}));
  EXPECT_EQ(messages[4].lines, (std::vector<std::string>{"two"}));
  // The warning follows the open listing line of the message before.
  EXPECT_NE(Output().find(ListingLine(1, "1", "All", "Test message") +
                          "Message offset may not be correct!\r\n" +
                          ListingLine(1, "2", "All", "Test message")),
            std::string::npos);
}

// Two areas with the same number share one index file: the second must add to it, not start it
// afresh. What an earlier run left there must be gone before the first entry is written.
TEST_F(ConversionTest, ConferencesThatComeAgainAreAppendedAndLeftoversEmptied) {
  // Leftovers of an earlier run: in a conference this run writes, PERSONAL.NDX, and in
  // one it neither writes nor lists.
  dir.Write("001.NDX", std::string(50, 'L'));
  dir.Write("PERSONAL.NDX", std::string(10, 'L'));
  dir.Write("009.NDX", std::string(15, 'L'));
  BlueWavePacket packet;
  packet.areas = {Area("1", {Message("a")}), Area("2", {Message("b")}), Area("1", {Message("c")})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  // Ten old entries of five bytes were in this file, and only the two new ones are left. Block 4
  // belongs to the message of area 2, which lies between them.
  EXPECT_EQ(Ndx("001.NDX"), (std::vector<NdxEntry>{{2, 1}, {6, 1}}));
  EXPECT_EQ(Ndx("002.NDX"), (std::vector<NdxEntry>{{4, 2}}));
  EXPECT_FALSE(dir.Exists("PERSONAL.NDX"));  // no personal message this time
  EXPECT_FALSE(dir.Exists("009.NDX"));
  EXPECT_FALSE(dir.Exists("000.NDX"));
  // The tail holds four progress texts of equal length. Conference 1 is verified twice, once for
  // each of its areas, in packet order.
  EXPECT_EQ(Output().substr(Output().size() - 4 * Progress(0).size()),
            Progress(0) + Progress(1) + Progress(2) + Progress(1));
}

// Leftovers of an earlier run point into another MESSAGES.DAT: a reader shows wrong
// letters or drops every index, also for the index of a conference this packet does not
// know. Entries of index names that are no files stay.
TEST_F(ConversionTest, LeftoverIndexesOfThePacketsConferencesAreDeleted) {
  // Called twice, because the first run deletes these files and the second has to find them again.
  // The two spellings of 003 are separate files only where file names are case-sensitive.
  auto leave_leftovers = [&] {
    dir.Write("000.ndx", std::string(5, 'L'));
    dir.Write("Personal.Ndx", std::string(5, 'L'));
    dir.Write("003.NDX", std::string(5, 'L'));  // listed, no message this time
    dir.Write("003.ndx", std::string(5, 'L'));  // a second spelling of it
    dir.Write("001.NDX", std::string(50, 'L'));  // written by this run
    dir.Write("009.NDX", std::string(15, 'L'));  // no conference of this packet
    dir.Write("4001.ndx", std::string(5, 'L'));  // nor this one
    dir.Write("0001.NDX", std::string(5, 'L'));  // another name than 001.NDX
  };
  leave_leftovers();
  // Names that are no index file, and index names that are no file, stay.
  dir.Write("12A.NDX", "x");
  dir.Write("001.NDX.1", "x");
  dir.Write(".NDX", "x");
  dir.MakeDirectory("007.NDX");
  // Opening a FIFO for reading blocks until a writer comes, so a run that treated this name as an
  // index file could hang here.
  dir.PlantFifo("008.ndx");
  BlueWavePacket packet;
  packet.areas = {Area("1", {Message("a"), Message("b")}), Area("3", {})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  // Gone are the leftovers that are plain files with digits or "personal" before the extension, in
  // either case of letters. Of the index files only 001.NDX remains, written anew by this run.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{".NDX", "001.NDX", "001.NDX.1", "007.NDX",
                                                  "008.ndx", "12A.NDX", "CONTROL.DAT",
                                                  "MESSAGES.DAT", "TESTBBS.INF"}));
  EXPECT_EQ(Ndx("001.NDX"), (std::vector<NdxEntry>{{2, 1}, {4, 1}}));

  // The run that finds no message puts nothing in place: the earlier MESSAGES.DAT stays,
  // and with it every index file, which still points into it.
  const std::string earlier_messages = dir.Read("MESSAGES.DAT");
  leave_leftovers();
  packet.areas = {Area("1", {}), Area("3", {})};
  EXPECT_EQ(Convert(packet), 1);
  EXPECT_NE(Output().find("Unexpected end of "), std::string::npos);
  EXPECT_EQ(dir.Read("MESSAGES.DAT"), earlier_messages);
  for (const char* kept : {"000.ndx", "Personal.Ndx", "003.NDX", "003.ndx", "001.NDX", "4001.ndx"})
    EXPECT_TRUE(dir.Exists(kept)) << kept;
  EXPECT_EQ(dir.Read("009.NDX"), std::string(15, 'L'));
}

TEST_F(ConversionTest, ConferencesZeroZeroFive) {
  dir.Write("000.NDX", std::string(5, 'L'));
  BlueWavePacket packet;
  // The 200 characters need two text blocks, so this message takes blocks 4 to 6 and the one of
  // conference 5 starts at 7.
  packet.areas = {Area("0", {Message("a"), Message(std::string(200, 'b'))}),
                  Area("5", {Message("c")})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  EXPECT_EQ(Ndx("000.NDX"), (std::vector<NdxEntry>{{2, 0}, {4, 0}}));
  EXPECT_EQ(Ndx("005.NDX"), (std::vector<NdxEntry>{{7, 5}}));  // after a 3-block message
  // The opening check of conference 0 also serves for the real area 0, so it is shown once here,
  // not twice.
  EXPECT_EQ(Output().substr(Output().find("Verifying")), Progress(0) + Progress(5));
}

// Spelling and case may differ: "JOHN SMYTHE" and "JON SMITH" match the login name, "speedy"
// matches the alias. The messages start at blocks 2, 4, 6 and 8, and the missing 4 is the one to
// Mary Ann.
TEST_F(ConversionTest, SoundAlikeAddresseeIsPersonal) {
  BlueWavePacket packet;
  packet.login_name = "JOHN SMITH";
  packet.alias_name = "SPEEDY";
  packet.areas = {Area("3", {Message("a", "JOHN SMYTHE"), Message("b", "Mary Ann"),
                             Message("c", "speedy"), Message("d", "JON SMITH")})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  EXPECT_EQ(Ndx("PERSONAL.NDX"), (std::vector<NdxEntry>{{2, 3}, {6, 3}, {8, 3}}));
  auto control = Control();
  EXPECT_EQ(std::vector<std::string>(control.end() - 2, control.end()),
            (std::vector<std::string>{"1", "Speedy"}));
}

TEST_F(ConversionTest, ControlFileNames) {
  struct Case {
    const char* name;
    std::string login, alias;
    std::vector<std::string> line7_and_closing;
  } cases[] = {
      {"AliasEqualToLogin", "JOHN DOE", "JOHN DOE", {"John Doe", "0"}},
      {"EmptyAlias", "JOHN DOE", "", {"John Doe", "0"}},
      {"AliasOfBlanks", "JOHN DOE", "   ", {"John Doe", "0"}},
      // The login keeps its blank, the alias loses it, so they differ.
      {"LoginWithTrailingBlank", "JOHN DOE ", "JOHN DOE ", {"John Doe ", "1", "John Doe"}},
      {"AliasCutTo25ThenTrimmed",
       "JOHN DOE",
       "SPEEDY" + std::string(20, ' ') + "X",
       {"John Doe", "1", "Speedy"}},
      {"CutTo25BeforeCapitalising",
       "ABCDEFGHIJKLMNOPQRSTUVWXY ZED",
       "mary-ann o'brien",
       {"Abcdefghijklmnopqrstuvwxy", "1", "Mary-ann O'brien"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case, with packet_dir set to it, so that no output of the case
    // before can be read by mistake.
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    BlueWavePacket packet;
    packet.login_name = c.login;
    packet.alias_name = c.alias;
    packet.areas = {Area("1", {Message("a")})};
    WriteBlueWavePacket(packet, case_dir);
    ASSERT_EQ(ConvertOnly(), 0) << Output();
    auto control = SplitCrLfLines(case_dir.Read("CONTROL.DAT"));
    // Eleven fixed lines, two for the only area and three file names make 16, so the closing lines
    // start at index 16.
    ASSERT_GE(control.size(), 17u);
    std::vector<std::string> got = {control[6]};
    got.insert(got.end(), control.begin() + 16, control.end());
    EXPECT_EQ(got, c.line7_and_closing);
  }
}

TEST_F(ConversionTest, InfWithoutAreaRecordsAndWithAShortLastRecord) {
  BlueWavePacket packet;
  BlueWaveArea area = Area("1", {Message("a")});
  // The .MIX still has the area and its message, so the run succeeds while the .INF lists no area
  // at all.
  area.in_inf = false;
  packet.areas = {area};
  ASSERT_EQ(Convert(packet), 0) << Output();
  auto control = Control();
  // Eleven fixed lines, no area, three file names and the alias line. The eleventh gives the
  // number of areas less one, hence "-1" for none.
  ASSERT_EQ(control.size(), 15u);
  EXPECT_EQ(control[10], "-1");

  // A record cut short is not listed: the list keeps the count that line 11 gives.
  const TestDir& second = run.NewDir();
  locations.packet_dir = second.dir();
  packet.areas[0].in_inf = true;
  std::vector<std::uint8_t> inf = packet.InfBytes();
  // Adds the first three bytes of a second area record, enough to show the number 2 if a partial
  // record were taken as whole.
  inf.insert(inf.end(), {'2', 0, 0});
  WriteBlueWavePacket(packet, second);
  second.Write("TESTBBS.INF", inf);
  ASSERT_EQ(ConvertOnly(), 0) << Output();
  control = SplitCrLfLines(second.Read("CONTROL.DAT"));
  ASSERT_EQ(control.size(), 17u);
  EXPECT_EQ(control[10], "0");
  EXPECT_EQ(control[11], "1");
  // The file names follow directly after the single area at 11 and 12, so nothing of the short
  // record got into the list.
  EXPECT_EQ(control[13], "WELCOME");
}

TEST_F(ConversionTest, EmptyPacketEndsWithUnexpectedEndAndKeepsItsInputs) {
  BlueWavePacket packet;
  packet.areas = {Area("1", {})};
  EXPECT_EQ(Convert(packet), 1);
  EXPECT_FALSE(dir.Exists("MESSAGES.DAT")) << "a failed run leaves no QWK file";
  // The progress text ends in CR and the error message begins with CR LF, which gives the "\r\r\n"
  // in the middle.
  EXPECT_NE(Output().find("\r\n\r\nVerifying conference # 0" + std::string(15, ' ') +
                          "\r\r\nUnexpected end of " + dir.dir() + "MESSAGES.DAT\r\n"),
            std::string::npos)
      << Output();
  EXPECT_EQ(run.console.keys_read(), 0);  // no key prompt
  EXPECT_TRUE(InputsInPlace());
  EXPECT_FALSE(dir.Exists("PERSONAL.NDX"));
  EXPECT_FALSE(dir.Exists("000.NDX"));
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST_F(ConversionTest, TextThatOutgrowsTheOutputBufferIsWrittenWhole) {
  // A break character at the start of every 81 characters gives two terminators each:
  // the reflowed text is larger than the 65520 bytes the output buffer starts with.
  std::string text;
  while (text.size() < 64495) text += "-" + std::string(80, 'k');
  text.resize(64495);
  BlueWaveMessage big = Message(text);
  big.subject = std::string(72, 's');
  BlueWavePacket packet;
  packet.areas = {Area("1", {big, Message("next\r\n")})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_GT(messages[0].text.size(), 65520u);
  std::string joined;
  for (std::size_t i = 1; i < messages[0].lines.size(); ++i) {
    EXPECT_LE(messages[0].lines[i].size(), 80u);
    joined += messages[0].lines[i];
  }
  // A byte lost or doubled where the buffer grows would make this comparison fail.
  EXPECT_EQ(joined, text);
  EXPECT_EQ(messages[1].lines, (std::vector<std::string>{"next"}));
}

}  // namespace
}  // namespace corvane::testing
