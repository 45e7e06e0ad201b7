#include "shell/path_length.h"

#include <string>

#include "run/program_end.h"
#include "run/text.h"

namespace corvane {

void RefuseLongPath(Runtime& rt, std::string_view path) {
  // Show the start only: the whole path would fill the window for pages.
  constexpr std::size_t kShown = 40;
  std::string shown(path.substr(0, kShown));
  if (path.size() > kShown) shown += "...";
  EndWithLineAndPrompt(rt.console, "Path too long (more than " + NumberToText(kHostPathLimit) +
                                       " characters): " + shown);
}

void CheckPathLength(Runtime& rt, std::string_view path, std::size_t room) {
  if (path.size() + room > kHostPathLimit) RefuseLongPath(rt, path);
}

}  // namespace corvane
