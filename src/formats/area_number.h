// The area_number field of the .MIX and .INF area records: a NUL-terminated text of up to
// six bytes that names the area's QWK conference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

inline constexpr std::size_t kAreaNumberWidth = 6;

// The conference an area_number field names: the decimal digits of the text before its
// first NUL (all six bytes when there is none), other bytes ignored, low 16 bits. Doors
// that strcpy into an uninitialised record leave junk after the NUL, digits among it, so
// bytes past the NUL never count: "5" NUL "7" is 5, "A12" is 12, "ABC" and "" are 0,
// "70000" is 4464.
std::uint16_t ConferenceOfAreaNumber(const std::uint8_t* field);

}  // namespace corvane
