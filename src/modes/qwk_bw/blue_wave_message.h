// One QWK message as a Blue Wave reader sees it: the .FTI fields and the .DAT text, made
// from the 128-byte header, the text blocks and the message's HEADERS.DAT section. Pure:
// the driver reads the files and writes the records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/character_sets.h"
#include "formats/qwk_extended.h"
#include "formats/qwk_message.h"

namespace corvane {

// What a HEADERS.DAT section says of a message, as far as a Blue Wave packet can carry it.
// The values lie in the section they were taken from.
struct MessageExtras {
  std::optional<std::string_view> sender = {}, to = {}, subject = {};
  std::optional<std::string_view> when_written = {};     // YYYYMMDDhhmmss±hhmm ...
  std::optional<std::string_view> sender_net_addr = {};  // z:n/f[.p]
  bool utf8 = false;
  // Kludge lines in their order, without the 0x01 (from X-FTN-MSGID ... and X-FTN-Kludge).
  std::vector<std::string> kludges = {};
  std::optional<std::string_view> seen_by = {};
};

MessageExtras ExtrasOfSection(const HeadersSection& section);

struct BlueWaveMessage {
  std::string from, to, subject;  // cut to 35, 35 and 71
  std::string date;               // DD Mon YY  HH:MM:SS
  std::uint16_t number = 0;       // 0 above 65535
  std::uint16_t reply_to = 0;
  std::uint16_t flags = 0;        // fti::kPrivateFlag, fti::kReadFlag
  std::uint16_t zone = 0, net = 0, node = 0;
  std::string text;               // the .DAT text, leading blank included
  Cp437Losses losses;             // of a UTF-8 text turned into code page 437
};

inline constexpr std::size_t kBlueWaveNameWidth = 35;
inline constexpr std::size_t kBlueWaveSubjectWidth = 71;

// The header's fields, the text blocks as stored (blank padding included) and the
// section's extras (nullptr: none).
BlueWaveMessage MakeBlueWaveMessage(const QwkMessageFields& header, std::string_view text_blocks,
                                    const MessageExtras* extras);
// The same into a message of the one before, whose strings keep their room.
void MakeBlueWaveMessage(const QwkMessageFields& header, std::string_view text_blocks,
                         const MessageExtras* extras, BlueWaveMessage* into);

// "DD Mon YY  HH:MM:SS" from the header's MM-DD-YY and HH:MM, the seconds from a
// WhenWritten value (":00" without one); a date that is no MM-DD-YY stays as written,
// "MM-DD-YY  HH:MM".
std::string BlueWaveDate(std::string_view qwk_date, std::string_view qwk_time,
                         std::optional<std::string_view> when_written);

}  // namespace corvane
