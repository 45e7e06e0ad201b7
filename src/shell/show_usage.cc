/*
 * Builds the usage text from the modes flagged in_usage_text, so the synopsis and the examples
 * name the same modes in the same order.
 */
#include "shell/show_usage.h"

#include "modes/mode_table.h"
#include "run/program_end.h"

namespace corvane {

std::vector<std::string> UsageLines() {
  std::vector<const Mode*> modes = ListedModes(Modes());
  std::erase_if(modes, [](const Mode* mode) { return !mode->in_usage_text; });
  std::string synopsis = "Usage:   CORVANE BBS_ID ";
  // The separator goes before each name but the first: A and B give "A|B".
  for (const Mode* mode : modes) (synopsis += mode == modes.front() ? "" : "|") += mode->name;
  std::vector<std::string> lines = {synopsis, "", "Examples:", ""};
  for (const Mode* mode : modes)
    lines.push_back(std::string(mode->example) + ": CORVANE BLUEWAVE " + std::string(mode->name));
  return lines;
}

void ShowUsage(Console& console) {
  for (const std::string& line : UsageLines()) console.WriteLine(line);
  ExitWithPrompt(console, kExitFailure);
}

}  // namespace corvane
