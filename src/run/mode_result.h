// What a run of a mode did, handed back to whichever form of the program ran it.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace corvane {

struct ModeResult {
  std::int64_t items = 0;               // messages (BW-QWK) or replies
  std::set<std::int32_t> conferences;   // that got any
  // One line ("BW-QWK: 120 messages ..."); the classic form shows it once the screen is
  // back.
  std::string summary;
};

}  // namespace corvane
