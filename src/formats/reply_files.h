// The Blue Wave reply files in ReplyDir: BBS_ID.UPI (UpiHeader, then one UpiRecord per
// reply), BBS_ID.UPL (UplHeader, then one UplRecord per reply, in the same order) and one
// text file per reply named conference.NNN (ReplyExtension).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/qwk_message.h"
#include "formats/little_endian.h"
#include "run/runtime.h"

namespace corvane {

inline constexpr std::size_t kUpiHeaderSize = 55;
inline constexpr std::size_t kUpiRecordSize = 184;
inline constexpr std::size_t kUplHeaderSize = 256;
// Doors and readers walk the .UPL in records of 320 bytes: 220 bytes of reply fields, then
// a 100-byte network destination that a QWK reply never fills.
inline constexpr std::size_t kUplRecordSize = 320;
inline constexpr std::size_t kUplMinimumRecordSize = 220;
// The longest reply text both conversions carry whole, in 128-byte blocks: what REP-BW
// reads back is what BW-REP may write, so a round trip never refuses or cuts a reply.
inline constexpr std::size_t kMaxReplyTextBlocks = 32767;

// Field offsets of the .UPI.
namespace upi {
inline constexpr std::size_t kProgramId = 0;
inline constexpr std::size_t kProgramTag = 9;
inline constexpr std::size_t kFiller = 14, kFillerWidth = 41;

inline constexpr std::size_t kFrom = 0, kTo = 36, kNameWidth = 36;
inline constexpr std::size_t kSubject = 72, kSubjectWidth = 72;
inline constexpr std::size_t kUnixTime = 144;
inline constexpr std::size_t kFileName = 148, kFileNameWidth = 13;
inline constexpr std::size_t kArea = 161, kAreaWidth = 21;
inline constexpr std::size_t kReplyFlags = 182;  // 16-bit word; byte 182 holds the flags
inline constexpr std::uint16_t kReplyFlagsWritten = 512;
inline constexpr std::uint8_t kPrivateFlag = 0x40;  // in byte 182
}  // namespace upi

// Field offsets of the .UPL.
namespace upl {
inline constexpr std::size_t kProgramId = 0;
inline constexpr std::size_t kProgramText = 32, kProgramTextWidth = 80;
inline constexpr std::size_t kHeaderLength = 112;
inline constexpr std::size_t kRecordLength = 114;
inline constexpr std::size_t kLoginName = 116;
inline constexpr std::size_t kAliasName = 160;

inline constexpr std::size_t kFrom = 0, kTo = 36, kNameWidth = 36;
inline constexpr std::size_t kSubject = 72, kSubjectWidth = 72;
inline constexpr std::size_t kAttribute = 152;
inline constexpr std::size_t kUnixTime = 156;
inline constexpr std::size_t kReplyTo = 160;
inline constexpr std::size_t kFileName = 164, kFileNameWidth = 13;
inline constexpr std::size_t kEchoTag = 177, kEchoTagWidth = 21;

inline constexpr std::uint16_t kInactive = 0x0001;
inline constexpr std::uint16_t kPrivate = 0x0002;
inline constexpr std::uint16_t kNetmail = 0x0010;
// A netmail reply's destination: zone, net, node and point, 16 bits each.
inline constexpr std::size_t kDestination = 144;
inline constexpr std::uint16_t kIsReply = 0x0020;
}  // namespace upl

inline constexpr std::string_view kUpiProgramId{"Corvane \0", 9};
inline constexpr std::string_view kUpiProgramTag{"CRVN\0", 5};
inline constexpr std::string_view kUplProgramId{"Corvane  \0", 10};
inline constexpr std::string_view kUplProgramText = "BlueWave <-> QWK message converter by Harwick";

using UpiHeader = std::array<std::uint8_t, kUpiHeaderSize>;
using UplHeader = std::array<std::uint8_t, kUplHeaderSize>;

// A record is a byte image of its file layout; the accessors read and write its fields.
template <std::size_t Size>
struct ReplyRecordBytes {
  std::array<std::uint8_t, Size> bytes{};

