// QWK-BW runs in-process on QWK packets that BW-QWK made from generated Blue Wave packets,
// damaged or extended by hand where a case needs it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bw_qwk/conversion_fixture.h"
#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "formats/blue_wave_mail.h"
#include "formats/inf_file.h"
#include "formats/qwk_extended.h"
#include "modes/qwk_bw/convert_qwk_to_blue_wave.h"
#include "packetgen/qwk_packet.h"
#include "formats/little_endian.h"
#include "testing/temp_dir.h"

namespace corvane::testing {
namespace {

class QwkToBlueWaveTest : public ConversionTest {
 public:
  QwkToBlueWaveTest() { locations.inf_copy_path = home.file("TESTBBS.INF"); }
  void Delete(const TestDir& in, std::string_view name) { run.rt.host.DeleteFile(in.file(name)); }

 protected:
  // The QWK packet of a generated Blue Wave packet, in the test's directory.
  void MakeQwkPacket(std::uint32_t seed = 11, int areas = 4, int messages = 40) {
    BlueWavePacket packet = SampleBlueWavePacket(seed, areas, messages);
    packet.bbs_id = "TESTBBS";
    ASSERT_EQ(Convert(packet), 0);
    Delete(dir, "TESTBBS.INF");
    run.console.clear();
  }
  int ConvertQwk() {
    try {
      result = RunQwkToBlueWave(run.rt, locations);
      return 0;
    } catch (const ProgramEnd& end) {
      trailer = end.trailer;
      return end.exit_code;
    }
  }
  bool BlueWaveWritten() const {
    for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
      if (!dir.Exists(std::string("TESTBBS") + extension)) return false;
    return true;
  }
  bool NothingWritten() const {
    for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
      if (dir.Exists(std::string("TESTBBS") + extension)) return false;
    return true;
  }
  std::string Fti() const { return dir.Read("TESTBBS.FTI"); }
  std::string Field(std::size_t record, std::size_t offset, std::size_t width) const {
    const std::string fti = Fti();
    const auto* r = reinterpret_cast<const std::uint8_t*>(fti.data()) + record * fti::kRecordSize;
    return std::string(FieldText(r + offset, width));
  }
  std::uint16_t Word(std::size_t record, std::size_t offset) const {
    const std::string fti = Fti();
    return GetWord(reinterpret_cast<const std::uint8_t*>(fti.data()) + record * fti::kRecordSize + offset);
  }
  std::string Text(std::size_t record) const {
    const std::string fti = Fti();
    const auto* r = reinterpret_cast<const std::uint8_t*>(fti.data()) + record * fti::kRecordSize;
    return dir.Read("TESTBBS.DAT").substr(GetLong(r + fti::kTextOffset), GetLong(r + fti::kTextLength));
  }
  // MESSAGES.DAT with one header byte range replaced.
  static void PatchMessages(const TestDir& in, std::size_t offset, std::string_view bytes) {
    std::string messages = in.Read("MESSAGES.DAT");
    messages.replace(offset, bytes.size(), bytes);
    in.Write("MESSAGES.DAT", messages);
  }

