// make_fuzz_corpus DIR: writes the seed inputs of every fuzz target into DIR/<target>/,
// from the packet generator and the test packet writers, in the file layout that
// tests/testing/fuzz_targets.h reads. The seeds are kept small (a few KB per target).
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "packetgen/blue_wave_packet.h"
#include "packetgen/reply_sets.h"
#include "formats/qwk_extended.h"
#include "formats/qwk_message.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/fuzz_targets.h"
#include "testing/reply_packet_writer.h"
#include "testing/temp_dir.h"
#include "testing/test_archives.h"
#include "testing/whole_file.h"

namespace {

namespace fs = std::filesystem;
using corvane::testing::EncodeFuzzFile;

std::string Bytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The files a generator wrote, by name.
std::map<std::string, std::string> Generated(const fs::path& dir) {
  // The map sorts by name, so the archive seeds filled from it do not depend on the order in which
  // the directory lists its entries.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = corvane::testing::ReadWholeFile(entry.path());
  return files;
}

// Files each seed as root/target/name. Two seeds of one target need different names, or they would
// share a file.
class Corpus {
 public:
  explicit Corpus(fs::path root) : root_(std::move(root)) {}
  void Add(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root_ / target);
    corvane::testing::WriteWholeFile(root_ / target / name, bytes);
  }

 private:
  fs::path root_;
};

using corvane::testing::FuzzFileType;
using Files = std::vector<std::optional<std::string>>;

// A seed of the typed layout: the files of a target's set in order (nullopt: missing),
// one of them laid as another kind of entry; the last one takes the rest when last_rest.
struct Typed {
  const char* seed;
  // Zero-based position in the Files list given to AddTyped; the other files of the set stay
  // regular.
  std::size_t at;
  FuzzFileType type;
  std::uint8_t other = 0;  // the file a link or a second name refers to
};

// Writes one seed per entry of seeds. Each seed holds the complete set again, with just the file
// at typed.at changed in kind, so the seeds differ from one another in a single entry.
void AddTyped(Corpus& corpus, const std::string& target, const Files& files, bool last_rest,
              std::initializer_list<Typed> seeds, const std::string& tail = {}) {
  for (const Typed& typed : seeds) {
    // The mark byte comes first and sets this layout apart from the plain one, which starts
    // directly with an EncodeFuzzFile record.
    std::string input(1, static_cast<char>(corvane::testing::kTypedLayoutMark));
    for (std::size_t i = 0; i < files.size(); ++i) {
      const FuzzFileType type = i == typed.at ? typed.type : FuzzFileType::kRegular;
      const std::string record = corvane::testing::EncodeTypedFile(type, files[i], typed.other);
      // Only the final file can take the rest of the input: with four files that is i == 3.
      const bool rest = last_rest && i + 1 == files.size();
      // For that file just the first byte of the record is kept, followed by the bare content if
      // it is regular. Any other kind ends there, so a .DAT laid as a directory adds one byte and
      // none of its text.
      input += rest ? record.substr(0, 1) + (type == FuzzFileType::kRegular ? files[i].value_or("") : "")
                    : record;
    }
    // A tail can only be told apart from the files when last_rest is false; otherwise the last
    // file would run on into it.
    corpus.Add(target, typed.seed, input + tail);
  }
}

// The order of the four files is part of the input layout, and the positions 0 to 3 in the typed
// seeds follow it. The .DAT comes last, with no encoding of its own, and takes whatever input is
// left.
std::string BlueWaveInput(const std::string& inf, const std::string& mix, const std::string& fti,
                          const std::string& dat) {
  return EncodeFuzzFile(inf) + EncodeFuzzFile(mix) + EncodeFuzzFile(fti) + dat;
}

// A small generated Blue Wave packet FUZZ of two areas, by file name.
std::map<std::string, std::string> GeneratedPacket(int messages) {
  corvane::testing::TempDir dir;
  corvane::packetgen::BlueWaveOptions options;
  options.messages = messages;
  options.conferences = 2;
  options.message_size = corvane::packetgen::MessageSize::kSmall;
  // This id is the base name of the generated files. Callers look them up as "FUZZ.INF" and so on
  // with operator[], which yields an empty string for an absent name, so a change here alone would
  // give empty seeds without an error.
  options.bbs_id = "FUZZ";
  options.dir = dir.path().string();
  corvane::packetgen::WriteBlueWavePacket(options);
  // The contents are read into the map before dir goes out of scope.
  return Generated(dir.path());
}

