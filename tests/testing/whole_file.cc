/*
 * Moves whole files in binary mode, so line ends and NUL bytes pass unchanged; failures become
 * exceptions, or nullopt in ReadRegularFile.
 */
#include "testing/whole_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvane::testing {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  if (in) content << in.rdbuf();
  // Inserting an empty file sets failbit on content, not on in, so testing in alone lets an empty
  // file come back as an empty string.
  if (!in || in.bad()) throw std::runtime_error("cannot read " + path.string());
  return content.str();
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure that shows up only then is still caught by the test
  // below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  // With an error_code, a missing path gives a status that is not a regular file instead of an
  // exception.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
    return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace corvane::testing
