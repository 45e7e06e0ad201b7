// The tests that run the program as nobody must pass wherever the clone is, a home
// directory of mode 700 included: what nobody starts has to be reachable by it.
#include "testing/run_as_nobody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(RunAsNobody, OnlyACopyBelowOpenDirectoriesIsReachable) {
  struct Case {
    const char* what;
    std::function<fs::path(const testing::TempDir&)> place;
    std::string obstacle;  // the end of UnreachableByOthers' answer, "" for none
  };
  const Case cases[] = {
      {"a copy in the scratch directory",
       [](const testing::TempDir& root) { return fs::path(testing::CopyProgram(root)); }, ""},
      {"a link into the build tree",
       [](const testing::TempDir& root) {
         fs::create_symlink(testing::CorvaneBinary(), root.path() / "corvane");
         return root.path() / "corvane";
       },
       " is a link"},
      {"a copy below a directory of mode 700",
       [](const testing::TempDir& root) {
         const fs::path copy = testing::CopyProgram(root, "home/bin/corvane");
         fs::permissions(root.path() / "home", fs::perms::owner_all);
         return copy;
       },
       "/home may not be entered by others"},
      {"a copy only its owner may run",
       [](const testing::TempDir& root) {
         const fs::path copy = testing::CopyProgram(root);
         fs::permissions(copy, fs::perms::owner_all);
         return copy;
       },
       " is not executable by others"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir root;  // opened to others, as RunAsNobody opens it
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string obstacle = testing::UnreachableByOthers(c.place(root));
    if (c.obstacle.empty()) {
      EXPECT_EQ(obstacle, "");
    } else {
      EXPECT_TRUE(obstacle.ends_with(c.obstacle)) << obstacle;
    }
  }
}

// The copy runs as nobody, wherever the build tree is.
TEST(RunAsNobody, TheCopyStartsAsNobody) {
  if (!testing::CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  testing::TempDir root;
  const testing::ProgramRun run =
      testing::RunAsNobody(root, {"bin"}, {testing::CopyProgram(root), "--version"});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_NE(run.standard_output.find("corvane "), std::string::npos) << run.standard_output;
}

}  // namespace
}  // namespace corvane