void BlueWaveSeeds(Corpus& corpus) {
  {
    auto files = GeneratedPacket(4);
    corpus.Add("bw2qwk", "generated",
               BlueWaveInput(files["FUZZ.INF"], files["FUZZ.MIX"], files["FUZZ.FTI"],
                             files["FUZZ.DAT"]));
    // Positions: 0 is the .INF, 1 the .MIX, 2 the .FTI and 3 the .DAT, which takes the rest.
    AddTyped(corpus, "bw2qwk",
             {files["FUZZ.INF"], files["FUZZ.MIX"], files["FUZZ.FTI"], files["FUZZ.DAT"]}, true,
             {{"typed-inf-outside", 0, FuzzFileType::kLinkOutside},
              {"typed-dat-to-inf", 3, FuzzFileType::kLinkInSet, 0},
              {"typed-fti-outside", 2, FuzzFileType::kLinkOutside},
              {"typed-mix-dangling", 1, FuzzFileType::kLinkDangling},
              {"typed-fti-fifo", 2, FuzzFileType::kFifo},
              {"typed-dat-directory", 3, FuzzFileType::kDirectory},
              {"typed-mix-second-name", 1, FuzzFileType::kSecondName, 0}});
  }
  // The builder's corner cases in one packet, and a damaged one.
  corvane::testing::BlueWavePacket packet;
  packet.bbs_id = "FUZZ";
  // In capitals here, while the third message below is addressed to "Speedy": the two match only
  // if case is ignored.
  packet.alias_name = "SPEEDY";
  corvane::testing::BlueWaveArea area;
  area.number = "A12";
  area.echo_tag = "LOCAL";
  // The date has two blanks before the time; the next message's has one.
  area.messages.push_back({.to = "JOHN SMYTHE", .date = "01-15-26  10:30",
                           .text = "Hello\r\nWorld\r\n"});
  // The subject is 44 characters long. The text has a run of 85 characters without a break, then a
  // line that starts with the byte 0x01 and ends in a bare CR, then a lone 0x8D.
  area.messages.push_back({.subject = "A subject longer than twenty-five characters",
                           .date = "01-15-26 10:30", .flags = 1,
                           .text = std::string(85, 'x') + "\n\x01MSGID: 1:2/3\r\x8D"});
  // A line of exactly 80 characters, next to the 85 of the message before.
  area.messages.push_back({.to = "Speedy", .text = std::string(80, '-') + "\r\n"});
  // An area without messages, numbered 0.
  corvane::testing::BlueWaveArea empty;
  empty.number = "0";
  packet.areas = {area, empty};
  corpus.Add("bw2qwk", "corner-cases",
             BlueWaveInput(Bytes(packet.InfBytes()), Bytes(packet.MixBytes()),
                           Bytes(packet.FtiBytes()), Bytes(packet.DatBytes())));
  // The changes go to packet.areas, since area was copied into it above. The length of 70000 is
  // past both the 14 bytes of this text and the largest 16-bit value, 65535.
  packet.areas[0].messages[0].text_length = 70000;
  packet.areas[0].messages[1].leading_blank = false;
  // The area holds three messages, so the count claims two more than there are.
  packet.areas[0].message_count = 5;
  corpus.Add("bw2qwk", "damaged",
             BlueWaveInput(Bytes(packet.InfBytes()), Bytes(packet.MixBytes()),
                           Bytes(packet.FtiBytes()), Bytes(packet.DatBytes())));
}

