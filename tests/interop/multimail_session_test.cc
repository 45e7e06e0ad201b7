// The harness itself against packets made here: that it opens a QWK packet, reads the area
// counts, the personal area, headers, bodies and private flags, and writes replies that come
// back from the reply packet. The conversion tests build on exactly these steps.
#include <gtest/gtest.h>


#include "interop/multimail_test_fixture.h"
#include "interop/qwk_files.h"
#include "testing/whole_file.h"

namespace corvane::interop {

using testing::ReadWholeFile;
using testing::WriteWholeFile;
namespace {

// Each message covers a case: one to the user with high bytes, one private, one to a name that
// differs from the user's by a single letter, and one with a subject too long for its header.
// Conference 1 gets three of them, conference 2 one and conference 3 none.
QwkMailPacket SmallPacket() {
  QwkMailPacket packet;
  packet.bbs_id = "TESTBBS";
  packet.bbs_name = "Test BBS";
  packet.sysop = "Jane Roe";
  packet.user = "JOHN DOE";
  packet.conferences = {{1, "General"}, {2, "Chatter"}, {3, "Empty"}};
  // The fields are positional in the order of QwkMessage, so the addressee comes before the
  // author: the first message goes to JOHN DOE from Alice Smith. In the last one the header
  // subject holds the first 25 characters, while the first text line carries all 47, padded with
  // 12 spaces and closed by N.
  packet.messages = {
      {false, "1", "03-05-93", "14:22", "JOHN DOE", "Alice Smith", "Hello there", "0", 1,
       {"Line one", "High \x82\xE9\xFF bytes"}},
      {true, "2", "03-06-93", "09:01", "Bob Jones", "Carol", "Private stuff", "0", 1, {"secret"}},
      {false, "3", "03-06-93", "10:15", "John Doee", "Eve", "Not for you", "0", 1, {"close"}},
      {false, "7", "12-31-99", "23:59", "John Doe", "Dave", "This is a very long subje", "1", 2,
       {"\xFF@SUBJECT:" + std::string("This is a very long subject that needs the text") +
            std::string(12, ' ') + "N",
        "body"}},
  };
  return packet;
}

// Writes the packet's files in the session's home and zips them into its packet directory.
void PackSmallPacket(MultiMailSession& session) {
  const std::filesystem::path files = session.home() / "qwk";
  std::filesystem::create_directory(files);
  WriteQwkMailFiles(SmallPacket(), files);
  session.PackMailPacket(files, {"CONTROL.DAT", "MESSAGES.DAT"}, "testbbs.qwk");
}

TEST_F(MultiMailTest, ReadsAreasHeadersBodiesAndFlagsOfAQwkPacket) {
  PackSmallPacket(session());
  session().Start("testbbs.qwk");

  std::vector<AreaRow> areas = session().Areas();
  std::vector<std::pair<std::string, int>> counts;
  for (const AreaRow& area : areas) counts.emplace_back(area.number, area.total);
  // The order of the rows is checked too. PERS counts 2 because messages 1 and 7 match the user
  // whatever the case of the letters, though they lie in conferences 1 and 2; John Doee must not
  // match. Conference 3 is listed although it is empty.
  EXPECT_EQ(counts, (std::vector<std::pair<std::string, int>>{
                        {"REPLY", 0}, {"PERS", 2}, {"1", 3}, {"2", 1}, {"3", 0}}));

  session().OpenArea("1");
  std::string saved = session().SaveAllLetters();
  std::vector<SavedLetter> letters = ParseSavedLetters(saved);
  ASSERT_EQ(letters.size(), 3u) << saved;
  EXPECT_EQ(letters[0].system, "Test BBS");
  EXPECT_EQ(letters[0].area, "General");
  EXPECT_EQ(letters[0].date, "03-05-93 14:22");
  EXPECT_EQ(letters[0].from, "Alice Smith");
  EXPECT_EQ(letters[0].to, "JOHN DOE");
  EXPECT_EQ(letters[0].subject, "Hello there");
  EXPECT_EQ(letters[0].body, (std::vector<std::string>{"Line one", "High \x82\xE9\xFF bytes"}));
  EXPECT_EQ(letters[1].subject, "Private stuff");
  EXPECT_EQ(letters[2].to, "John Doee");
  // The flags follow the order of the letters, and only message 2 was written as private.
  EXPECT_EQ(session().PrivateFlags(3), (std::vector<bool>{false, true, false}));
  session().CloseArea();

  session().OpenArea("2");
  // The raw text is kept while it is parsed, so that a wrong count prints what MultiMail saved.
  letters = ParseSavedLetters(saved = session().SaveAllLetters());
  ASSERT_EQ(letters.size(), 1u) << saved;
  // The full subject must come from the @SUBJECT line instead of the cut header, and that line
  // must not show in the body.
  EXPECT_EQ(letters[0].subject, "This is a very long subject that needs the text");
  EXPECT_EQ(letters[0].date, "12-31-99 23:59");
  EXPECT_EQ(letters[0].body, (std::vector<std::string>{"body"}));
  session().CloseArea();

  session().OpenArea("PERS");
  letters = ParseSavedLetters(saved = session().SaveAllLetters());
  ASSERT_EQ(letters.size(), 2u) << saved;
  EXPECT_EQ(letters[0].from, "Alice Smith");
  EXPECT_EQ(letters[1].from, "Dave");
  session().CloseArea();

  EXPECT_EQ(session().Quit(), 0);
}

TEST_F(MultiMailTest, WritesQwkRepliesAndReadsThemBack) {
  PackSmallPacket(session());
  session().Start("testbbs.qwk");
  session().OpenArea("1");
  // The text is set before each letter that takes it. The empty subject passed for the reply
  // leaves the choice to MultiMail, expected below as "Re: Hello there".
  session().SetReplyText("My reply.\nIts second line.\n");
  session().ReplyToLetter(0, "", true);
  session().SetReplyText("A new letter.\n");
  session().EnterLetter("Sysop Person", "A brand new topic", false);
  session().CloseArea();
  ASSERT_EQ(session().Quit(), 0);

  const std::filesystem::path unpacked = session().home() / "rep";
  std::vector<std::string> names =
      MultiMailSession::Unpack(session().reply_dir() / "testbbs.rep", unpacked);
  ASSERT_EQ(names, std::vector<std::string>{"TESTBBS.MSG"});
  const std::string reply_packet = ReadWholeFile(unpacked / "TESTBBS.MSG");
  // The first block opens with the BBS id, here seven letters and a space to fill eight.
  EXPECT_EQ(reply_packet.substr(0, 8), "TESTBBS ");
  std::vector<QwkMessage> replies = ReadQwkMessages(reply_packet);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].is_private);
  EXPECT_EQ(replies[0].conference, 1);
  EXPECT_EQ(replies[0].to, "Alice Smith");
  EXPECT_EQ(replies[0].from, "JOHN DOE");
  EXPECT_EQ(replies[0].subject, "Re: Hello there");
  EXPECT_EQ(replies[0].reference, "1");
  // A minimum instead of an exact count, since MultiMail can add lines such as its tear line after
  // the text.
  ASSERT_GE(replies[0].lines.size(), 2u);
  EXPECT_EQ(replies[0].lines[0], "My reply.");
  EXPECT_EQ(replies[0].lines[1], "Its second line.");
  EXPECT_FALSE(replies[1].is_private);
  EXPECT_EQ(replies[1].to, "Sysop Person");
  EXPECT_EQ(replies[1].subject, "A brand new topic");

