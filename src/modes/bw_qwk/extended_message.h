// What the extended BW-QWK output makes of one message besides its reflow: the fields in
// the character set they go out in, the QWKE lines, the HEADERS.DAT section, the read state,
// and what could not be carried. Also what the classic output loses, for the loss report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modes/bw_qwk/message_text.h"
#include "formats/blue_wave_mail.h"

namespace corvane {

// Blue Wave message flags the conversion looks at, beyond private.
namespace fti_flags {
inline constexpr std::uint16_t kCrash = 0x0002, kRead = 0x0004, kFileAttach = 0x0010;
inline constexpr std::uint16_t kKill = 0x0080, kHold = 0x0200;
}  // namespace fti_flags

// One thing a message could not carry: field "subject", "to", "from", "text", "flags" or
// "address"; kind "cut", "not-in-cp437", "invalid-utf8", "flag-dropped", "address-dropped"
// or "line-end-in-text"; detail says what.
struct Loss {
  std::string field, kind, detail;
  bool operator==(const Loss&) const = default;
};

// The control lines whose keywords the conversion reads.
enum class KludgeKind : std::uint8_t { kOther, kMsgid, kReply, kChrs, kTzutc, kIntl, kFmpt, kTopt };

// A control line of a text, split and named once.
struct ControlLine {
  std::string_view line;            // after the 0x01
  std::string_view keyword, value;  // as SplitKludge gives them
  std::string_view key;             // its HEADERS.DAT key; empty for an X-FTN-Kludge
  KludgeKind kind = KludgeKind::kOther;
};

struct ExtendedMessage {
  TextDialect dialect = TextDialect::kCp437;
  // The text from after its leading blank, when it had to change (a UTF-8 text in code page
  // 437); converted false: the text goes as read.
  bool converted = false;
  std::string text;
  std::string qwke_lines;  // at the top of the text
  bool read = false;       // the status byte says read
  // What the scan of the text found.
  bool chrs_utf8 = false, valid_utf8 = true, text_utf8 = false;
  std::int64_t line_end_bytes = 0;
  // Kept from message to message for their buffers.
  TextFacts facts;
  std::vector<ControlLine> control_lines;
  std::array<std::string, 3> fields;  // subject, to, from as they go out, whole
  std::string scratch;
};

// Prepares message (its buffers are reused from message to message) and appends its
// HEADERS.DAT section to headers. record's name and subject fields are rewritten as the
// header takes them: in code page 437, or UTF-8 cut at a character's end. text is the
// message text after its leading blank. losses may be null.
void PrepareExtendedMessage(FtiRecord& record, std::string_view text, std::uint16_t conference,
                            std::uint32_t header_offset, bool utf8_output,
                            ExtendedMessage* message, std::string* headers,
                            std::vector<Loss>* losses);

// The steps of PrepareExtendedMessage, for a driver that reflows a text before it knows
// whether it is UTF-8, and learns its facts in that reflow: the fields on the guess that it
// is not, the reflow, then NoteExtendedText; only when that says UTF-8, the fields again from
// the record as it was read, ConvertExtendedText and a second reflow; last
// AppendExtendedSection.
// Finds the control lines, and whether the text is UTF-8 (a CHRS line, or valid UTF-8
// beyond ASCII).
bool ScanExtendedText(std::string_view text, ExtendedMessage* message);
// The same from message->facts, as a reflow that learnt them found them.
bool NoteExtendedText(ExtendedMessage* message);
void PrepareExtendedFields(FtiRecord& record, bool text_utf8, bool utf8_output,
                           ExtendedMessage* message, std::vector<Loss>* losses);
// A UTF-8 text into code page 437 (unless it stays UTF-8), and the text's losses.
void ConvertExtendedText(std::string_view text, ExtendedMessage* message,
                         std::vector<Loss>* losses);
// The read state, the dropped flags and the HEADERS.DAT section.
void AppendExtendedSection(const FtiRecord& record, std::uint16_t conference,
                           std::uint32_t header_offset, ExtendedMessage* message,
                           std::string* headers, std::vector<Loss>* losses);

// What the classic output loses of the message: fields cut to 25, the read state and the
// flags, the sender's address, a UTF-8 text, line ends in the text.
void ClassicLosses(const FtiRecord& record, std::string_view text, std::vector<Loss>* losses);

// "conference TAB number TAB field TAB kind TAB detail" LF per loss.
void AppendLossLines(std::string& out, std::uint16_t conference, std::uint16_t number,
                     const std::vector<Loss>& losses);

}  // namespace corvane