void ReplySeeds(Corpus& corpus) {
  // Shared by the generated sets below; each one sets only dir anew before it calls its writer.
  corvane::packetgen::ReplyOptions options;
  options.replies = 3;
  options.conferences = 2;
  options.message_size = corvane::packetgen::MessageSize::kSmall;
  options.bbs_id = "FUZZ";
  {
    corvane::testing::TempDir dir;
    options.dir = dir.path().string();
    corvane::packetgen::WriteQwkReplyPacket(options);
    auto files = Generated(dir.path());
    corpus.Add("rep2bw", "generated", EncodeFuzzFile(files["FUZZ.INF"]) + files["FUZZ.MSG"]);
    // Position 0 is the .INF and 1 the .MSG, which takes the rest.
    AddTyped(corpus, "rep2bw", {files["FUZZ.INF"], files["FUZZ.MSG"]}, true,
             {{"typed-inf-outside", 0, FuzzFileType::kLinkOutside},
              {"typed-msg-to-inf", 1, FuzzFileType::kLinkInSet, 0},
              {"typed-msg-outside", 1, FuzzFileType::kLinkOutside},
              {"typed-msg-dangling", 1, FuzzFileType::kLinkDangling},
              {"typed-msg-fifo", 1, FuzzFileType::kFifo},
              {"typed-msg-directory", 1, FuzzFileType::kDirectory},
              {"typed-msg-second-name", 1, FuzzFileType::kSecondName, 0}});
  }
  {
    using corvane::testing::QwkReply;
    // Conferences 1 and 12 exist, the two numbers the replies below are given.
    const std::string inf = corvane::testing::InfFile("JOHN SMITH", "Johnny",
                                                      {{"1", "LOCAL"}, {"12", "FIDO_12"}});
    QwkReply blank_conference{.status = '*', .conference = 12};
    // Two ASCII blanks in place of a binary number. Read as a number they give 8224, which is no
    // conference of this .INF.
    blank_conference.conference_field = 0x2020;
    QwkReply bad_blocks{.conference = 1};
    // A letter between digits, so the block count is not a plain number.
    bad_blocks.blocks = "1a2";
    const std::string packet = corvane::testing::QwkReplyPacket(
        "FUZZ", {QwkReply{.reference = "42", .conference = 1}, blank_conference, bad_blocks});
    corpus.Add("rep2bw", "corner-cases", EncodeFuzzFile(inf) + packet);
  }
  // Makes one bw2rep seed from the set that write leaves in a fresh directory, and for "upi-set"
  // the typed seeds as well.
  auto reply_set = [&](const char* name, auto write) {
    corvane::testing::TempDir dir;
    options.dir = dir.path().string();
    write(options);
    auto files = Generated(dir.path());
    // Files whose names do not start with "FUZZ." are taken as the reply texts; the others are
    // picked by name below.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [file, bytes] : files)
      if (file.rfind("FUZZ.", 0) != 0) texts.emplace_back(file, bytes);
    // Keeps a missing file (nullopt) distinct from an empty one. The count comes first because
    // operator[] would insert an empty entry and so hide the difference.
    auto optional = [&](const std::string& file) -> std::optional<std::string> {
      if (!files.count(file)) return std::nullopt;
      return files[file];
    };
    // Four file slots in fixed order, then the reply texts. The fourth slot is left missing in
    // both sets.
    corpus.Add("bw2rep", name,
               EncodeFuzzFile(optional("FUZZ.UPI")) + EncodeFuzzFile(optional("FUZZ.UPL")) +
                   EncodeFuzzFile(optional("FUZZ.INF")) + EncodeFuzzFile(std::nullopt) +
                   corvane::testing::EncodeReplyTextFiles(texts));
    // The typed seeds have fixed names, so a second set going on from here would write to the same
    // files. The std::string makes this a comparison of text, not of pointers.
    if (std::string(name) != "upi-set") return;
    // The .UPI (or the .INF) as each kind of entry; the earlier .MSG missing.
    AddTyped(corpus, "bw2rep",
             {optional("FUZZ.UPI"), optional("FUZZ.UPL"), optional("FUZZ.INF"), std::nullopt},
             false,
             {{"typed-inf-outside", 2, FuzzFileType::kLinkOutside},
              {"typed-upi-to-inf", 0, FuzzFileType::kLinkInSet, 2},
              {"typed-upi-outside", 0, FuzzFileType::kLinkOutside},
              {"typed-upi-dangling", 0, FuzzFileType::kLinkDangling},
              {"typed-upi-fifo", 0, FuzzFileType::kFifo},
              {"typed-upi-directory", 0, FuzzFileType::kDirectory},
              {"typed-inf-second-name", 2, FuzzFileType::kSecondName, 0}},
             corvane::testing::EncodeReplyTextFiles(texts, true));
  };
  reply_set("upi-set", corvane::packetgen::WriteUpiReplySet);
  reply_set("upl-set", corvane::packetgen::WriteUplReplySet);
}