  const TestDir& home = run.NewDir();  // where the run keeps its copy of the .INF
  ModeResult result;
};

// QWK-BW then BW-QWK gives MESSAGES.DAT back byte for byte: every header field, every
// text, the long subjects BW-QWK writes as their own line.
TEST_F(QwkToBlueWaveTest, BlueWaveToQwkOfTheResultGivesTheSameMessages) {
  MakeQwkPacket(5, 6, 120);
  const std::string messages = dir.Read("MESSAGES.DAT");
  ASSERT_EQ(ConvertQwk(), 0) << Output();
  EXPECT_EQ(result.items, 120);
  ASSERT_EQ(ConvertOnly(), 0) << Output();
  EXPECT_EQ(dir.Read("MESSAGES.DAT"), messages);
}

// On a board's packet (the generator's, with HEADERS.DAT and QWKE lines or without): every
// message whose fields fit the header comes back from BW-QWK as it was, field by field and
// line by line; one with a longer field comes back with the whole field.
TEST_F(QwkToBlueWaveTest, GeneratedBoardPacketsComeBackMessageForMessage) {
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended" : "plain");
    TempDir generated;
    packetgen::QwkMailOptions options;
    options.seed = 9;
    options.messages = 150;
    options.conferences = 5;
    options.bbs_id = "TESTBBS";
    options.dir = generated.path().string();
    options.extended = extended;
    const packetgen::QwkMailSummary summary = packetgen::WriteQwkMailPacket(options);
    for (const char* name : {"MESSAGES.DAT", "CONTROL.DAT", "HEADERS.DAT", "TOREADER.EXT"})
      if (auto bytes = generated.ReadRegular(name)) dir.Write(name, *bytes);
    const std::vector<QwkMessageRead> before = Messages();
    ASSERT_EQ(ConvertQwk(), 0) << Output();
    ASSERT_EQ(result.items, 150);
    ASSERT_EQ(ConvertOnly(), 0) << Output();
    const std::vector<QwkMessageRead> after = Messages();
    ASSERT_EQ(after.size(), before.size());
    std::uint64_t long_fields = 0;
    for (std::size_t k = 0; k < before.size(); ++k) {
      SCOPED_TRACE(k);
      const QwkMessageFields b = ParseQwkHeader(before[k].header), a = ParseQwkHeader(after[k].header);
      // BW-QWK writes '*' or ' ': the read mark is a Blue Wave reader's own, not carried back.
      EXPECT_EQ(QwkStatusIsPrivate(a.status), QwkStatusIsPrivate(b.status));
      EXPECT_EQ(a.number, b.number);
      EXPECT_EQ(a.date, b.date);
      EXPECT_EQ(a.time, b.time);
      EXPECT_EQ(a.to, b.to);
      EXPECT_EQ(a.from, b.from);
      EXPECT_EQ(a.subject, b.subject);
      EXPECT_EQ(a.reference, b.reference);
      EXPECT_EQ(a.conference, b.conference);
      // The QWKE lines of the long fields, and BW-QWK's own subject line, head the texts;
      // HEADERS.DAT's MSGID becomes a kludge of the Blue Wave text, which BW-QWK shows as a
      // line of its own.
      auto body = [](const QwkMessageRead& m) {
        std::vector<std::string> lines = m.lines;
        auto heads = [&](std::string_view start) { return !lines.empty() && lines.front().starts_with(start); };
        while (heads("Subject: ") || heads("To: ") || heads("From: ") || heads("\xFF@SUBJECT:") || heads("MSGID: ") ||
               (!lines.empty() && lines.front().empty()))
          lines.erase(lines.begin());
        return lines;
      };
      const bool long_field = before[k].lines.front().starts_with("Subject: ") ||
                              before[k].lines.front().starts_with("To: ") ||
                              before[k].lines.front().starts_with("From: ");
      long_fields += long_field ? 1 : 0;
      if (long_field || extended) {
        EXPECT_EQ(body(after[k]), body(before[k]));
      } else {
        EXPECT_EQ(after[k].lines, before[k].lines);
      }
    }
    EXPECT_EQ(long_fields, extended ? summary.long_fields : 0);
  }
}

// BW-QWK's extended output (QWKE lines, HEADERS.DAT, TOREADER.EXT) carries what the QWK
// header cuts; QWK-BW takes it back: names, subjects, private flags, dates and kludges.
TEST_F(QwkToBlueWaveTest, TheExtendedOutputOfBwQwkGivesTheBlueWaveFieldsBack) {
  BlueWavePacket packet = SampleBlueWavePacket(13, 3, 30);
  packet.bbs_id = "TESTBBS";
  packet.areas[0].messages[0].from = "Bartholomew Fitzgerald-Hopkins";
  packet.areas[0].messages[0].to = "Johnathan Q. Verylongname-Smith";
  // BW-QWK gives the moment, seconds and all, only where a TZUTC kludge names the zone.
  for (BlueWaveMessage& m : packet.areas[1].messages) {
    m.date = "09 Jun 92  20:59:13";
    m.text = "\x01TZUTC: 0100\r\n" + m.text;
  }
  locations.output.extended = true;
  ASSERT_EQ(Convert(packet), 0) << Output();
  ASSERT_TRUE(dir.Exists("HEADERS.DAT"));
  Delete(dir, "TESTBBS.INF");
  locations.output.extended = false;
  ASSERT_EQ(ConvertQwk(), 0) << Output();
  std::size_t record = 0;
  for (const BlueWaveArea& area : packet.areas) {
    for (const BlueWaveMessage& m : area.messages) {
      SCOPED_TRACE(record);
      EXPECT_EQ(Field(record, fti::kFromName, fti::kFromNameWidth), m.from);
      EXPECT_EQ(Field(record, fti::kToName, fti::kToNameWidth), m.to);
      EXPECT_EQ(Field(record, fti::kSubject, fti::kSubjectWidth), m.subject);
      EXPECT_EQ(Word(record, fti::kFlags) & fti::kPrivateFlag, m.flags & fti::kPrivateFlag);
      // The seconds ride in HEADERS.DAT's WhenWritten; the header has HH:MM only.
      const std::string date = Field(record, fti::kDate, fti::kDateWidth);
      if (m.text.starts_with("\x01TZUTC:")) {
        EXPECT_EQ(date, m.date);
      } else if (m.date[2] == ' ') {
        EXPECT_EQ(date, m.date.substr(0, 17) + "00");
      }
      // The kludge lines come back first in the text, as 0x01 lines.
      if (m.text.starts_with("\x01")) {
        const std::string kludge = m.text.substr(0, m.text.find("\r\n"));
        const std::string text = Text(record);
        EXPECT_TRUE(text.starts_with(" " + kludge + "\r")) << text;
        // Once: BW-QWK keeps it in the text and in HEADERS.DAT too.
        EXPECT_EQ(text.find(kludge, 1), text.rfind(kludge)) << text;
      }
      ++record;
    }
  }
  EXPECT_EQ(record, Fti().size() / fti::kRecordSize);
}

TEST_F(QwkToBlueWaveTest, TheInfNamesTheBoardTheUserAndOneAreaPerConference) {
  MakeQwkPacket();
  dir.Write("TOREADER.EXT", "ALIAS Speedy\r\nAREA 11 pRE\r\nAREA 21 aPN\r\n");
  ASSERT_EQ(ConvertQwk(), 0) << Output();
  const std::string inf = dir.Read("TESTBBS.INF");
  EXPECT_EQ(home.Read("TESTBBS.INF"), inf);
  ASSERT_EQ(inf.size(), inf::kHeaderSize + 4 * inf::kAreaRecordSize);
  const auto* h = reinterpret_cast<const std::uint8_t*>(inf.data());
  EXPECT_EQ(h[0], 3);
  EXPECT_EQ(FieldText(h + inf::kLoginName, inf::kUserNameWidth), "John Smith");
  EXPECT_EQ(FieldText(h + inf::kAliasName, inf::kUserNameWidth), "Speedy");
  EXPECT_EQ(FieldText(h + inf::kSysopName, inf::kSysopNameWidth), "Jane Roe");
  EXPECT_EQ(FieldText(h + inf::kBbsName, inf::kBbsNameWidth), "The Test Board");
  EXPECT_EQ(GetWord(h + inf::kControlFlags), 3);
  EXPECT_EQ(GetWord(h + inf::kHeaderLength), 1230);
  EXPECT_EQ(GetWord(h + inf::kAreaInfoLength), 80);
  EXPECT_EQ(GetWord(h + inf::kMixRecordLength), 14);
  EXPECT_EQ(GetWord(h + inf::kFtiRecordLength), 186);
  EXPECT_EQ(h[inf::kUsesUplFile], 1);
  EXPECT_EQ(h[inf::kFromToLength], 35);
  EXPECT_EQ(h[inf::kSubjectLength], 71);
  EXPECT_EQ(FieldText(h + inf::kPacketId, inf::kPacketIdWidth), "TESTBBS");
  struct Area {
    const char* number;
    std::uint16_t flags;
    std::uint8_t network_type;
  } expected[] = {{"0", area_flags::kScanning | area_flags::kPost, 0},
                  // Read-only: no kPost.
                  {"11", area_flags::kScanning | area_flags::kPersonal | area_flags::kEcho, 0},
                  {"21", area_flags::kScanning | area_flags::kPost | area_flags::kNoPublic |
                             area_flags::kEcho | area_flags::kNetmail, 0},
                  {"31", area_flags::kScanning | area_flags::kPost, 0}};
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    SCOPED_TRACE(k);
    const auto* a = h + inf::kHeaderSize + k * inf::kAreaRecordSize;
    EXPECT_EQ(FieldText(a + inf::kAreaNumber, inf::kAreaNumberWidth), expected[k].number);
    EXPECT_EQ(FieldText(a + inf::kEchoTag, inf::kEchoTagWidth), expected[k].number);
    EXPECT_EQ(GetWord(a + inf::kAreaFlags), expected[k].flags);
    EXPECT_EQ(a[inf::kNetworkType], expected[k].network_type);
  }
}

