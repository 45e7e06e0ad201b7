// Reply text file names conference.NNN in ReplyDir, the lowest free one from 001.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "support/runtime.h"

namespace corvane {

// Within one run the names it handed out stay taken, so for each conference it remembers
// the lowest number not yet known to be taken instead of probing 001 onwards again.
class ReplyNameChooser {
 public:
  ReplyNameChooser(Runtime& rt, std::string reply_dir) : rt_(rt), reply_dir_(std::move(reply_dir)) {}
  // nullopt when 001 to 999 are all taken.
  std::optional<std::string> NextReplyFileName(std::uint16_t conference);

 private:
  Runtime& rt_;
  std::string reply_dir_;
  std::unordered_map<std::uint16_t, int> next_free_;
};

}  // namespace corvane
