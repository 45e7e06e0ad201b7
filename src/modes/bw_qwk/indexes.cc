#include "modes/bw_qwk/indexes.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <set>

#include "files/dos_files.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {

namespace {

// The largest buffer a record file takes: index records go out in blocks of 65,020 bytes.
constexpr std::uint16_t kNdxRecordsPerBuffer = 13004;

constexpr char kSeparator = '0';  // vowels and H, W, Y: no digit, but they part equal digits
constexpr char kSkipped = 0;      // not a letter: skipped without parting digits

constexpr std::array<char, 256> MakeDigitTable() {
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

// Each progress line overwrites the one before.
void WriteProgressLine(Runtime& rt, std::int32_t conference) {
  rt.console.Write("Verifying conference # " + NumberToText(conference, 8) + std::string(15, ' ') +
                   "\r");
}

}  // namespace

MbfSingle LongToMbf(std::int32_t n) {
  if (n == 0) return {0, 0, 0, 0};
  bool negative = n < 0;
  // The magnitude in 64 bits, so -2^31 has one too.
  std::uint64_t m = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  // The mantissa's top bit goes to bit 23; bits shifted out on the right are dropped.
  const int shift = static_cast<int>(std::bit_width(m)) - 24;
  m = shift < 0 ? m << -shift : m >> shift;
  const int exponent = 152 + shift;
  return {static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8),
          static_cast<std::uint8_t>(((m >> 16) & 0x7F) | (negative ? 0x80 : 0)),
          static_cast<std::uint8_t>(exponent)};
}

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

std::string IndexFileName(std::int32_t conference) {
  std::string name = NumberToText(conference, 8);
  if (name.size() < 3) name.insert(0, 3 - name.size(), '0');
  return name + ".NDX";
}

IndexFile::~IndexFile() {
  if (open_) file_.Close();
}

void IndexFile::SetPath(std::string path) { path_ = std::move(path); }

void IndexFile::Open() {
  // The first open of a run empties the file; a conference that comes again is appended to.
  const bool first = opened_.insert(path_).second;
  written_ = path_;
  if (outputs_) {
    if (first && outputs_->CreateEmpty(path_, &written_) != kDosOk)
      EndWithLine(rt_.console, "Cannot open: " + ShownName(rt_.host.NameOnDisk(path_)));
    if (const std::string* temporary = outputs_->TemporaryOf(path_)) written_ = *temporary;
  } else if (first || !dos_exists(rt_, path_)) {
    RecordFile::CreateEmpty(rt_, path_);
  }
  if (!file_.Open(written_, kNdxRecordsPerBuffer, kNdxRecordSize, 2))
    EndWithLine(rt_.console, "Cannot open: " + ShownName(rt_.host.NameOnDisk(path_)));
  open_ = true;
  file_.SeekEnd();
}

void IndexFile::Append(const std::uint8_t* record) {
  if (!open_) Open();
  if (!file_.Write(record))
    EndWithLine(rt_.console, ShownName(rt_.host.NameOnDisk(path_)) + " write error!");
}

void IndexFile::Close() {
  if (!open_) return;
  const bool written = file_.Flush();
  file_.Close();
  open_ = false;
  if (!written) EndWithLine(rt_.console, ShownName(rt_.host.NameOnDisk(path_)) + " write error!");
}

IndexBuilder::IndexBuilder(Runtime& rt, std::string index_dir, std::string_view alias,
                           std::string_view login_name, OutputSet* outputs)
    : rt_(rt),
      outputs_(outputs),
      index_dir_(std::move(index_dir)),
      alias_code_(NameCode(alias)),
      login_code_(NameCode(login_name)),
      conference_index_(rt, opened_, outputs),
      personal_index_(rt, opened_, outputs) {
  conference_index_.SetPath(index_dir_ + IndexFileName(0));
  personal_index_.SetPath(index_dir_ + "PERSONAL.NDX");
}

void IndexBuilder::Add(std::uint32_t block, std::uint16_t conference, const std::uint8_t* to) {
  any_message_ = true;
  if (conference != current_conference_) {
    conference_index_.Close();
    current_conference_ = conference;
    changes_.push_back(conference);
    conference_byte_ = conference <= 255 ? static_cast<std::uint8_t>(conference) : 0;
    conference_index_.SetPath(index_dir_ + IndexFileName(conference));
    conference_written_ = false;
  }
  std::array<std::uint8_t, kNdxRecordSize> record;
  MbfSingle mbf = LongToMbf(static_cast<std::int32_t>(block));
  std::copy(mbf.begin(), mbf.end(), record.begin());
  record[4] = conference_byte_;
  // A name code starts with the name's first character, so most addressees are told
  // apart by that alone.
  const char first = Upper(static_cast<char>(to[0]));
  bool personal = false;
  if (first == alias_code_[0] || first == login_code_[0]) {
    // The code takes letters in either case.
    std::string code = NameCode(std::string_view(reinterpret_cast<const char*>(to), 25));
    personal = code == alias_code_ || code == login_code_;
  }
  if (personal) {
    if (!personal_written_) written_.insert(personal_index_.path());
    personal_written_ = true;
    personal_index_.Append(record.data());
  }
  if (!conference_written_) written_.insert(conference_index_.path());
  conference_written_ = true;
  conference_index_.Append(record.data());
}

namespace {

// NNN.NDX of any number of digits, or PERSONAL.NDX, in any letter case.
bool IsIndexFileName(std::string name) {
  UpperCase(name);
  if (name == "PERSONAL.NDX") return true;
  if (name.size() <= 4 || !name.ends_with(".NDX")) return false;
  return std::all_of(name.begin(), name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void IndexBuilder::DeleteLeftover(const std::string& path) {
  std::string upper = path.substr(index_dir_.size());
  UpperCase(upper);
  if (written_.count(index_dir_ + upper) != 0) return;
  // The earlier packet's index stays as long as its packet does.
  if (outputs_) {
    outputs_->DeleteWhenInPlace(path);
    return;
  }
  // One entry per spelling of the name; a directory or an entry that will not go stops it.
  for (;;) {
    std::optional<EntryInfo> entry = rt_.host.FindEntry(path);
    if (!entry || !entry->is_regular || rt_.host.DeleteFile(path) != kDosOk) return;
  }
}

void IndexBuilder::Finish(std::string_view messages_path,
                          const std::vector<std::uint16_t>& listed_conferences) {
  std::set<std::uint16_t> conferences(listed_conferences.begin(), listed_conferences.end());
  conferences.insert(0);
  WriteProgressLine(rt_, 0);
  for (std::uint16_t conference : changes_) {
    WriteProgressLine(rt_, conference);
    conferences.insert(conference);
  }
  conference_index_.Close();
  personal_index_.Close();
  for (std::uint16_t conference : conferences) DeleteLeftover(index_dir_ + IndexFileName(conference));
  DeleteLeftover(index_dir_ + "PERSONAL.NDX");
  // So are the index files of conferences this packet neither holds nor lists: a reader
  // that finds one may take none of the packet's index files. The names above go even
  // where the directory cannot be listed.
  std::vector<std::string> entries;
  if (rt_.host.ListDirectory(index_dir_, &entries) == kDosOk)
    for (const std::string& name : entries)
      if (IsIndexFileName(name)) DeleteLeftover(index_dir_ + name);
  if (!any_message_)
    EndWithLine(rt_.console, "Unexpected end of " + ShownName(rt_.host.NameOnDisk(messages_path)));
}

}  // namespace corvane
