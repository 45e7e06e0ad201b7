// CONTROL.DAT of a QWK mail packet, read and built: CR LF lines (a lone LF is taken too) giving the
// board, its sysop, the packet id, the user and the list of conferences, then the names of
// the welcome, news and goodbye files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct QwkConference {
  std::uint16_t number = 0;
  std::string name;
};

struct ControlDat {
  std::string bbs_name;    // line 1
  std::string sysop_name;  // line 4, without its ", Sysop"
  std::string bbs_id;      // line 5, after the comma
  std::string user_name;   // line 7
  std::vector<QwkConference> conferences;  // in their order, each number once
  std::vector<std::string> reader_files;   // welcome, news, goodbye: those named
};

// More conferences than a 16-bit conference number can tell apart.
inline constexpr std::int64_t kMaxQwkConferences = 65536;

// nullopt with *why when the file is no CONTROL.DAT we can use: fewer than 11 lines, a
// conference count that is no number or above kMaxQwkConferences, fewer conference lines
// than it claims, a conference number that is no number up to 65535. A number listed twice
// keeps its first name.
std::optional<ControlDat> ParseControlDat(std::string_view text, std::string* why);

// The file a board writes for control: lines 2, 3 and 8 empty, the serial 0000, date_time
// ("MM-DD-YYYY, HH:MM:SS") on line 6, message_total on line 10.
std::string BuildControlDat(const ControlDat& control, std::string_view date_time,
                            std::int64_t message_total);

}  // namespace corvane
