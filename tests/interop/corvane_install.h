// The built corvane set up as a user would: a copy of the program in a directory of its own
// with corvane.CFG beside it naming the packet and the reply directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "interop/run_program.h"
#include "testing/temp_dir.h"

namespace corvane::interop {

class CorvaneInstall {
 public:
  CorvaneInstall();

  const std::filesystem::path& home() const { return dir_.path(); }
  std::filesystem::path packet_dir() const { return home() / "packet"; }
  std::filesystem::path reply_dir() const { return home() / "reply"; }

  // Runs corvane BBS_ID mode in the tests' time zone, standard input /dev/null.
  ProgramResult Run(const std::string& bbs_id, const std::string& mode,
                    const std::vector<std::string>& options = {}) const;

  // Runs corvane convert with the arguments, its working directory, kept .INF copies and
  // temporary directory all under home().
  ProgramResult Convert(const std::vector<std::string>& arguments) const;
  std::filesystem::path scratch_parent() const { return home() / "tmp"; }

  // Names of the files in dir, sorted.
  static std::vector<std::string> FilesIn(const std::filesystem::path& dir);

 private:
  testing::TempDir dir_;
};

}  // namespace corvane::interop
