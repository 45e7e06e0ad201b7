// The board a generated packet comes from: its name, its sysop, the user and the message
// areas, and the packet information file BBS_ID.INF that describes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::packetgen {

struct Area {
  std::string number;  // area_number text: the conference in decimal
  std::uint16_t conference = 0;
  std::string echo_tag;
  std::string title;
};

struct Board {
  std::string bbs_id;
  std::string bbs_name;
  std::string sysop_name;
  std::string login_name;
  std::string alias_name;
  std::vector<Area> areas;
};

// The index-th area (from 0) of a board: conference index + 1, a unique echo tag.
Area MakeArea(int index);
// A board with `areas` areas. The user is always "John Smith", alias "Jack", so tests know
// whom the personal messages are for.
Board MakeBoard(std::uint64_t seed, const std::string& bbs_id, int areas);

// The whole BBS_ID.INF: the 1230-byte header, then one 80-byte record per area.
std::vector<std::uint8_t> InfFileBytes(const Board& board);

// Writes text NUL-padded (or cut) to width at offset.
void PutField(std::uint8_t* record, std::size_t offset, std::size_t width, std::string_view text);

}  // namespace corvane::packetgen
