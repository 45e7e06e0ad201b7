// FidoNet control lines in message texts: a 0x01 at the start of a line, then a keyword
// ("MSGID: 2:250/10 5e6f7a8b", "INTL 2:250/10 1:2/3"). Their mapping to HEADERS.DAT keys
// and back, and the addresses, zones and dates they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr char kKludgeMark = '\x01';

struct Kludge {
  std::string_view keyword;  // "MSGID", "INTL"
  std::string_view value;    // after the keyword, its colon and the blanks
};
// Splits the bytes of a kludge line after its 0x01: the keyword ends at the first ':' or
// blank. A line of a keyword only has an empty value.
Kludge SplitKludge(std::string_view line);

// The HEADERS.DAT key that carries a kludge of its own ("X-FTN-MSGID" for MSGID, keywords
// compared in any letter case); empty for the kludges that go whole as "X-FTN-Kludge".
std::string_view HeadersKeyOfKludge(std::string_view keyword);
inline constexpr std::string_view kOtherKludgeKey = "X-FTN-Kludge";
// The kludge line (without 0x01) of a HEADERS.DAT field: "MSGID: v" for X-FTN-MSGID, v
// itself for X-FTN-Kludge; nullopt for a key that holds no kludge (SEEN-BY is a plain line).
std::optional<std::string> KludgeLineOfHeadersField(std::string_view key, std::string_view value);

// A FidoNet address zone:net/node.point.
struct NetAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const NetAddress&) const = default;
};
// "2:250/10", "2:250/10.3", with or without "@domain" after it; nullopt for anything else.
std::optional<NetAddress> ParseNetAddress(std::string_view text);
// "2:250/10", with ".3" only for a point.
std::string NetAddressText(const NetAddress& address);
// The same appended to out.
void AppendNetAddressText(std::string& out, const NetAddress& address);

// The destination and origin addresses of an INTL value "<dest> <orig>".
struct IntlAddresses {
  NetAddress destination, origin;
};
std::optional<IntlAddresses> ParseIntl(std::string_view value);

// The Message-ID of an MSGID or REPLY value "<origin> <serial>": "<serial@origin>"; a
// value of another form goes in whole, blanks as underscores.
std::string MessageIdOfMsgid(std::string_view value);
// The same appended to out.
void AppendMessageId(std::string& out, std::string_view value);

// The offset from UTC in minutes of a TZUTC value ("0100", "-0500", "+0530").
std::optional<int> ParseTzutc(std::string_view value);

// A moment as the writer's clock showed it, with its offset from UTC.
struct WrittenTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int utc_offset_minutes = 0;
  bool operator==(const WrittenTime&) const = default;
};
// "YYYYMMDDhhmmss+hhmm zone": the zone word is the boards' zone code in lower-case
// hexadecimal, 0 for UTC, 0x1000 plus the minutes east of UTC, 0x2000 plus those west.
std::string WhenWrittenText(const WrittenTime& time);
// The same appended to out.
void AppendWhenWrittenText(std::string& out, const WrittenTime& time);
// Reads the same; the zone word is not needed and may be absent.
std::optional<WrittenTime> ParseWhenWritten(std::string_view text);

}  // namespace corvane