  std::span<const std::uint8_t> Field(std::size_t offset, std::size_t width) const {
    return std::span<const std::uint8_t>(bytes).subspan(offset, width);
  }
  // The text before the first NUL, or the whole field when there is none.
  std::string Text(std::size_t offset, std::size_t width) const;
  // Copies the text (cut to width) and zeros the rest of the field.
  void SetText(std::size_t offset, std::size_t width, std::string_view text);
  std::uint16_t Word(std::size_t offset) const { return GetWord(bytes.data() + offset); }
  void SetWord(std::size_t offset, std::uint16_t value) { PutWord(bytes.data() + offset, value); }
  std::int32_t Long(std::size_t offset) const {
    return static_cast<std::int32_t>(GetLong(bytes.data() + offset));
  }
  void SetLong(std::size_t offset, std::int32_t value) {
    PutLong(bytes.data() + offset, static_cast<std::uint32_t>(value));
  }
};

using UpiRecord = ReplyRecordBytes<kUpiRecordSize>;
// Only the fields a reply uses; the record is written as kUplRecordSize bytes.
using UplRecord = ReplyRecordBytes<kUplRecordSize>;
static_assert(sizeof(UpiRecord) == kUpiRecordSize);
static_assert(sizeof(UplRecord) == kUplRecordSize);

struct ReplyRecords {
  UpiRecord upi;
  UplRecord upl;
};

// 55 bytes: program id, the fixed tag and 41 filler bytes (0 to 254) freshly drawn from the
// host's random bytes.
UpiHeader BuildUpiHeader(Host& host);
// From the first 162 bytes of the .INF (login_name at 76, alias_name at 119).
UplHeader BuildUplHeader(std::span<const std::uint8_t> inf_names_prefix);

// Both records of one reply from its QWK header: texts without their blank padding, the
// date and time as DateTextToUnix gives them (host: for TZ), area into both area fields.
ReplyRecords BuildReplyRecords(Host& host, const QwkHeader& header, std::string_view file_name,
                               std::string_view area);

// The conference of a QWK reply: the binary field, or when old readers left it 0 or blank
// (0x2020), the ASCII number field when that holds a decimal number up to 65535.
std::uint16_t ReplyConference(const QwkHeader& header);
// The message number in the reference field (blank-padded decimal digits only, above 0).
std::optional<std::uint32_t> ReplyReference(const QwkHeader& header);
// A QWK reply is private when its status is '*' or '+'.
bool ReplyIsPrivate(const QwkHeader& header);

// The files of a reply set in ReplyDir, each BBS_ID with its extension.
struct ReplySetFiles {
  explicit ReplySetFiles(const Locations& where) : locations(where) {}
  std::string PacketPath() const { return locations.reply_dir + locations.bbs_id + ".MSG"; }
  std::string UpiPath() const { return locations.reply_dir + locations.bbs_id + ".UPI"; }
  std::string UplPath() const { return locations.reply_dir + locations.bbs_id + ".UPL"; }

  const Locations& locations;
};

// Number of UpiRecords in a .UPI of size bytes; a trailing partial record does not count.
std::int32_t ReplyRecordCount(std::int64_t upi_size);

// Reply text files of a conference are named by number: CONF.001 to CONF.999, then, the
// three places of an 8.3 extension having no room for more digits, CONF.A00 to CONF.Z99
// and CONF.AA0 to CONF.ZZ9. The name part stays the conference, which BW-REP reads back
// from it; no extension of the scheme is all letters, so none is a reply set's own (.UPI,
// .UPL, .MSG).
inline constexpr int kReplyNumberLimit = 999 + 26 * 100 + 26 * 26 * 10;
// The extension of reply number 1 to kReplyNumberLimit.
std::string ReplyExtension(int number);
// The number of an extension of the scheme, in any letter case; 0 for any other text.
int ReplyNumberOf(std::string_view extension);

// A reply text file name taken from a reply file: only a plain name inside ReplyDir is
// accepted (not empty, no directory part, not "." or "..", no trailing blank or control byte).
bool IsPlainReplyFileName(std::string_view name);

}  // namespace corvane
