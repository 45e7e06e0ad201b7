// The QWK index files: one NNN.NDX per conference and PERSONAL.NDX, made by walking
// MESSAGES.DAT from header to header; the name code that finds personal messages and the
// MBF block numbers of the records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "support/record_file.h"
#include "support/runtime.h"

namespace corvane {

inline constexpr std::size_t kNdxRecordSize = 5;

// The index file name of a conference: 007.NDX, 123.NDX, 1234.NDX.
std::string IndexFileName(std::int32_t conference);

// Writes the index files beside MESSAGES.DAT. Index files this run writes hold this run's
// records only; 000.NDX, PERSONAL.NDX and the index of every conference MESSAGES.DAT holds
// or listed_conferences names that gets no record of this run are deleted, so no index of
// an earlier packet is left to point into this one. Its failures end the program with
// exit code 1 without the key prompt.
void BuildIndexes(Runtime& rt, std::string_view messages_path, std::string_view alias,
                  std::string_view login_name, const std::vector<std::uint16_t>& listed_conferences);

using MbfSingle = std::array<std::uint8_t, 4>;

// The MBF form of n: byte 3 the exponent (152 for 2^23..2^24-1), bytes 0-2 the mantissa
// without its hidden bit, the sign in bit 7 of byte 2. 1 gives 00 00 00 81, 65535 gives
// 00 FF 7F 90. Magnitudes above 2^24 lose their low bits (dropped, not rounded).
MbfSingle LongToMbf(std::int32_t n);

// The first character as it stands (after upper-casing), then up to four digits, padded
// with "0". JOHN SMITH and JOHN SMYTHE both give J5253; an empty name gives 00000.
std::string NameCode(std::string_view name);

// The index builder's failures: one line, then exit code 1 without the key prompt.
[[noreturn]] void IndexFailure(Runtime& rt, std::string_view line);

// Which index files this run has opened, so each is emptied the first time and appended
// to when its conference comes again, and which got records.
class IndexFilesOfRun {
 public:
  // Returns true the first time path is seen.
  bool FirstOpen(const std::string& path);
  void Written(const std::string& path) { written_.insert(path); }
  bool WasWritten(const std::string& path) const { return written_.count(path) != 0; }

 private:
  std::unordered_set<std::string> paths_;
  std::unordered_set<std::string> written_;
};

// Deletes the file at path, whatever the case of its name (every such entry), unless this
// run wrote records into it: an index of an earlier run points into another MESSAGES.DAT.
void DeleteLeftoverIndex(Runtime& rt, const IndexFilesOfRun& run, const std::string& path);

class IndexFile {
 public:
  IndexFile(Runtime& rt, IndexFilesOfRun& run) : rt_(rt), run_(run) {}
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Names the file; it is opened with the first record appended (or by Open).
  void SetPath(std::string path);
  void Open();
  void Append(const std::uint8_t* record);
  // Closes the file (writing what is buffered) and deletes it when it is empty.
  void CloseAndDeleteIfEmpty();

 private:
  Runtime& rt_;
  IndexFilesOfRun& run_;
  std::string path_;
  BufferedRecordFile file_;
  bool open_ = false;
  bool written_ = false;  // a record went into path_ since SetPath
};

}  // namespace corvane
