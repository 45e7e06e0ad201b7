#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "modes/rep_bw/rep_to_blue_wave_run.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {

std::string ReplyFileNameRange(std::uint16_t conference) {
  const std::string base = NumberToText(conference) + ".";
  return base + ReplyExtension(1) + " to " + base + ReplyExtension(kReplyNumberLimit);
}

void RefuseRepliesBeyondNames(RepToBlueWaveRun& conversion) {
  // Names earlier runs left are not free.
  std::map<std::uint16_t, std::int64_t> taken;
  std::int64_t most_taken = 0;
  std::vector<std::string> entries;
  conversion.rt.host.ListDirectory(conversion.locations.reply_dir, &entries);
  for (const std::string& entry : entries) {
    const std::size_t dot = entry.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 5) continue;
    const std::string base = entry.substr(0, dot);
    if (base.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::uint16_t conference = DigitsToWord(base);
    if (NumberToText(conference) == base && ReplyNumberOf(std::string_view(entry).substr(dot + 1)) > 0)
      most_taken = std::max(most_taken, ++taken[conference]);
  }

  StreamFile& packet = conversion.packet;
  const std::int64_t size = packet.Size();
  // Every reply takes a header and at least one text block: a packet too small to hold
  // more replies than any conference has names free needs no count (the common case).
  constexpr std::int64_t kSmallestReply = 2 * static_cast<std::int64_t>(kQwkBlockSize);
  if ((size - static_cast<std::int64_t>(kQwkBlockSize)) / kSmallestReply <= kReplyNumberLimit - most_taken)
    return;

  // The headers alone, skipping the texts; a damaged header ends the count, and the
  // conversion then reports it where it stands.
  std::map<std::uint16_t, std::int64_t> replies;
  QwkHeader header = QwkHeader::Blank();
  for (std::int64_t at = kQwkBlockSize; at + static_cast<std::int64_t>(kQwkBlockSize) <= size;) {
    packet.Seek(at);
    if (packet.Read(header.bytes.data(), kQwkBlockSize) < kQwkBlockSize) break;
    const std::int32_t blocks = header.Blocks();
    if (blocks < 2 || blocks - 1 > static_cast<std::int32_t>(kMaxReplyTextBlocks)) break;
    ++replies[ReplyConference(header)];
    at += static_cast<std::int64_t>(blocks) * static_cast<std::int64_t>(kQwkBlockSize);
  }
  packet.Seek(kQwkBlockSize);
  for (const auto& [conference, count] : replies) {
    const std::int64_t free = kReplyNumberLimit - taken[conference];
    if (count > free)
      EndWithLineAndPrompt(conversion.rt.console,
                           "Too many replies to conference " + NumberToText(conference) + ": " +
                               GroupedNumber(count) + " for the " + GroupedNumber(free) +
                               " free reply file names " + ReplyFileNameRange(conference) + "!");
  }
}

}  // namespace corvane
