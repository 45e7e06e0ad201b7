/*
 * Builds the made-up board that the packet writers share, and lays out its information file. Names
 * come from one seed part and areas from their index alone, so writers given the same seed
 * describe the same board however many areas they use. InfFileBytes turns a finished board into
 * bytes, so its areas must all be attached before the call.
 */
#include "packetgen/board.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "formats/blue_wave_mail.h"
#include "formats/inf_file.h"
#include "formats/qwk_message.h"
#include "packetgen/random.h"
#include "packetgen/text_maker.h"
#include "formats/little_endian.h"

namespace corvane::packetgen {

namespace {

struct AreaName {
  std::string_view tag;
  std::string_view title;
};

// MakeArea picks from this table by position, so reordering or inserting entries changes the areas
// of existing seeds.
constexpr AreaName kAreaNames[] = {
    {"SYSOP", "Sysop discussion"},          {"GENERAL", "General chatter"},
    {"PROGRAMMING", "Programming in C and Pascal"}, {"HAM_RADIO", "Amateur radio"},
    {"GAMES", "Door games and strategy"},   {"OS2", "OS/2 users"},
    {"UNIX", "Unix and friends"},           {"HARDWARE", "PC hardware help"},
    {"MODEMS", "Modems and communications"}, {"NEWS", "Board news"},
    {"WEATHER", "Weather watchers"},        {"COOKING", "Recipes and cooking"},
    {"GARDEN", "Gardening"},                {"MOVIES", "Films and video"},
    {"MUSIC", "Music of all kinds"},        {"BOOKS", "Books and reading"},
    {"TRAVEL", "Travel stories"},           {"SPORTS", "Sports talk"},
    {"FISHING", "Angling and fishing"},     {"CARS", "Cars and repairs"},
};

// Flags of a scanned echo area that the user may post in.
constexpr std::uint16_t kAreaFlags = 0x0001 | 0x0008 | 0x0020;
constexpr std::uint8_t kInfVersion = 2;

}  // namespace

void PutField(std::uint8_t* record, std::size_t offset, std::size_t width, std::string_view text) {
  PutFieldText(record + offset, width, text);
}

// Areas follow their index alone, so a reply set and a mail packet of one board agree.
Area MakeArea(int index) {
  constexpr int kNames = static_cast<int>(std::size(kAreaNames));
  // The table repeats once it is used up: with 20 names, index 20 takes "SYSOP" again, and the
  // round number added below tells the two apart.
  const AreaName& name = kAreaNames[index % kNames];
  Area area;
  // Conferences count from 1 in 16 bits, so they stay distinct only for indexes below 65535.
  area.conference = static_cast<std::uint16_t>(index + 1);
  area.number = std::to_string(area.conference);
  area.echo_tag = std::string(name.tag);
  area.title = std::string(name.title);
  if (index >= kNames) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
    const std::string round = std::to_string(index / kNames + 1);
    std::string suffix(1, '_');
    suffix += round;
    // Shortens the name rather than the suffix, because the suffix is what makes the tag unique,
    // and keeps the whole within 20 characters. Index 20 gives "SYSOP_2" with the title "Sysop
    // discussion 2".
    area.echo_tag.resize(std::min(area.echo_tag.size(), 20 - suffix.size()));
    area.echo_tag += suffix;
    area.title += ' ';
    area.title += round;
  }
  return area;
}

Board MakeBoard(std::uint64_t seed, const std::string& bbs_id, int areas) {
  // The draws below must keep their order, board name first and then sysop, or each seed yields
  // other names. Adding areas draws nothing, so their number does not affect the names.
  Random random(SubSeed(seed, 1));
  TextMaker text(random);
  Board board;
  board.bbs_id = bbs_id;
  board.bbs_name = text.BoardName();
  board.sysop_name = text.PersonName();
  board.login_name = "John Smith";
  board.alias_name = "Jack";
  for (int i = 0; i < areas; ++i) board.areas.push_back(MakeArea(i));
  return board;
}

std::vector<std::uint8_t> InfFileBytes(const Board& board) {
  InfHeaderFields header;
  header.version = kInfVersion;
  header.reader_files = {"WELCOME", "NEWS", "GOODBYE"};
  header.login_name = board.login_name;
  header.alias_name = board.alias_name;
  // The sysop field proper is 41 bytes; the two after it are control flags.
  header.sysop_name = board.sysop_name.substr(0, inf::kSysopNameWidth - 2);
  header.bbs_name = board.bbs_name;
  std::vector<std::uint8_t> bytes = BuildInfHeader(header);
  // Records follow the order of board.areas, and each gets the same flags.
  for (const Area& area : board.areas) {
    const auto record = BuildInfAreaRecord(
        {.area_number = area.number, .echo_tag = area.echo_tag, .title = area.title, .area_flags = kAreaFlags});
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

}  // namespace corvane::packetgen
