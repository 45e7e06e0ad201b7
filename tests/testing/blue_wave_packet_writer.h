// Writes Blue Wave mail packets (BBS_ID.INF, .MIX, .FTI, .DAT) from a description, so
// test fixtures are made rather than hand-edited bytes. Every field has a sound default;
// the optional overrides damage a packet on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_dir.h"

namespace corvane::testing {

struct BlueWaveMessage {
  std::string from = "Jane Roe";
  std::string to = "All";
  std::string subject = "Test message";
  // The bytes of the 20-byte date field, NUL-padded (a longer text is cut).
  std::string date = "05 Mar 93  14:22:07";
  std::uint16_t number = 0;  // 0: numbered 1, 2, ... within its area
  std::uint16_t reply_to = 0;
  std::uint16_t flags = 0;  // bit 0: private
  std::array<std::uint16_t, 3> origin{};  // the sender's zone, net and node
  // The message body; the .DAT stores a blank before it, counted in the length.
  std::string text;

  // Damage: replace the offset or length written to the .FTI, or store the text without
  // its leading blank (the length then leaves the blank out too).
  std::optional<std::uint32_t> text_offset;
  std::optional<std::int32_t> text_length;
  bool leading_blank = true;
};

struct BlueWaveArea {
  std::string number = "1";       // area_number text, 6 bytes NUL-padded (a longer text is cut)
  // The .INF's area_number bytes when they differ from the .MIX's (junk after the NUL).
  std::optional<std::string> inf_number;
  std::string echo_tag;           // 21 bytes
  std::string title = "General";  // 50 bytes
  std::uint16_t area_flags = 0;
  std::uint8_t network_type = 0;
  std::vector<BlueWaveMessage> messages;

  bool in_inf = true;  // listed in the .INF
  bool in_mix = true;  // has a .MIX record
  // Damage: replace the count or the .FTI offset written to the .MIX.
  std::optional<std::uint16_t> message_count;
  std::optional<std::uint32_t> header_offset;
};

// The record lengths an .INF header declares (0: not declared, the original). Records
// are written max(declared, original) bytes long, the bytes after the known fields filled
// with junk a reader must pass over.
struct DeclaredLengths {
  std::uint16_t inf_header = 0;
  std::uint16_t inf_area = 0;
  std::uint16_t mix = 0;
  std::uint16_t fti = 0;
};

struct BlueWavePacket {
  std::string bbs_id = "TESTBBS";
  std::string bbs_name = "The Test Board";
  std::string sysop_name = "Jane Roe";
  std::string login_name = "JOHN SMITH";
  std::string alias_name;
  std::array<std::string, 3> reader_files = {"WELCOME", "NEWS", "BULLETIN"};
  std::uint8_t version = 3;
  std::vector<BlueWaveArea> areas;
  // Raw bytes laid over the .INF header at an offset, for fields not named here.
  std::vector<std::pair<std::size_t, std::string>> inf_patches;
  bool write_xti = false;
  DeclaredLengths lengths;

  std::vector<std::uint8_t> InfBytes() const;
  std::vector<std::uint8_t> MixBytes() const;
  std::vector<std::uint8_t> FtiBytes() const;
  std::vector<std::uint8_t> DatBytes() const;
  int MessageCount() const;
};

// Writes BBS_ID.INF, .MIX, .FTI and .DAT (and an empty .XTI when asked) into dir.
void WriteBlueWavePacket(const BlueWavePacket& packet, const std::filesystem::path& dir);
void WriteBlueWavePacket(const BlueWavePacket& packet, const TestDir& dir);

// A deterministic packet of `areas` areas and about `messages` messages in all: lines of
// 40-79 characters with CR LF, long paragraphs without line ends, kludge lines, long
// subjects, both date forms, private messages, messages to the user and sound-alikes, and
// one area without messages.
BlueWavePacket SampleBlueWavePacket(std::uint32_t seed, int areas, int messages);

}  // namespace corvane::testing