// The .MIX has a record for each area with messages, in .INF order, pointing at records
// of that conference only, even when MESSAGES.DAT mixes the conferences.
TEST_F(QwkToBlueWaveTest, EachAreaGetsItsOwnRecordsWhateverTheOrderOfMessagesDat) {
  MakeQwkPacket(3, 3, 6);
  // Swap the first message of conference 0 and the last of conference 11, both one block
  // of text long after BW-QWK, by moving whole messages.
  std::vector<QwkMessageRead> read = Messages();
  ASSERT_EQ(read.size(), 6u);
  std::string messages = dir.Read("MESSAGES.DAT").substr(0, kQwkBlockSize);
  for (std::size_t k : {5, 1, 2, 3, 4, 0})
    messages += std::string(reinterpret_cast<const char*>(read[k].header.bytes.data()), kQwkBlockSize) +
                read[k].text;
  dir.Write("MESSAGES.DAT", messages);
  ASSERT_EQ(ConvertQwk(), 0) << Output();
  const std::string mix = dir.Read("TESTBBS.MIX");
  ASSERT_EQ(mix.size(), 2 * mix::kRecordSize);
  std::uint32_t expected_offset = 0;
  std::size_t record = 0;
  for (std::size_t area = 0; area < 2; ++area) {
    const auto* m = reinterpret_cast<const std::uint8_t*>(mix.data()) + area * mix::kRecordSize;
    EXPECT_EQ(GetLong(m + mix::kHeaderOffset), expected_offset);
    const std::uint16_t count = GetWord(m + mix::kMessageCount);
    EXPECT_EQ(count, 3);
    for (std::uint16_t k = 0; k < count; ++k, ++record) {
      const std::uint16_t conference = static_cast<std::uint16_t>(
          std::stoi(std::string(FieldText(m + mix::kAreaNumber, mix::kAreaNumberWidth))));
      // Which message of MESSAGES.DAT this record came from: its subject says.
      bool found = false;
      for (const QwkMessageRead& message : read)
        if (message.header.Word(qwk::kConference) == conference &&
            Field(record, fti::kSubject, 25) == ParseQwkHeader(message.header).subject.substr(0, 25))
          found = true;
      EXPECT_TRUE(found) << record;
    }
    expected_offset += count * fti::kRecordSize;
  }
}