void ConfigurationSeeds(Corpus& corpus) {
  corpus.Add("configuration", "two-lines", "/tmp/mail\r\n/tmp/replies\r\n");
  // Blanks and a tab trail the path, and the only line end is a bare CR.
  corpus.Add("configuration", "one-line-cr", "C:\\MAIL \t\r");
  // The byte 0x1A (Ctrl-Z) stands in the middle of the second line, with more text and a line end
  // behind it.
  corpus.Add("configuration", "ctrl-z", "packets/\nreplies\x1A" "ignored\r\n");
}

void DateSeeds(Corpus& corpus) {
  // The first byte differs in each of the five seeds, 0 to 4. The explicit length of 2 is needed
  // because a plain literal would stop at its first zero byte and lose the prefix. The date and
  // time follow with nothing between them, 8 and 5 characters.
  corpus.Add("dates", "qwk-text", std::string("\0\0", 2) + "01-15-2610:30");
  corpus.Add("dates", "unix-time", std::string("\1\1", 2) + "\x1e\x37\xe1\x01");
  corpus.Add("dates", "fields", std::string("\2\0", 2) + std::string(24, '\x7f'));
  corpus.Add("dates", "fido-text", std::string("\3\0", 2) + "05 Mar 93  14:22:07");
  corpus.Add("dates", "zone", std::string("\4\0", 2) + "CST6CDT");
}

}  // namespace

// Archives of each packet kind and maker, and one with hostile members.
void ArchiveSeeds(Corpus& corpus) {
  using corvane::testing::TestEntry;
  corvane::testing::TempDir dir;
  std::vector<TestEntry> mail;
  for (const auto& [name, bytes] : GeneratedPacket(3)) mail.emplace_back(name, bytes);
  // One path serves the archives in turn; add removes the file after reading it, so the next
  // writer starts without a leftover.
  const fs::path archive = dir.path() / "seed.arc";
  auto add = [&](const char* name, const std::string& format, const std::vector<TestEntry>& entries) {
    // "lha" has a writer of its own; other format names are passed on to WriteTestArchive.
    if (format == "lha")
      corvane::testing::WriteStoredLha(archive, entries);
    else
      corvane::testing::WriteTestArchive(archive, format, entries);
    corpus.Add("archive", name, corvane::testing::ReadWholeFile(archive));
    fs::remove(archive);
  };
  add("mail-zip", "zip", mail);
  // The ordinary mail files stay in front, so the two odd members come after valid ones: a name
  // that climbs out of the directory and a symbolic link to an absolute path.
  std::vector<TestEntry> hostile = mail;
  hostile.emplace_back("../x", "escaped");
  hostile.emplace_back("LINK", "", corvane::testing::EntryKind::kSymlink, "/etc/passwd");
  add("mail-hostile-tar", "tar", hostile);
  std::vector<corvane::testing::QwkReply> replies(2);
  replies[1].conference = 7;
  add("replies-lha", "lha", {TestEntry("FUZZ.MSG", corvane::testing::QwkReplyPacket("FUZZ", replies))});
  std::vector<corvane::testing::BlueWaveReply> blue_wave(2);
  // Must agree with the member "7.001" in the archive below, as that is the text this reply refers
  // to.
  blue_wave[1].file_name = "7.001";
  add("blue-wave-replies-7z", "7zip",
      {TestEntry("FUZZ.UPI", corvane::testing::UpiFile(blue_wave)),
       TestEntry("FUZZ.UPL", corvane::testing::UplFile(blue_wave)), TestEntry("1.001", "Hello\r"),
       TestEntry("7.001", "Hello\r")});
}

