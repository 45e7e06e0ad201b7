// Whole-file reads and writes for the interop tests, which hand files between programs.
#pragma once

#include <filesystem>
#include <string>

namespace corvane::interop {

// Throws when the file cannot be read or written.
std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace corvane::interop