TEST_F(QwkToBlueWaveTest, HeadersDatAndQwkeLinesGiveTheWholeFields) {
  MakeQwkPacket(3, 2, 2);
  std::vector<QwkMessageRead> read = Messages();
  ASSERT_EQ(read.size(), 2u);
  // Message 1 through HEADERS.DAT, message 2 through QWKE lines at the top of its text.
  std::string headers;
  AppendHeadersSectionStart(headers, 128);
  AppendHeadersField(headers, "Utf8", "false");
  AppendHeadersField(headers, "WhenWritten", "20260315142207+0100 103c");
  AppendHeadersField(headers, "Sender", "Bartholomew Fitzgerald-Hopkins");
  AppendHeadersField(headers, "SenderNetAddr", "2:250/10.3");
  AppendHeadersField(headers, "To", "Johnathan Q. Verylongname-Smithers");
  AppendHeadersField(headers, "Subject", "Netmail subject that runs well beyond twenty-five chars");
  AppendHeadersField(headers, "X-FTN-MSGID", "2:250/10.3 5e6f7a8b");
  AppendHeadersField(headers, "X-FTN-Kludge", "TZUTC: 0100");
  AppendHeadersField(headers, "X-FTN-SEEN-BY", "250/10 20");
  AppendHeadersSectionEnd(headers);
  // A section for an offset where no header starts is passed over.
  AppendHeadersSectionStart(headers, 128 + 64);
  AppendHeadersField(headers, "Sender", "Nobody");
  AppendHeadersSectionEnd(headers);
  dir.Write("HEADERS.DAT", headers);

  const std::size_t second = (read[1].block - 1) * kQwkBlockSize;
  QwkHeader header = read[1].header;
  header.SetText(qwk::kTo, qwk::kNameWidth, "Johnathan Q. Verylongname");
  std::string text = "To: Johnathan Q. Verylongname-Smithers\xE3\xE3" + read[1].text;
  text.resize((text.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize, ' ');
  header.SetText(qwk::kBlocks, qwk::kBlocksWidth, std::to_string(text.size() / kQwkBlockSize + 1));
  std::string messages = dir.Read("MESSAGES.DAT").substr(0, second);
  messages += std::string(reinterpret_cast<const char*>(header.bytes.data()), kQwkBlockSize) + text;
  dir.Write("MESSAGES.DAT", messages);

  ASSERT_EQ(ConvertQwk(), 0) << Output();
  EXPECT_EQ(Field(0, fti::kFromName, fti::kFromNameWidth), "Bartholomew Fitzgerald-Hopkins");
  EXPECT_EQ(Field(0, fti::kToName, fti::kToNameWidth), "Johnathan Q. Verylongname-Smithers");
  EXPECT_EQ(Field(0, fti::kSubject, fti::kSubjectWidth),
            "Netmail subject that runs well beyond twenty-five chars");
  EXPECT_EQ(Field(0, fti::kDate, fti::kDateWidth).substr(17), "07");
  EXPECT_EQ(Word(0, fti::kOrigin), 2);
  EXPECT_EQ(Word(0, fti::kOrigin + 2), 250);
  EXPECT_EQ(Word(0, fti::kOrigin + 4), 10);
  const std::string first_text = Text(0);
  EXPECT_EQ(first_text.substr(0, 42), " \x01MSGID: 2:250/10.3 5e6f7a8b\r\x01TZUTC: 0100\r");
  EXPECT_TRUE(first_text.ends_with("\rSEEN-BY: 250/10 20\r")) << first_text;
  EXPECT_EQ(Field(1, fti::kToName, fti::kToNameWidth), "Johnathan Q. Verylongname-Smithers");
  EXPECT_EQ(Text(1).substr(0, 40), " " + std::string(read[1].lines[0]).substr(0, 39));
}

// What has no Blue Wave form is listed in the loss report, one line each, and counted.
TEST_F(QwkToBlueWaveTest, TheLossReportListsVotesAndPassedOverMessages) {
  MakeQwkPacket(7, 4, 12);
  std::vector<QwkMessageRead> read = Messages();
  PatchMessages(dir, (read[0].block - 1) * kQwkBlockSize, "V");
  PatchMessages(dir, (read[1].block - 1) * kQwkBlockSize + qwk::kConference, "\x07\x07");
  locations.output.loss_report = dir.file("LOSSES.TXT");
  ASSERT_EQ(ConvertQwk(), 0) << Output();
  EXPECT_EQ(result.items, 10);
  const std::string report = dir.Read("LOSSES.TXT");
  const std::string first = std::to_string(ParseQwkHeader(read[0].header).number);
  const std::string second = std::to_string(ParseQwkHeader(read[1].header).number);
  EXPECT_EQ(report, std::to_string(read[0].header.Word(qwk::kConference)) + "\t" + first +
                        "\tmessage\tvote\tVote or poll at block 2 passed over: a Blue Wave packet has no form for it\n"
                        "1799\t" + second + "\tmessage\tdamaged\tMessage at block " +
                        std::to_string(read[1].block) +
                        " is in conference 1799, which CONTROL.DAT does not list; passed over\n");
  EXPECT_NE(result.summary.find("; 1 vote passed over; 1 damaged message passed over"), std::string::npos)
      << result.summary;
}

TEST_F(QwkToBlueWaveTest, DamagedPacketsAreReportedAndNothingIsWrittenOnFailure) {
  struct Case {
    const char* name;
    std::function<void(QwkToBlueWaveTest&, const TestDir&)> damage;
    int exit_code;
    const char* line;       // in the listing or the failure message
    std::int64_t converted;  // of the 12 messages, on success
  } cases[] = {
      {"CutMessagesDat",
       [](auto&, const TestDir& d) {
         std::string m = d.Read("MESSAGES.DAT");
         d.Write("MESSAGES.DAT", m.substr(0, m.size() - 100));
       },
       0, "past the end of MESSAGES.DAT); passed over", 11},
      {"BlockCountZero", [](auto&, const TestDir& d) { PatchMessages(d, 128 + qwk::kBlocks, "0     "); }, 0,
       "block count 0); passed over", 11},
      {"BlockCountHuge", [](auto&, const TestDir& d) { PatchMessages(d, 128 + qwk::kBlocks, "999999"); }, 0,
       "past the end of MESSAGES.DAT); passed over", 11},
      {"BlockCountNoNumber", [](auto&, const TestDir& d) { PatchMessages(d, 128 + qwk::kBlocks, "12ab  "); }, 0,
       "block count unreadable); passed over", 11},
      {"ConferenceNotListed", [](auto&, const TestDir& d) { PatchMessages(d, 128 + qwk::kConference, "\x07\x07"); },
       0, "conference 1799, which CONTROL.DAT does not list", 11},
      {"Vote", [](auto&, const TestDir& d) { PatchMessages(d, 128, "V"); }, 0, "Vote or poll at block 2", 11},
      {"ControlDatShort",
       [](auto&, const TestDir& d) {
         std::string c = d.Read("CONTROL.DAT");
         d.Write("CONTROL.DAT", c.substr(0, c.find("\r\n11\r\n")));
       },
       1, "CONTROL.DAT claims 4 conferences but lists 1", 0},
      {"HundredThousandConferences",
       [](auto&, const TestDir& d) {
         std::string c = d.Read("CONTROL.DAT");
         const std::size_t line11 = c.find("\r\n3\r\n0\r\n");
         d.Write("CONTROL.DAT", c.replace(line11, 5, "\r\n99999\r\n"));
       },
       1, "CONTROL.DAT line 11 (the conference count less one) is \"99999\"", 0},
      {"NoControlDat", [](auto& t, const TestDir& d) { t.Delete(d, "CONTROL.DAT"); }, 1, "CONTROL.DAT open error!", 0},
      {"NoMessagesDat", [](auto& t, const TestDir& d) { t.Delete(d, "MESSAGES.DAT"); }, 1, "MESSAGES.DAT open error!", 0},
      // A stranger's packet: a link, a FIFO or a file of other names is refused.
      {"MessagesDatALink",
       [](auto&, const TestDir& d) {
         d.Write("ELSEWHERE.DAT", d.Read("MESSAGES.DAT"));
         d.Remove("MESSAGES.DAT");
         d.PlantLink("MESSAGES.DAT", d.file("ELSEWHERE.DAT"));
       },
       1, "MESSAGES.DAT open error!", 0},
      {"HeadersDatAFifo", [](auto&, const TestDir& d) { d.PlantFifo("HEADERS.DAT"); }, 1,
       "HEADERS.DAT open error!", 0},
      {"ControlDatOfOtherNames", [](auto&, const TestDir& d) { d.AddName("CONTROL.DAT", "SECOND.DAT"); }, 1,
       "CONTROL.DAT open error!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    BlueWavePacket packet = SampleBlueWavePacket(7, 4, 12);
    packet.bbs_id = "TESTBBS";
    locations.bbs_id = "TESTBBS";
    WriteBlueWavePacket(packet, case_dir);
    ASSERT_EQ(ConvertOnly(), 0);
    Delete(case_dir, "TESTBBS.INF");
    run.console.clear();
    c.damage(*this, case_dir);
    const int exit_code = ConvertQwk();
    EXPECT_EQ(exit_code, c.exit_code) << Output();
    EXPECT_NE(Output().find(c.line), std::string::npos) << Output();
    if (exit_code == 0) {
      EXPECT_EQ(result.items, c.converted);
      EXPECT_EQ(case_dir.Read("TESTBBS.FTI").size(), c.converted * fti::kRecordSize);
    } else {
      for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
        EXPECT_FALSE(case_dir.Exists(std::string("TESTBBS") + extension)) << extension;
    }
    EXPECT_TRUE(case_dir.Exists("MESSAGES.DAT") || std::string(c.name) == "NoMessagesDat");
    EXPECT_EQ(run.host.open_handles(), 0);
  }
}

}  // namespace
}  // namespace corvane::testing
