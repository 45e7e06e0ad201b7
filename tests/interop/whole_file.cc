/*
 * Moves a file's bytes to and from a string in one step, in binary mode so that CR LF pairs stay
 * as they are.
 */
#include "interop/whole_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvane::interop {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  // An empty file sets a failure state on content, not on in, and still gives "".
  content << in.rdbuf();
  return content.str();
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace corvane::interop
