/*
 * Walks MESSAGES.DAT from header to header and gives the messages it indexes a five-byte record:
 * the header's block number as an MBF single, then a conference byte. The record goes to the index
 * of the message's conference, and also to PERSONAL.NDX when the addressee's sound code equals
 * that of the alias or login name. Both index files share one IndexFilesOfRun, which decides
 * whether an open empties or extends a file and which leftovers are spared at the end.
 */
#include "bw2qwk/indexes.h"

#include <array>
#include <optional>
#include <set>

#include "bw2qwk/bw_qwk_state.h"
#include "formats/qwk_message.h"
#include "support/dos_files.h"
#include "support/program_end.h"
#include "support/record_file.h"
#include "support/stream_file.h"
#include "support/text.h"

namespace corvane {

namespace {

constexpr std::uint16_t kMessageRecordsPerBuffer = 512;

// Closes MESSAGES.DAT however the walk ends.
struct MessagesFile {
  explicit MessagesFile(Runtime& runtime) : rt(runtime) {}
  ~MessagesFile() { rec_close(rt, file); }
  Runtime& rt;
  BufferedRecordFile file;
};

// Each progress line overwrites the one before.
void WriteProgressLine(Runtime& rt, std::int32_t conference) {
  rt.console.Write("Verifying conference # " + NumberToText(conference, 8) + std::string(15, ' ') +
                   "\r");
}

}  // namespace

std::string IndexFileName(std::int32_t conference) {
  std::string name = NumberToText(conference, 8);
  if (name.size() < 3) name.insert(0, 3 - name.size(), '0');
  return name + ".NDX";
}

void BuildIndexes(Runtime& rt, std::string_view messages_path, std::string_view alias,
                  std::string_view login_name, const std::vector<std::uint16_t>& listed_conferences) {
  const std::string alias_code = NameCode(alias);
  const std::string login_code = NameCode(login_name);
  const std::string index_dir = DirectoryPrefixOf(messages_path);
  const std::string path(messages_path);

  MessagesFile messages(rt);
  rec_open(rt, messages.file, path, kMessageRecordsPerBuffer, kQwkBlockSize, 2);
  if (rt.dos.rec_failed) IndexFailure(rt, "Cannot open: " + path);
  QwkHeader header;
  // Block 1 is the packet block, read to get past it; the next read gives the first message
  // header, in block 2.
  rec_read(rt, messages.file, header.bytes.data());
  if (rt.dos.rec_failed) IndexFailure(rt, path + " packet header Read error!");

  IndexFilesOfRun run;
  std::set<std::int32_t> conferences(listed_conferences.begin(), listed_conferences.end());
  conferences.insert(0);
  auto delete_leftovers = [&] {
    for (std::int32_t conference : conferences)
      DeleteLeftoverIndex(rt, run, index_dir + IndexFileName(conference));
    DeleteLeftoverIndex(rt, run, index_dir + "PERSONAL.NDX");
  };
  std::int32_t current_conference = 0;
  std::uint8_t conference_byte = 0;
  std::int32_t current_block = 1;
  IndexFile conference_index(rt, run);
  WriteProgressLine(rt, 0);
  conference_index.SetPath(index_dir + IndexFileName(0));

  rec_read(rt, messages.file, header.bytes.data());
  if (rt.dos.rec_failed) {
    // Nothing is marked as written yet, so no index is spared. This has to come first because
    // IndexFailure does not return.
    delete_leftovers();
    IndexFailure(rt, "Unexpected end of " + path);
  }
  // Opened (and so emptied) only once the packet has a message to index.
  IndexFile personal_index(rt, run);
  personal_index.SetPath(index_dir + "PERSONAL.NDX");
  personal_index.Open();

  std::array<std::uint8_t, kNdxRecordSize> record;
  for (;;) {
    ++current_block;
    std::int32_t conference = header.Word(qwk::kConference);
    if (conference != current_conference) {
      conference_index.CloseAndDeleteIfEmpty();
      current_conference = conference;
      conferences.insert(conference);
      WriteProgressLine(rt, current_conference);
      conference_index.SetPath(index_dir + IndexFileName(current_conference));
      // One byte cannot hold a conference above 255: 300 is stored as 0, and just the file name
      // tells it apart.
      conference_byte =
          current_conference <= 255 ? static_cast<std::uint8_t>(current_conference) : 0;
    }
    // A blocks field of 0, without digits or above 32768 ends the walk here.
    auto extra_blocks = static_cast<std::int16_t>(header.Blocks() - 1);
    if (extra_blocks < 0) break;
    MbfSingle block = LongToMbf(current_block);
    std::copy(block.begin(), block.end(), record.begin());
    record[4] = conference_byte;
    std::string_view to(reinterpret_cast<const char*>(header.bytes.data()) + qwk::kTo,
                        qwk::kNameWidth);
    std::string code = NameCode(to);
    // One test covers both names, so a message that matches both still gets a single PERSONAL.NDX
    // record.
    if (code == alias_code || code == login_code) personal_index.Append(record.data());
    conference_index.Append(record.data());
    current_block += extra_blocks;

    // current_block counts from 1 and the seek from 0, so seeking to a message's last block lands
    // on the next header. A message of 3 blocks with its header in block 2 leaves current_block at
    // 4; the read takes block 5, and the increment at the top of the loop catches up.
    rec_seek(rt, messages.file, static_cast<std::uint32_t>(current_block));
    rec_read(rt, messages.file, header.bytes.data());
    if (rt.dos.rec_failed || rec_eof(rt, messages.file)) break;
  }
  rec_close(rt, messages.file);
  conference_index.CloseAndDeleteIfEmpty();
  personal_index.CloseAndDeleteIfEmpty();
  // Runs after both indexes are closed, when the set also holds the conferences met on the walk.
  delete_leftovers();
}

namespace {

constexpr std::uint16_t kNdxRecordsPerBuffer = 512;

}  // namespace

void IndexFailure(Runtime& rt, std::string_view line) {
  rt.console.WriteLine(line);
  EndProgram(kExitFailure);
}

bool IndexFilesOfRun::FirstOpen(const std::string& path) { return paths_.insert(path).second; }

IndexFile::~IndexFile() {
  if (open_) rec_close(rt_, file_);
}

// Changes the name only. A file still open has to be closed first, or Append would go on writing
// to the old one.
void IndexFile::SetPath(std::string path) {
  path_ = std::move(path);
  written_ = false;
}

void IndexFile::Open() {
  // An index left by an earlier run points into a MESSAGES.DAT that is gone: the first
  // open of a run empties it. A conference that comes again is appended to.
  if (run_.FirstOpen(path_) || !dos_exists(rt_, path_)) rec_create_empty(rt_, path_);
  rec_open(rt_, file_, path_, kNdxRecordsPerBuffer, kNdxRecordSize, 2);
  if (rt_.dos.rec_failed) IndexFailure(rt_, "Cannot open: " + path_);
  open_ = true;
  rec_seek_end(rt_, file_);
}

void IndexFile::Append(const std::uint8_t* record) {
  if (!open_) Open();
  // Marks the path once per SetPath; DeleteLeftoverIndex later spares the marked paths.
  if (!written_) run_.Written(path_);
  written_ = true;
  rec_write(rt_, file_, record);
  if (rt_.dos.rec_failed) IndexFailure(rt_, path_ + " write error!");
}

void IndexFile::CloseAndDeleteIfEmpty() {
  if (!open_) return;
  rec_flush(rt_, file_);
  // Records are buffered, so a failed write may show up only at the flush. Its result is taken
  // before rec_close, and the file is closed before the failure is reported.
  bool written = !rt_.dos.rec_failed;
  rec_close(rt_, file_);
  open_ = false;
  if (!written) IndexFailure(rt_, path_ + " write error!");
  // The size is asked for after the close, when no record is still waiting in the buffer.
  if (dos_filesize(rt_, path_) == 0) dos_unlink(rt_, path_);
}

void DeleteLeftoverIndex(Runtime& rt, const IndexFilesOfRun& run, const std::string& path) {
  // The comparison is by exact text, so callers must build the path just as they did for SetPath.
  if (run.WasWritten(path)) return;
  // One entry per spelling of the name; a directory or an entry that will not go stops it.
  for (;;) {
    std::optional<EntryInfo> entry = rt.host.FindEntry(path);
    if (!entry || !entry->is_regular || rt.host.DeleteFile(path) != kDosOk) return;
  }
}

namespace {

constexpr char kSeparator = '0';  // vowels and H, W, Y: no digit, but they part equal digits
constexpr char kSkipped = 0;      // not a letter: skipped without parting digits

constexpr std::array<char, 256> MakeDigitTable() {
  // Zero-filled, which equals kSkipped, so characters other than letters need no entry.
  std::array<char, 256> table{};
  auto set = [&](const char* letters, char digit) {
    for (const char* c = letters; *c; ++c) {
      table[static_cast<unsigned char>(*c)] = digit;
      table[static_cast<unsigned char>(*c - 'A' + 'a')] = digit;
    }
  };
  set("AEIOUHWY", kSeparator);
  set("BFPV", '1');
  set("CGJKQSXZ", '2');
  set("DT", '3');
  set("L", '4');
  set("MN", '5');
  set("R", '6');
  return table;
}

constexpr std::array<char, 256> kDigitOf = MakeDigitTable();

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// A Soundex-like code of five characters: the first character in upper case, then up to four
// digits, filled up with zeros. JACKSON gives J2500: C, K and S share one 2, and N adds 5. The
// first letter's own digit is not remembered, so PFISTER gives P1236, with a 1 for the F. Blanks
// are skipped, so the padding of a To field does not change the code. An empty name gives 00000.
std::string NameCode(std::string_view name) {
  std::string code;
  code.reserve(5);
  if (!name.empty()) code.push_back(Upper(name[0]));
  char last_digit = kSkipped;  // empty: no digit yet
  for (std::size_t i = 1; i < name.size() && code.size() < 5; ++i) {
    char digit = kDigitOf[static_cast<unsigned char>(name[i])];
    if (digit == kSkipped) continue;
    if (digit != kSeparator && digit != last_digit) code.push_back(digit);
    last_digit = digit;
  }
  code.resize(5, '0');
  return code;
}

// Shifts the magnitude until bit 23 is its top bit, adjusting the exponent by one per shift. For 2
// that takes 22 shifts, so the exponent is 152 - 22 = 130 and the bytes are 0, 0, 0, 130. Zero has
// no top bit and would never leave the first loop, hence the early return.
MbfSingle LongToMbf(std::int32_t n) {
  if (n == 0) return {0, 0, 0, 0};
  bool negative = n < 0;
  // The magnitude in 64 bits, so -2^31 has one too.
  std::uint64_t m = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  int exponent = 152;
  while (m < (1u << 23)) {
    m <<= 1;
    --exponent;
  }
  // Low bits shifted out here are dropped, not rounded; values below 2^24 skip this loop and stay
  // exact.
  while (m >= (1u << 24)) {
    m >>= 1;
    ++exponent;
  }
  // Lowest mantissa byte first. The top mantissa bit is always 1 here, so it is not stored and the
  // sign takes its place.
  return {static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8),
          static_cast<std::uint8_t>(((m >> 16) & 0x7F) | (negative ? 0x80 : 0)),
          static_cast<std::uint8_t>(exponent)};
}

}  // namespace corvane
