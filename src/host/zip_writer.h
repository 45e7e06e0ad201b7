// Writing a zip archive that appears only once it is whole: the members go into a new
// temporary beside the final name, which is flushed, then renamed into place, every file
// reached through the host. Members are deflated on several threads (the zip itself is laid
// out by zlib's minizip).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/host.h"

namespace corvane {

class ZipWriter {
 public:
  ~ZipWriter();  // an archive not committed is removed
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts a zip to be committed as final_path; nullptr with *error set when the temporary
  // file cannot be made in that directory. Its members are dated now, as the host tells it.
  static std::unique_ptr<ZipWriter> Create(Host& host, const std::string& final_path,
                                           std::string* error);

  // Adds the regular file at path as member name. False with *error set on any failure.
  // between_blocks runs after each block read and may end the run by throwing.
  bool Add(const std::string& path, const std::string& name, std::string* error,
           const std::function<void()>& between_blocks);
  // Finishes the archive, flushes it and renames it to the final name, which must not exist
  // by then in any letter case (an output appearing meanwhile is never replaced); *taken is
  // set when it did, and the caller may move it aside and try again.
  bool Commit(std::string* error, bool* taken);
  // Size of the finished archive (after Commit).
  std::uint64_t size() const { return size_; }

 private:
  explicit ZipWriter(Host& host) : host_(host) {}
  Host& host_;
  void* zip_ = nullptr;     // minizip's zipFile
  void* output_ = nullptr;  // its file calls' state: the temporary
  CalendarFields dated;
  bool finished_ = false;
  bool committed_ = false;
  std::uint64_t size_ = 0;
  std::string final_path_;
  std::string temporary_path_;
};

}  // namespace corvane