// The QWK packets BW-QWK makes of the Blue Wave seeds, for QWK-BW: one as BW-QWK writes it,
// one with the extensions' files and a vote.
void QwkMailSeeds(Corpus& corpus, const fs::path& root) {
  // Reads back seeds that BlueWaveSeeds wrote under the same root, so that must have run first.
  const fs::path seeds = root / "bw2qwk";
  auto qwk_packet = [&](const char* seed) {
    const std::string bytes = corvane::testing::ReadWholeFile(seeds / seed);
    // Called ahead of the conversion so that its output is still there to be read from
    // FuzzScratch() afterwards.
    corvane::testing::KeepFuzzScratch();
    corvane::testing::FuzzBlueWaveToQwk(corvane::testing::FuzzBytes(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const auto& dir = corvane::testing::FuzzScratch();
    return std::pair{dir.Read("packet/CONTROL.DAT"), dir.Read("packet/MESSAGES.DAT")};
  };
  // Fills the two middle slots, which only the "extended" seed uses: for the ALIAS and AREA lines
  // and for the headers text.
  const std::optional<std::string> none;
  {
    const auto [control, messages] = qwk_packet("generated");
    corpus.Add("qwk2bw", "generated",
               EncodeFuzzFile(control) + EncodeFuzzFile(none) + EncodeFuzzFile(none) + messages);
    AddTyped(corpus, "qwk2bw", {control, none, none, messages}, true,
             {{"typed-control-outside", 0, FuzzFileType::kLinkOutside},
              {"typed-messages-to-control", 3, FuzzFileType::kLinkInSet, 0},
              {"typed-messages-outside", 3, FuzzFileType::kLinkOutside},
              {"typed-messages-dangling", 3, FuzzFileType::kLinkDangling},
              {"typed-messages-fifo", 3, FuzzFileType::kFifo},
              {"typed-messages-directory", 3, FuzzFileType::kDirectory},
              {"typed-messages-second-name", 3, FuzzFileType::kSecondName, 0}});
  }
  auto [control, messages] = qwk_packet("corner-cases");
  std::string headers;
  // 128 is the offset of the second 128-byte block of MESSAGES.DAT, where the first message header
  // starts. The 200 further down is not a multiple of 128 and so falls inside a block.
  corvane::AppendHeadersSectionStart(headers, 128);
  corvane::AppendHeadersField(headers, "Utf8", "true");
  corvane::AppendHeadersField(headers, "WhenWritten", "20260115103007-0500 2014");
  // 41 characters, more than the 25 that a QWK header's name field holds.
  corvane::AppendHeadersField(headers, "Sender", "A sender whose name runs past twenty-five");
  corvane::AppendHeadersField(headers, "SenderNetAddr", "1:2/3.4");
  corvane::AppendHeadersField(headers, "X-FTN-MSGID", "1:2/3 abcdef01");
  corvane::AppendHeadersField(headers, "X-FTN-SEEN-BY", "2/3 4");
  corvane::AppendHeadersSectionEnd(headers);
  corvane::AppendHeadersSectionStart(headers, 200);  // no header starts there
  corvane::AppendHeadersField(headers, "Sender", "Nobody");
  corvane::AppendHeadersSectionEnd(headers);
  // The last message a vote.
  messages[messages.rfind("\xE1") - corvane::qwk::kActive] = 'V';
  corpus.Add("qwk2bw", "extended",
             EncodeFuzzFile(control) + EncodeFuzzFile("ALIAS Speedy\r\nAREA 12 pRE\r\n") +
                 EncodeFuzzFile(headers) + messages);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_fuzz_corpus DIR\n", stderr);
    return 2;
  }
  Corpus corpus{fs::path(argv[1])};
  BlueWaveSeeds(corpus);
  // Has to follow BlueWaveSeeds, whose "generated" and "corner-cases" files it converts. The
  // remaining calls do not read earlier seeds.
  QwkMailSeeds(corpus, fs::path(argv[1]));
  ReplySeeds(corpus);
  ConfigurationSeeds(corpus);
  DateSeeds(corpus);
  ArchiveSeeds(corpus);
  return 0;
}
