/*
 * Copies the arguments, makes the host and passes both to the archive or the classic form, whose
 * result becomes the exit code.
 */
#include <string>
#include <vector>

#include "convert/run_convert_form.h"
#include "host/host.h"
#include "shell/convert_form.h"
#include "shell/run_corvane.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const auto host = corvane::MakePosixHost(argc > 0 ? argv[0] : "");
  if (corvane::StartsConvertForm(args)) return corvane::RunConvertForm(*host, args);
  return corvane::RunCorvane(*host, args, corvane::Modes());
}
