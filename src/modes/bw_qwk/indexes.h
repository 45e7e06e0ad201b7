// The QWK index files: one NNN.NDX per conference and PERSONAL.NDX, each a run of 5-byte
// records (the MBF block number of a message header, then the conference byte). The
// records are taken while MESSAGES.DAT is written, so it is never read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/output_set.h"
#include "files/record_file.h"
#include "run/runtime.h"

namespace corvane {

inline constexpr std::size_t kNdxRecordSize = 5;

using MbfSingle = std::array<std::uint8_t, 4>;

// The MBF form of n: byte 3 the exponent (152 for 2^23..2^24-1), bytes 0-2 the mantissa
// without its hidden bit, the sign in bit 7 of byte 2. 1 gives 00 00 00 81, 65535 gives
// 00 FF 7F 90. Magnitudes above 2^24 lose their low bits (dropped, not rounded).
MbfSingle LongToMbf(std::int32_t n);

// The five-character phonetic code by which messages addressed to the user are found, in
// the manner of Soundex: the first character as it stands (after upper-casing), then up
// to four digits, padded with "0". JOHN SMITH and JOHN SMYTHE both give J5253; an empty
// name gives 00000.
std::string NameCode(std::string_view name);

// The index file name of a conference: 007.NDX, 123.NDX, 1234.NDX.
std::string IndexFileName(std::int32_t conference);

// One index file, written through a record file in blocks of about 64 KB; with an
// output set, as its temporary there.
class IndexFile {
 public:
  IndexFile(Runtime& rt, std::unordered_set<std::string>& opened, OutputSet* outputs)
      : rt_(rt), opened_(opened), outputs_(outputs), file_(rt) {}
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Names the file; it is opened with the first record appended.
  void SetPath(std::string path);
  const std::string& path() const { return path_; }
  void Append(const std::uint8_t* record);
  // Writes what is buffered and closes the file.
  void Close();

 private:
  void Open();

  Runtime& rt_;
  std::unordered_set<std::string>& opened_;  // paths this run has opened, shared
  OutputSet* outputs_;
  std::string path_;
  std::string written_;  // the file written: path_, or its temporary
  RecordFile file_;
  bool open_ = false;
};

// The index step of a BW-QWK run. Add takes each message as it is written; Finish writes
// the progress lines, closes the files and deletes leftovers. Index files this run writes
// hold this run's records only (the first open of a run empties one); 000.NDX,
// PERSONAL.NDX and the index of every conference MESSAGES.DAT holds or CONTROL.DAT lists
// that gets no record of this run are deleted, so no index of an earlier packet points
// into this one. With an output set, the index files are its temporaries and the
// leftovers go when the set is put in place. Its failures end the program with exit code 1
// without the key prompt.
class IndexBuilder {
 public:
  // index_dir ends with its separator.
  IndexBuilder(Runtime& rt, std::string index_dir, std::string_view alias,
               std::string_view login_name, OutputSet* outputs = nullptr);

  // block counts the packet block as 1; to is the header's 25-byte to field.
  void Add(std::uint32_t block, std::uint16_t conference, const std::uint8_t* to);
  // messages_path names MESSAGES.DAT in the last line of a run without a message.
  void Finish(std::string_view messages_path, const std::vector<std::uint16_t>& listed_conferences);

 private:
  void DeleteLeftover(const std::string& path);

  Runtime& rt_;
  OutputSet* outputs_;
  std::string index_dir_;
  std::string alias_code_;
  std::string login_code_;
  std::unordered_set<std::string> opened_;
  std::unordered_set<std::string> written_;
  IndexFile conference_index_;
  IndexFile personal_index_;
  std::uint16_t current_conference_ = 0;
  std::uint8_t conference_byte_ = 0;
  bool conference_written_ = false;  // a record went into the current conference index
  bool personal_written_ = false;
  bool any_message_ = false;
  // The conference of every change of the conference index, in order, for the progress
  // lines of Finish (one per run of areas, not per message).
  std::vector<std::uint16_t> changes_;
};

}  // namespace corvane
