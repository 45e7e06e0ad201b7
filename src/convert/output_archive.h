// Writes the new packet archive: a zip of the given files that appears whole under its
// final name; an earlier file of that name is kept as NAME.1 (or .2, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace corvane {

struct WrittenArchive {
  std::uint64_t size = 0;
  std::string earlier_kept_as;  // where an earlier file of the name went, if there was one
};

// Writes the files names of directory into final_path, in output_dir, whose lock it holds
// meanwhile (waiting a few seconds for another run there; temporaries of killed runs go).
// Ends with FailConvert when the archive cannot be written; nothing is left behind then
// but the earlier file, under its own name or under the one it was kept as.
// check_signals runs between blocks and may end the run (the temporary file goes then).
WrittenArchive WriteOutputArchive(Host& host, const std::string& directory, const std::vector<std::string>& names,
                                  const std::string& output_dir, const std::string& final_path,
                                  const std::function<void()>& check_signals);

// NAME.1, NAME.2, ...: the first name not taken gets the file at path.
std::string KeepEarlierFile(Host& host, const std::string& path);

}  // namespace corvane
