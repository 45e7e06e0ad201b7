// CONTROL.DAT of the QWK packet, from the packet information file: board, user, date and
// the conference list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/inf_file.h"
#include "formats/qwk_extended.h"
#include "files/output_set.h"
#include "run/runtime.h"

namespace corvane {

// The user's names as CONTROL.DAT and the index builder take them from the .INF header.
struct UserNames {
  std::string login_text;  // cut to 25, capitalised, not trimmed
  std::string alias_text;  // cut to 25, right-trimmed, capitalised; may be empty
};
UserNames UserNamesOf(const std::uint8_t* inf_header);

// What the conversion takes from the .INF header before the first message.
struct InfHeaderFacts {
  UserNames names;
  RecordLengths lengths;
};
// The names and record lengths from the header of the .INF at inf_path; a missing or short
// .INF, or one whose records do not fit the lengths it declares, ends with a line and exit
// code 1, as WriteControlFile does.
InfHeaderFacts ReadInfHeaderFacts(Runtime& rt, std::string_view inf_path);
// The line of a packet file whose size is no whole number of its declared records.
std::string CutRecordLine(Runtime& rt, std::string_view path, std::size_t record_length);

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
