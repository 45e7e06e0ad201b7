// Where the program was started from, as the user named it: a link to the program in a mail
// directory must give that directory, so symbolic links are not resolved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// argv0 made absolute against start_directory when it holds a '/'; otherwise the first
// executable regular file of that name along path_variable (the PATH value, if any).
// nullopt when neither finds it.
std::optional<std::string> FindProgramPath(std::string_view argv0,
                                           std::string_view start_directory,
                                           std::optional<std::string_view> path_variable);

}  // namespace corvane
