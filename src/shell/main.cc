#include <string>
#include <vector>

#include "host/host.h"
#include "shell/run_corvane.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const auto host = corvane::MakePosixHost(argc > 0 ? argv[0] : "");
  return corvane::RunCorvane(*host, args, corvane::DefaultConversions());
}
