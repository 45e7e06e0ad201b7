// CONTROL.DAT of the QWK packet, from the packet information file: board, user, date and
// the conference list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/qwk_extended.h"

#include "support/output_set.h"
#include "support/runtime.h"

namespace corvane {

// The user's names as CONTROL.DAT and the index builder take them from the .INF header.
struct UserNames {
  std::string login_text;  // cut to 25, capitalised, not trimmed
  std::string alias_text;  // cut to 25, right-trimmed, capitalised; may be empty
};
UserNames UserNamesOf(const std::uint8_t* inf_header);
// The names from the header of the .INF at inf_path; a missing or short .INF ends with a
// line and exit code 1, as WriteControlFile does.
UserNames ReadUserNames(Runtime& rt, std::string_view inf_path);

// What the index step takes from the .INF: the listed conferences.
struct ControlFileFacts {
  std::vector<std::uint16_t> conferences;
  // The .INF's alias and each area's kind, in the same order, for TOREADER.EXT.
  std::string alias;
  std::vector<BlueWaveAreaKind> area_kinds;
};

// Writes CONTROL.DAT beside inf_path, as a temporary of outputs when one is given. A
// missing or short .INF and a CONTROL.DAT that cannot be created or written end with a
// line and exit code 1.
ControlFileFacts WriteControlFile(Runtime& rt, std::string_view inf_path,
                                  std::int32_t message_total, OutputSet* outputs = nullptr);

}  // namespace corvane