  // A fresh reader given the reply packet beside the mail packet shows the replies again.
  RestartSession();
  // The mail packet is packed again for the new session, while reply_packet is held in memory and
  // so outlives the first one. Both packets are in place before Start.
  PackSmallPacket(session());
  const std::filesystem::path readback = session().home() / "rep";
  std::filesystem::create_directory(readback);
  WriteWholeFile(readback / "TESTBBS.MSG", reply_packet);
  session().PackReplyPacket(readback, {"TESTBBS.MSG"}, "testbbs.rep");
  session().Start("testbbs.qwk");
  std::vector<AreaRow> areas = session().Areas();
  ASSERT_FALSE(areas.empty());
  EXPECT_EQ(areas[0].number, "REPLY");
  EXPECT_EQ(areas[0].total, 2);
  session().OpenArea("REPLY");
  std::string saved = session().SaveAllLetters();
  std::vector<SavedLetter> letters = ParseSavedLetters(saved);
  ASSERT_EQ(letters.size(), 2u) << saved;
  // The reply packet holds only conference number 1; the name comes from CONTROL.DAT of the mail
  // packet.
  EXPECT_EQ(letters[0].area, "General");
  EXPECT_EQ(letters[0].to, "Alice Smith");
  EXPECT_EQ(letters[0].subject, "Re: Hello there");
  ASSERT_GE(letters[0].body.size(), 2u);
  EXPECT_EQ(letters[0].body[0], "My reply.");
  EXPECT_EQ(letters[1].to, "Sysop Person");
  EXPECT_EQ(session().PrivateFlags(2), (std::vector<bool>{true, false}));
  session().CloseArea();
  EXPECT_EQ(session().Quit(), 0);
}

}  // namespace
}  // namespace corvane::interop
