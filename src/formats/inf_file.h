// The Blue Wave packet information file BBS_ID.INF: a 1230-byte header, then 80-byte area
// records to the end of the file. Only the fields the conversions read are named here, and
// the area records are decoded here once for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::inf {

inline constexpr std::size_t kHeaderSize = 1230;
inline constexpr std::size_t kAreaRecordSize = 80;
inline constexpr std::size_t kNamesPrefixSize = 162;  // the header up to the end of alias_name

inline constexpr std::size_t kReaderFiles = 1, kReaderFileWidth = 13;  // three entries
inline constexpr std::size_t kLoginName = 76, kAliasName = 119, kUserNameWidth = 43;
inline constexpr std::size_t kSysopName = 192, kSysopNameWidth = 43;
inline constexpr std::size_t kBbsName = 235, kBbsNameWidth = 65;

// Area record fields.
inline constexpr std::size_t kAreaNumber = 0, kAreaNumberWidth = 6;
inline constexpr std::size_t kEchoTag = 6, kEchoTagWidth = 21;
inline constexpr std::size_t kAreaTitle = 27, kAreaTitleWidth = 50;

}  // namespace corvane::inf

namespace corvane {

// What the conversions take from an area record.
struct InfArea {
  std::uint16_t conference = 0;  // ConferenceOfAreaNumber of area_number ("A12" is 12)
  std::string echo_tag;          // up to its first NUL
  std::string title;             // up to its first NUL
};
// Every place that reads an area record reads it through this one.
InfArea InfAreaOf(std::span<const std::uint8_t, inf::kAreaRecordSize> record);
// The whole area records after the 1230-byte header of a whole .INF file; a short last
// record is left out.
std::vector<InfArea> ParseInfAreas(std::span<const std::uint8_t> inf_file);
// The echo tag of the first area of the conference; nullopt when none matches.
std::optional<std::string> EchoTagOf(const std::vector<InfArea>& areas, std::uint16_t conference);
// The conference of the first area whose echo tag equals tag, compared without regard to case.
std::optional<std::uint16_t> ConferenceOfEchoTag(const std::vector<InfArea>& areas,
                                                 std::string_view tag);

}  // namespace corvane
