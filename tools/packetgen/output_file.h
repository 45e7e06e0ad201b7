// A file written front to back through a large buffer, so a packet of any size streams to
// disk in big writes. Failures throw std::runtime_error naming the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::packetgen {

class OutputFile final {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* bytes, std::size_t count);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  void Write(const std::vector<std::uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
  // Bytes written so far: the offset of the next byte.
  std::uint64_t size() const { return size_; }
  // Flushes and closes; a failure throws. The destructor closes without checking.
  void Close();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
};

// Writes a whole small file at once.
void WriteWholeFile(const std::string& path, std::string_view bytes);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace corvane::packetgen
