// The Blue Wave packet information file BBS_ID.INF: a header, then area records to the end
// of the file. The header declares its own length and those of the area, .MIX and .FTI
// records (1230, 80, 14 and 186 originally); doors add fields at the end of a record. The
// area records are decoded here once for every reader, and the header and area records
// built here for every writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/blue_wave_mail.h"

namespace corvane::inf {

inline constexpr std::size_t kHeaderSize = 1230;
inline constexpr std::size_t kAreaRecordSize = 80;
inline constexpr std::size_t kNamesPrefixSize = 162;  // the header up to the end of alias_name

inline constexpr std::size_t kReaderFiles = 1, kReaderFileWidth = 13;  // three entries
inline constexpr std::size_t kLoginName = 76, kAliasName = 119, kUserNameWidth = 43;
inline constexpr std::size_t kSysopName = 192, kSysopNameWidth = 43;
inline constexpr std::size_t kBbsName = 235, kBbsNameWidth = 65;

// Header fields only a writer fills, and the record lengths the header declares (16 bits
// each, read by every reader).
inline constexpr std::size_t kReaderFileCount = 5;
inline constexpr std::size_t kControlFlags = 233;
inline constexpr std::size_t kHeaderLength = 976, kAreaInfoLength = 978;
inline constexpr std::size_t kMixRecordLength = 980, kFtiRecordLength = 982;
inline constexpr std::size_t kDeclaredLengthsEnd = 984;
inline constexpr std::size_t kUsesUplFile = 984, kFromToLength = 985, kSubjectLength = 986;
inline constexpr std::size_t kPacketId = 987, kPacketIdWidth = 9;
inline constexpr std::uint16_t kNoOfflineConfig = 0x0001, kNoFileRequests = 0x0002;

// Area record fields.
inline constexpr std::size_t kAreaNumber = 0, kAreaNumberWidth = 6;
inline constexpr std::size_t kEchoTag = 6, kEchoTagWidth = 21;
inline constexpr std::size_t kAreaTitle = 27, kAreaTitleWidth = 50;
inline constexpr std::size_t kAreaFlags = 77, kNetworkType = 79;

}  // namespace corvane::inf

namespace corvane {

// The lengths of the packet's records as its .INF header declares them. A declared value
// below the original (0 in old packets) means the original, so a record is never shorter
// than the fields read from it.
struct RecordLengths {
  std::size_t inf_header = inf::kHeaderSize;
  std::size_t inf_area = inf::kAreaRecordSize;
  std::size_t mix = mix::kRecordSize;
  std::size_t fti = fti::kRecordSize;

  // The .INF's own records are of the original lengths.
  bool InfIsOriginal() const;
  // Whether an .INF of size bytes is its header and whole area records. An .INF of the
  // original lengths may end in a cut area record, which is passed over; with declared
  // lengths a cut record says the declaration is wrong.
  bool InfFits(std::int64_t size) const;
  // The whole area records in an .INF of size bytes.
  std::int64_t AreaCount(std::int64_t size) const;
};
// From the first bytes of an .INF header; a header too short to declare them gives the
// originals.
RecordLengths DeclaredRecordLengths(std::span<const std::uint8_t> header);
// Whether a .MIX or .FTI of size bytes holds whole records of length.
inline bool HoldsWholeRecords(std::int64_t size, std::size_t length) {
  return size >= 0 && static_cast<std::uint64_t>(size) % length == 0;
}

// What the conversions take from an area record.
struct InfArea {
  std::uint16_t conference = 0;  // ConferenceOfAreaNumber of area_number ("A12" is 12)
  std::string echo_tag;          // up to its first NUL
  std::string title;             // up to its first NUL
  std::uint16_t area_flags = 0;
};
// Every place that reads an area record reads it through this one.
InfArea InfAreaOf(std::span<const std::uint8_t, inf::kAreaRecordSize> record);
// The whole area records after the header of a whole .INF file, of the lengths it
// declares; nullopt when the file does not fit them (RecordLengths::InfFits).
std::optional<std::vector<InfArea>> ParseInfAreas(std::span<const std::uint8_t> inf_file);
// The echo tag of the first area of the conference; nullopt when none matches.
std::optional<std::string> EchoTagOf(const std::vector<InfArea>& areas, std::uint16_t conference);
// The conference of the first area whose echo tag equals tag, compared without regard to case.
std::optional<std::uint16_t> ConferenceOfEchoTag(const std::vector<InfArea>& areas,
                                                 std::string_view tag);

// The header fields a writer sets; every other byte is 0. The texts go in as PutFieldText
// puts them, so the caller cuts a text that must keep its NUL. Record lengths of 0 say
// nothing (readers then take the original sizes).
struct InfHeaderFields {
  std::uint8_t version = 3;
  std::vector<std::string> reader_files;  // up to five names
  std::string login_name, alias_name, sysop_name, bbs_name, packet_id;
  std::uint16_t control_flags = 0;
  std::uint16_t header_length = 0, area_info_length = 0, mix_length = 0, fti_length = 0;
  std::uint8_t uses_upl_file = 0, from_to_length = 0, subject_length = 0;
};
std::vector<std::uint8_t> BuildInfHeader(const InfHeaderFields& fields);

struct InfAreaFields {
  std::string_view area_number, echo_tag, title;
  std::uint16_t area_flags = 0;
  std::uint8_t network_type = 0;
};
std::array<std::uint8_t, inf::kAreaRecordSize> BuildInfAreaRecord(const InfAreaFields& fields);

}  // namespace corvane
