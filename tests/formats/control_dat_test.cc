#include "formats/control_dat.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// The ten lines before the conference count, as boards write them.
std::string Front() {
  return "The Test Board\r\nSpringfield\r\n555-1234\r\nJane Roe, Sysop\r\n0000,TESTBBS\r\n"
         "01-05-2027,02:30:00\r\nJOHN SMITH\r\n\r\n0\r\n12\r\n";
}

TEST(ParseControlDatTest, ReadsTheBoardTheUserTheConferencesAndTheReaderFiles) {
  std::string why;
  // The 2 promises three number and name pairs: 0, 7 and 7 again. The three names after them are
  // the reader files, and the last "0" is not taken for a fourth.
  const auto control = ParseControlDat(
      Front() + "2\r\n0\r\nMain Board\r\n7\r\n  Netmail  \r\n7\r\nTwice\r\nHELLO\r\nNEWS\r\nBYE\r\n0\r\n",
      &why);
  ASSERT_TRUE(control) << why;
  EXPECT_EQ(control->bbs_name, "The Test Board");
  EXPECT_EQ(control->sysop_name, "Jane Roe");
  EXPECT_EQ(control->bbs_id, "TESTBBS");
  EXPECT_EQ(control->user_name, "JOHN SMITH");
  // A number listed twice keeps its first name.
  ASSERT_EQ(control->conferences.size(), 2u);
  EXPECT_EQ(control->conferences[0].number, 0);
  EXPECT_EQ(control->conferences[0].name, "Main Board");
  EXPECT_EQ(control->conferences[1].number, 7);
  EXPECT_EQ(control->conferences[1].name, "Netmail");
  EXPECT_EQ(control->reader_files, (std::vector<std::string>{"HELLO", "NEWS", "BYE"}));
}

TEST(ParseControlDatTest, LoneLineFeedsAndNoConferencesAreTaken) {
  std::string why;
  std::string front = Front();
  std::erase(front, '\r');
  // The front now has bare line feeds, and -1 is the lowest count accepted: -1 + 1 = 0
  // conferences.
  const auto control = ParseControlDat(front + "-1\n", &why);
  ASSERT_TRUE(control) << why;
  EXPECT_TRUE(control->conferences.empty());
  EXPECT_EQ(control->user_name, "JOHN SMITH");
}

TEST(ParseControlDatTest, RefusesWhatCannotBeAPacketsControlFile) {
  struct Case {
    std::string text;
    const char* why;
  } cases[] = {
      {"one\r\ntwo\r\n", "CONTROL.DAT has 2 lines, fewer than the 11"},
      {Front() + "many\r\n", "line 11 (the conference count less one) is \"many\""},
      {Front() + "-2\r\n", "is \"-2\""},
      {Front() + "99999\r\n0\r\nMain\r\n", "is \"99999\", not a count from -1 to 65,535"},
      {Front() + "65536\r\n", "is \"65536\""},
      {Front() + "2\r\n0\r\nMain\r\n1\r\n", "claims 3 conferences but lists 1"},
      {Front() + "0\r\n70000\r\nBig\r\n", "conference 1 has the number \"70000\""},
      {Front() + "0\r\nA1\r\nLettered\r\n", "conference 1 has the number \"A1\""},
  };
  for (const Case& c : cases) {
    // Declared anew for each case, so a message left from the case before cannot satisfy the
    // search below.
    std::string why;
    EXPECT_FALSE(ParseControlDat(c.text, &why)) << c.why;
    // Each expected text is only a part of the message, so wording around it may change but the
    // line, value or counts it names may not.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(BuildControlDatTest, ReadsBackAsBuilt) {
  ControlDat control{.bbs_name = "Board", .sysop_name = "Jane Roe", .bbs_id = "BRD",
                     .user_name = "JOHN SMITH", .conferences = {{0, "Main"}, {12, "Echo"}},
                     .reader_files = {"HELLO", "NEWS", "BYE"}};
  const std::string text = BuildControlDat(control, "01-15-2026, 10:30:00", 42);
  EXPECT_EQ(text.substr(0, text.find("\r\n0\r\nMain")),
            "Board\r\n\r\n\r\nJane Roe, Sysop\r\n0000,BRD\r\n01-15-2026, 10:30:00\r\nJOHN SMITH\r\n"
            "\r\n0\r\n42\r\n1");
  std::string why;
  const auto parsed = ParseControlDat(text, &why);
  ASSERT_TRUE(parsed) << why;
  EXPECT_EQ(parsed->bbs_id, "BRD");
  EXPECT_EQ(parsed->sysop_name, "Jane Roe");
  ASSERT_EQ(parsed->conferences.size(), 2u);
  EXPECT_EQ(parsed->conferences[1].number, 12);
  EXPECT_EQ(parsed->conferences[1].name, "Echo");
  EXPECT_EQ(parsed->reader_files, control.reader_files);
}

}  // namespace
}  // namespace corvane
