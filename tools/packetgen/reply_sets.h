// Reply sets in the three forms Corvane converts: a QWK reply packet BBS_ID.MSG, the
// Blue Wave reply files as Corvane's REP-BW writes them (.UPI, .UPL with 320-byte records,
// text files 12.001 ...), and the .UPL-only set of level-3 Blue Wave readers (256-byte
// header, 320-byte records, text files 00000.MSG ...). Each also writes the board's
// BBS_ID.INF, whose areas the replies are addressed to. Replies are written one at a time.
#pragma once

#include <cstdint>
#include <string>

#include "packetgen/text_maker.h"

namespace corvane::packetgen {

struct ReplyOptions {
  std::uint64_t seed = 1;
  int replies = 100;
  int conferences = 20;
  MessageSize message_size = MessageSize::kTypical;
  std::string bbs_id = "BENCH";
  std::string dir = ".";
};

struct ReplySummary {
  int replies = 0;
  int private_replies = 0;
  std::uint64_t text_bytes = 0;  // bytes of reply text, in whatever form the set holds it

  void Add(bool is_private, std::size_t bytes) {
    ++replies;
    private_replies += is_private;
    text_bytes += bytes;
  }
};

ReplySummary WriteQwkReplyPacket(const ReplyOptions& options);
ReplySummary WriteUpiReplySet(const ReplyOptions& options);
ReplySummary WriteUplReplySet(const ReplyOptions& options);

}  // namespace corvane::packetgen
