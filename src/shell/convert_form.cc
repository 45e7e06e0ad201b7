/*
 * Compares the first word in any letter case and leaves the second to SelectMode.
 */
#include "shell/convert_form.h"

#include "shell/select_run_mode.h"
#include "run/text.h"

namespace corvane {

bool StartsConvertForm(std::span<const std::string> args) {
  if (args.size() < 2) return false;
  std::string first = args[1];
  UpperCase(first);
  if (first != "CONVERT") return false;
  // A piece of a mode's name is enough for the classic form.
  return args.size() < 3 || SelectMode(Modes(), args[2]) == nullptr;
}

}  // namespace corvane
