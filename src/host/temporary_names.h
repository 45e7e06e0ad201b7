// The names of our temporaries: ".NAME" + mark + "PID-N" beside NAME, so the next run that
// holds the directory's lock can tell a killed run's leftovers (Host::DeleteTemporaries) from
// anybody else's files.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kTemporaryMark = ".corvane-tmp-";
// The temporary of that shape for final_path, by process and serial number.
std::string HiddenTemporaryPath(const std::string& final_path, long process, unsigned serial);
// Whether name (a last path component) has that shape.
bool IsHiddenTemporaryName(std::string_view name);

}  // namespace corvane
