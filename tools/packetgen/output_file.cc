/*
 * Wraps a C stream with a running byte count and turns failed calls into exceptions.
 */
#include "packetgen/output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace corvane::packetgen {

namespace {

constexpr std::size_t kStreamBuffer = 1 << 20;

// Must run right after the failed call, before anything else can change errno.
[[noreturn]] void Fail(const std::string& path, const char* what) {
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) Fail(path_, "cannot create");
  // Has to come before the first write; the null pointer lets the library allocate the buffer.
  std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  if (std::fwrite(bytes, 1, count, file_) != count) Fail(path_, "cannot write");
  size_ += count;
}

void OutputFile::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  // Cleared before fclose, so the destructor does not close the stream again if Fail throws.
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail(path_, "cannot close");
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Close();
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  OutputFile file(path);
  file.Write(bytes);
  file.Close();
}

}  // namespace corvane::packetgen
