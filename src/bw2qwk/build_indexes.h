// The QWK index files: one NNN.NDX per conference and PERSONAL.NDX, made by walking
// MESSAGES.DAT from header to header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/runtime.h"

namespace corvane {

inline constexpr std::size_t kNdxRecordSize = 5;

// The index file name of a conference: 007.NDX, 123.NDX, 1234.NDX.
std::string IndexFileName(std::int32_t conference);

// Writes the index files beside MESSAGES.DAT. Index files this run writes hold this run's
// records only; 000.NDX, PERSONAL.NDX and the index of every conference MESSAGES.DAT holds
// or listed_conferences names that gets no record of this run are deleted, so no index of
// an earlier packet is left to point into this one. Its failures end the program with
// exit code 1 without the key prompt.
void BuildIndexes(Runtime& rt, std::string_view messages_path, std::string_view alias,
                  std::string_view login_name, const std::vector<std::uint16_t>& listed_conferences);

}  // namespace corvane
