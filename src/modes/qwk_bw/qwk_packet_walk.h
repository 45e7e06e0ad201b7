// Walks the messages of MESSAGES.DAT header by header, passing over what a Blue Wave
// packet cannot hold: votes and polls, and messages whose header is damaged (a block count
// of 0 or past the end of the file, a conference CONTROL.DAT does not list). After a
// damaged header the walk looks block by block for the next one that reads as a header.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "formats/qwk_message.h"
#include "files/stream_file.h"

namespace corvane {

// The longest text a message may have, in blocks; a longer one is passed over as damaged
// (a packet is a stranger's file, and the text is held whole while it is converted).
inline constexpr std::int64_t kMaxMessageTextBlocks = 32767;

struct WalkedMessage {
  std::int64_t offset = 0;  // of the header in MESSAGES.DAT
  QwkHeader header;
  std::int64_t blocks = 0;  // header included
  std::uint16_t conference = 0;
};

struct WalkCounts {
  std::int64_t messages = 0;
  std::int64_t votes = 0;
  std::int64_t damaged = 0;
};

// True when a block is a plausible message header: a printable status byte, a date of the
// form NN-NN-NN, a block count that fits in the file. Used only to find the way back after
// damage, where text blocks must not be taken for headers.
bool LooksLikeQwkHeader(const QwkHeader& header, std::int64_t offset, std::int64_t file_size);

// What a walk passed over, for the user and the loss report: kind "vote" or "damaged", the
// line the listing shows, and the header as it stands.
struct WalkReport {
  const char* kind;
  std::string line;
  const QwkHeader& header;
};

// Reads each header from offset 128 on; for each message of a listed conference calls
// visit (which may read its text from file, from offset + 128, and returns false to end
// the walk there), for each damaged one report with a line for the user.
WalkCounts WalkQwkMessages(StreamFile& file, std::int64_t file_size,
                           const std::set<std::uint16_t>& conferences,
                           const std::function<bool(const WalkedMessage&)>& visit,
                           const std::function<void(const WalkReport&)>& report);

}  // namespace corvane
