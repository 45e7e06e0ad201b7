/*
 * Finds a mode by searching for the upper-cased, length-limited argument anywhere in one string of
 * slash-led names, then maps the position back to its mode.
 */
#include "shell/select_run_mode.h"

#include "run/text.h"

namespace corvane {

std::string ModeArgument(std::string_view argument) {
  std::string mode(argument.substr(0, kModeArgumentCapacity));
  UpperCase(mode);
  return mode;
}

std::string SelectionTable(std::span<const Mode> modes) {
  std::string table;
  for (const Mode& mode : modes) (table += '/') += mode.name;
  return table;
}

const Mode* SelectMode(std::span<const Mode> modes, std::string_view argument) {
  const std::string mode = ModeArgument(argument);
  // An empty text would be found at 0 and select the first mode.
  if (mode.empty()) return nullptr;
  const std::size_t found = SelectionTable(modes).find(mode);
  if (found == std::string::npos) return nullptr;
  // The stretch of a mode is its slash and its name.
  std::size_t stretch_end = 0;
  // For "/AB/CD", "CD" is found at 4: not below 3, but below 6, so the second mode.
  for (const Mode& candidate : modes) {
    stretch_end += 1 + candidate.name.size();
    if (found < stretch_end) return &candidate;
  }
  return nullptr;
}

}  // namespace corvane
