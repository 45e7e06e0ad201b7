// Extracts the members of a packet archive into a private directory, by the member rules:
// flat names, regular files only, bounded sizes; a name twice (in any letter case) or a
// packet file that cannot be taken refuses the whole archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/archive_reader.h"

namespace corvane {

struct ExtractedMembers {
  std::vector<std::string> names;  // as extracted, in archive order
  std::uint64_t bytes = 0;
};

// Each member goes into a new file of directory, written through host. warn receives one
// line per member left out. Ends with FailConvert on a refusal or a damaged archive;
// check_signals is called between members and blocks and may end the run.
ExtractedMembers ExtractMembers(Host& host, ArchiveReader& reader, const std::string& archive_name,
                                std::uint64_t archive_size, const std::string& directory,
                                const std::function<void(const std::string&)>& warn,
                                const std::function<void()>& check_signals);

}  // namespace corvane
