// Writes reply-side test inputs from a description: QWK reply packets (BBS_ID.MSG), Blue
// Wave reply sets (.UPI, .UPL and text files, as REP-BW writes them), .UPL-only sets in a
// level-3 reader's layout, and a Blue Wave .INF with its area records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/blue_wave_packet_writer.h"
#include "testing/test_dir.h"

namespace corvane::testing {

// One message of a QWK reply packet. Fields are written blank-padded as QWK readers do.
struct QwkReply {
  char status = ' ';
  std::optional<std::string> number;  // default: the conference in decimal
  std::string date = "01-15-26";      // MM-DD-YY
  std::string time = "10:30";         // HH:MM
  std::string to = "ALL";
  std::string from = "JOHN SMITH";
  std::string subject = "Hello";
  std::string reference;  // blank by default
  std::uint16_t conference = 1;
  // The raw bytes of the binary conference field; default: conference.
  std::optional<std::uint16_t> conference_field;
  std::string text = "Hello\xE3";     // QWK text, 0xE3 line ends; padded with blanks
  std::optional<std::string> blocks;  // the blocks field text; default: the real count
};

// The QWK text of lines: each followed by 0xE3.
std::string QwkText(const std::vector<std::string>& lines);
// The 128-byte header of a reply with text_blocks text blocks.
std::string QwkReplyHeader(const QwkReply& reply, std::size_t text_blocks);
// Block 1 (BBS_ID, blanks), then header and padded text of each reply.
std::string QwkReplyPacket(std::string_view bbs_id, const std::vector<QwkReply>& replies);

// One Blue Wave reply: its record fields and its text file.
struct BlueWaveReply {
  std::string from = "John Smith";
  std::string to = "All";
  std::string subject = "Hello";
  std::int32_t unix_time = 31536030;
  std::string file_name = "1.001";
  std::string area = "1";
  std::uint16_t reply_flags = 512;  // .UPI
  std::uint16_t attribute = 0;      // .UPL
  std::uint32_t reply_to = 0;       // .UPL
  std::string text = "Hello\r";     // bytes of the text file
};

std::string UpiFile(const std::vector<BlueWaveReply>& replies);
// A .UPL with the header and record lengths stated at 112 and 114 (records padded with
// zeros to record_length). alias_at is 160 in REP-BW's layout, 159 in a level-3 reader's.
std::string UplFile(const std::vector<BlueWaveReply>& replies, std::uint16_t header_length = 256,
                    std::uint16_t record_length = 320, std::size_t alias_at = 160);
// Writes BBS_ID.UPI, BBS_ID.UPL and every text file into dir.
void WriteUpiReplySet(const TestDir& dir, std::string_view bbs_id,
                      const std::vector<BlueWaveReply>& replies);
// A level-3 reader's reply set: BBS_ID.UPL only (256-byte header stating 256 and 320,
// 320-byte records), texts named 00000.MSG, 00001.MSG, ... with CR LF line ends and a
// last line of one blank. The replies' file_name and text are set from lines.
std::vector<BlueWaveReply> Level3Replies(std::vector<BlueWaveReply> replies,
                                         const std::vector<std::vector<std::string>>& lines);
void WriteUplOnlyReplySet(const TestDir& dir, std::string_view bbs_id,
                          const std::vector<BlueWaveReply>& replies);

// The .INF of a board with these user names and areas, each given as its area_number
// text and echo tag, its records of the lengths declared.
std::string InfFile(std::string login_name, std::string alias_name,
                    const std::vector<std::pair<std::string, std::string>>& areas,
                    DeclaredLengths lengths = {});

}  // namespace corvane::testing
