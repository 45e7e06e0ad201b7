#include "convert/archive_format_names.h"

namespace corvane {

std::optional<std::string> UnreadableFormatName(std::string_view b) {
  auto at = [&b](std::size_t k) { return k < b.size() ? static_cast<unsigned char>(b[k]) : -1; };
  if (at(0) == 0x60 && at(1) == 0xEA) return "ARJ";
  if (b.substr(0, 3) == "ZOO" || (at(20) == 0xDC && at(21) == 0xA7 && at(22) == 0xC4 && at(23) == 0xFD))
    return "ZOO";
  if (b.substr(0, 5) == "HLSQZ") return "SQZ";
  if (b.substr(0, 2) == "HA" && b.size() >= 4) return "HA";
  // ARC: a 0x1A marker, a method byte of 1 to 9 and the member's name.
  if (at(0) == 0x1A && at(1) >= 1 && at(1) <= 9 && at(2) >= 0x21) return "ARC";
  return std::nullopt;
}

}  // namespace corvane
