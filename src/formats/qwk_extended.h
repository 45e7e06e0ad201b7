// The extensions of QWK that carry what the 128-byte header cannot: full-length fields as
// lines at the top of the text (QWKE), the reader control file TOREADER.EXT, and the
// per-message key file HEADERS.DAT. Both directions of each, on bytes in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Fields longer than the header's 25 characters go whole into QWKE lines.
inline constexpr std::size_t kQwkHeaderFieldWidth = 25;

struct QwkeFields {
  std::string_view subject, to, from;
  bool always_to = false;  // a To line however short (a netmail recipient with its address)
};

// Appends "Subject: ", "To: " and "From: " lines, in that order (a reader that does not
// know QWKE finds a subject only in front of the others), one for each field longer than
// 25 characters (and To when always_to), each ended by line_end, then one empty line.
// Nothing when no line is due.
void AppendQwkeLines(std::string& out, const QwkeFields& fields, char line_end);

// The QWKE lines found at the front of a text.
struct QwkeLines {
  std::optional<std::string> subject, to, from;
  std::size_t length = 0;  // bytes they take, with the empty lines after them; 0 when none
};

// Reads leading "Subject:", "To:" and "From:" lines (any order, any letter case; the value
// is the rest of the line less blanks around it) up to the first other line; when any was
// found, the empty lines after them belong to them. A line ends at any byte of line_ends; a
// CR before it is part of the end. A repeated key keeps its first value.
QwkeLines ParseQwkeLines(std::string_view text, std::string_view line_ends);

// TOREADER.EXT: CR LF lines "ALIAS <name>" and "AREA <conference> <flags>".
struct ToReaderArea {
  std::uint16_t conference = 0;
  std::string flags;
  bool operator==(const ToReaderArea&) const = default;
};
struct ToReaderExt {
  std::string alias;  // empty: no ALIAS line
  std::vector<ToReaderArea> areas;
};
std::string BuildToReaderExt(const ToReaderExt& file);
// Keywords in any letter case, lines ended by LF with or without CR; lines of other
// keywords and AREA lines without a number are passed over. The first ALIAS counts.
ToReaderExt ParseToReaderExt(std::string_view file);

// The Blue Wave area_flags bits that TOREADER.EXT flags stand for.
namespace area_flags {
inline constexpr std::uint16_t kScanning = 0x0001, kAliasName = 0x0002, kAnyName = 0x0004;
inline constexpr std::uint16_t kEcho = 0x0008, kNetmail = 0x0010, kPost = 0x0020;
inline constexpr std::uint16_t kNoPrivate = 0x0040, kNoPublic = 0x0080;
inline constexpr std::uint16_t kPersonal = 0x1000, kToAll = 0x2000;
}  // namespace area_flags

struct BlueWaveAreaKind {
  std::uint16_t area_flags = 0;
  std::uint8_t network_type = 0;  // 1: an internet or newsgroup area
  bool operator==(const BlueWaveAreaKind&) const = default;
};
// The flags of an AREA line for a Blue Wave area, and back. A reader knows the letters
// only, so the bits without a letter (scanning) are not carried.
std::string ToReaderFlagsOf(const BlueWaveAreaKind& kind);
BlueWaveAreaKind BlueWaveAreaKindOf(std::string_view flags);

// HEADERS.DAT: one section per message, "[<offset>]" where the offset is that of the
// message's header block in MESSAGES.DAT in lower-case hexadecimal, then "Key: value"
// (or "Key = value") lines, then an empty line.
struct HeaderField {
  std::string key, value;
  bool operator==(const HeaderField&) const = default;
};
struct HeadersSection {
  std::string name;  // between the brackets
  std::vector<HeaderField> fields;
  // The first value of key, keys compared without regard to letter case.
  std::optional<std::string_view> Value(std::string_view key) const;
  // Every value of key, in order.
  std::vector<std::string_view> Values(std::string_view key) const;
};

std::string HeadersSectionName(std::uint32_t offset);

// Lines of HEADERS.DAT appended to out: gathered in a buffer of their own and appended in
// pieces of up to its size (at the latest when it goes), so that a field costs a few copies
// rather than string appends.
class HeadersLines {
 public:
  explicit HeadersLines(std::string& out) : out_(out) {}
  HeadersLines(const HeadersLines&) = delete;
  HeadersLines& operator=(const HeadersLines&) = delete;
  ~HeadersLines() { Flush(); }

  // "[name]" CR LF; then the fields; then SectionEnd.
  void SectionStart(std::uint32_t offset);
  // "Key: value" CR LF ("Key = value" for the keys boards write in that form). A line end
  // or NUL in value becomes a blank, so a hostile field cannot start a key or a section of
  // its own.
  void Field(std::string_view key, std::string_view value);
  void SectionEnd();
  void Flush();

 private:
  // n bytes to write, in the buffer or (longer than it) at the end of out.
  char* Room(std::size_t n) {
    if (used_ + n > buffer_.size()) return RoomAfterFlush(n);
    char* p = buffer_.data() + used_;
    used_ += n;
    return p;
  }
  char* RoomAfterFlush(std::size_t n);

  std::string& out_;
  std::array<char, 2048> buffer_;
  std::size_t used_ = 0;
};

// The same, one line at a time.
void AppendHeadersSectionStart(std::string& out, std::uint32_t offset);
void AppendHeadersField(std::string& out, std::string_view key, std::string_view value);
void AppendHeadersSectionEnd(std::string& out);

// The boards' reading: a line "[name]" starts a section; in a section each other line is
// split at its first ':' or '=', key and value less blanks around them; lines without
// either and lines before the first section are passed over; repeated keys are kept in
// order. Lines end at LF, a CR before it dropped.
std::vector<HeadersSection> ParseHeadersDat(std::string_view file);
// The same into sections kept from a parse before, whose strings keep their room: the
// first ones, as many as it returns, are the file's; those after them are left over.
std::size_t ParseHeadersDat(std::string_view file, std::vector<HeadersSection>& sections);
// The offset a section name stands for: hexadecimal digits of either case; nullopt for any
// other name or one past 32 bits.
std::optional<std::uint32_t> HeadersSectionOffset(std::string_view name);
// The first section named by the offset as the writer names it; null when there is none.
// A linear search: a reader of many sections indexes them by HeadersSectionOffset.
const HeadersSection* FindHeadersSection(const std::vector<HeadersSection>& sections,
                                         std::uint32_t offset);

}  // namespace corvane
