// One index file of the index builder, written through a buffered record file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "support/output_set.h"
#include "support/record_file.h"
#include "support/runtime.h"

namespace corvane {

// The index builder's failures: one line, then exit code 1 without the key prompt.
[[noreturn]] void IndexFailure(Runtime& rt, std::string_view line);

// Which index files this run has opened, so each is emptied the first time and appended
// to when its conference comes again. With an output set, each index is written as its
// temporary and put in place with the rest of the packet.
class IndexFilesOfRun {
 public:
  explicit IndexFilesOfRun(OutputSet* outputs = nullptr) : outputs_(outputs) {}
  // Returns true the first time path is seen.
  bool FirstOpen(const std::string& path);
  OutputSet* outputs() const { return outputs_; }

 private:
  OutputSet* outputs_;
  std::unordered_set<std::string> paths_;
};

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
  std::string written_;  // the file written: path_, or its temporary
  BufferedRecordFile file_;
  bool open_ = false;
};

}  // namespace corvane
