// Whole files in and out of the tests' directories.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// Both throw std::runtime_error when the file cannot be read or written.
std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
void WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The bytes of a regular file (a link is not followed); nullopt for anything else, or when
// it cannot be read.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path);

}  // namespace corvane::testing
