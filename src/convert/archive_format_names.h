// Names the archive formats people pack mail in that libarchive does not read, from their
// first bytes, so a refusal can say what the file is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// "ARJ", "ZOO", "ARC", "HA", "SQZ" or nullopt.
std::optional<std::string> UnreadableFormatName(std::string_view first_bytes);

}  // namespace corvane
