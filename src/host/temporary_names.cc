/*
 * Builds and recognises the names of temporaries; both functions must keep to one shape, or
 * leftovers go unrecognised.
 */
#include "host/temporary_names.h"

#include <algorithm>

namespace corvane {

std::string HiddenTemporaryPath(const std::string& final_path, long process, unsigned serial) {
  // For "/a/b.txt", process 12 and serial 3 the result is "/a/.b.txt.corvane-tmp-12-3".
  const std::size_t slash = final_path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return final_path.substr(0, start) + "." + final_path.substr(start) +
         std::string(kTemporaryMark) + std::to_string(process) + "-" + std::to_string(serial);
}

bool IsHiddenTemporaryName(std::string_view name) {
  const std::size_t mark = name.find(kTemporaryMark);
  // A mark before position 2 would leave no name between the leading dot and the mark.
  if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2) return false;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  const std::size_t dash = rest.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // After the mark, "12-3" passes, while "12-" and "12-3-4" fail.
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

}  // namespace corvane
