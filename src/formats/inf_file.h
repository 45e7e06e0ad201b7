// The Blue Wave packet information file BBS_ID.INF: a 1230-byte header, then 80-byte area
// records to the end of the file. Only the fields the conversions read are named here.
#pragma once

#include <cstddef>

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
