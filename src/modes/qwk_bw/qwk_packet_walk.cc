/*
 * Steps through MESSAGES.DAT from header to header, each header's block count giving the place of
 * the next, and starts at the second block. Listed conferences' messages go to visit; votes,
 * damaged headers and messages of unlisted conferences go to report. After a header with an
 * unusable block count the walk tries block after block until LooksLikeQwkHeader accepts one.
 */
#include "modes/qwk_bw/qwk_packet_walk.h"

#include "run/text.h"

namespace corvane {

bool LooksLikeQwkHeader(const QwkHeader& header, std::int64_t offset, std::int64_t file_size) {
  const std::uint8_t status = header.bytes[qwk::kStatus];
  if (status < 0x20 || status > 0x7E) return false;
  for (std::size_t k = 0; k < qwk::kDateWidth; ++k) {
    const std::uint8_t c = header.bytes[qwk::kDate + k];
    const bool separator = k == 2 || k == 5;
    if (separator ? (c != '-' && c != '/') : (c < '0' || c > '9')) return false;
  }
  const std::int64_t blocks = QwkHeaderBlocks(header);
  return blocks >= 1 && offset + blocks * static_cast<std::int64_t>(kQwkBlockSize) <= file_size;
}

WalkCounts WalkQwkMessages(StreamFile& file, std::int64_t file_size,
                           const std::set<std::uint16_t>& conferences,
                           const std::function<bool(const WalkedMessage&)>& visit,
                           const std::function<void(const WalkReport&)>& report) {
  constexpr auto kBlock = static_cast<std::int64_t>(kQwkBlockSize);
  WalkCounts counts;
  WalkedMessage message;
  bool finding_header = false;  // after damage, until a block reads as a header
  auto block_number = [](std::int64_t offset) { return GroupedNumber(offset / kBlock + 1); };
  for (std::int64_t offset = kBlock; offset + kBlock <= file_size;) {
    // Sought anew each time, so visit may move the file's position, as ConvertMessages does to
    // read the text.
    file.Seek(offset);
    if (file.Read(message.header.bytes.data(), kQwkBlockSize) < kQwkBlockSize) break;
    message.offset = offset;
    const std::int64_t blocks = QwkHeaderBlocks(message.header);
    message.blocks = blocks;
    message.conference = message.header.Word(qwk::kConference);
    if (finding_header && !LooksLikeQwkHeader(message.header, offset, file_size)) {
      offset += kBlock;
      continue;
    }
    const bool past_end = blocks >= 1 && offset + blocks * kBlock > file_size;
    // The count includes the header, so 1 is a message without text. With 128-byte blocks, 11
    // blocks at offset 1280 end at 2688, which is past the end of a 2560-byte file.
    if (blocks < 1 || past_end || blocks - 1 > kMaxMessageTextBlocks) {
      ++counts.damaged;
      report({"damaged", "Message header at block " + block_number(offset) + " is damaged (block count " +
             (blocks < 0 ? std::string("unreadable") : NumberToText(blocks)) +
             (past_end ? ", past the end of MESSAGES.DAT" : "") +
             (blocks - 1 > kMaxMessageTextBlocks && !past_end ? ", too long a text" : "") +
             "); passed over", message.header});
      finding_header = true;
      // The count can't lead to the next header, so only this block is left behind; following
      // blocks that don't read as headers are skipped uncounted.
      offset += kBlock;
      continue;
    }
    finding_header = false;
    const std::int64_t next = offset + blocks * kBlock;
    // Tested before the conference, so a vote in an unlisted one still counts as a vote.
    if (message.header.bytes[qwk::kStatus] == kQwkVoteStatus) {
      ++counts.votes;
      report({"vote", "Vote or poll at block " + block_number(offset) +
             " passed over: a Blue Wave packet has no form for it", message.header});
    } else if (!conferences.count(message.conference)) {
      ++counts.damaged;
      report({"damaged", "Message at block " + block_number(offset) + " is in conference " +
             NumberToText(message.conference) + ", which CONTROL.DAT does not list; passed over", message.header});
    } else {
      ++counts.messages;
      // Already counted when visit refuses it: ConvertMessages sees the early stop by messages
      // exceeding its own count.
      if (!visit(message)) break;
    }
    offset = next;
  }
  return counts;
}

}  // namespace corvane
