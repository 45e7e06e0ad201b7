// The QWK index files: one NNN.NDX per conference and PERSONAL.NDX, made by walking
// MESSAGES.DAT from header to header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/output_set.h"
#include "support/runtime.h"

namespace corvane {

inline constexpr std::size_t kNdxRecordSize = 5;

// Writes the progress line and returns the index file name of a conference: 007.NDX,
// 123.NDX, 1234.NDX.
std::string IndexFileName(Runtime& rt, std::int32_t conference);

// Writes the index files beside MESSAGES.DAT. Index files this run writes hold this run's
// records only. With an output set, MESSAGES.DAT is read from its temporary there and the
// index files are written as temporaries of the set. Its failures end the program with
// exit code 1 without the key prompt.
void BuildIndexes(Runtime& rt, std::string_view messages_path, std::string_view alias,
                  std::string_view login_name, OutputSet* outputs = nullptr);

}  // namespace corvane
