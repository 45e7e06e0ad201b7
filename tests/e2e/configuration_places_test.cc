// Where the built program looks for its configuration: beside itself first (a link per
// mail directory), then the file CORVANE_CFG names, then the user's XDG directory; the
// .INF copy goes beside the configuration that was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

class ConfigurationPlaces : public ::testing::Test {
 protected:
  ConfigurationPlaces() {
    for (const char* dir : {"bin", "packets", "replies", "named", "xdg/corvane",
                            "home/.config/corvane"})
      fs::create_directories(root.path() / dir);
    fs::copy_file(CorvaneBinary(), root.path() / "bin/corvane");
    root.Write("packets/BBS.INF", "packet information");
  }

  void Configuration(const std::string& where) {
    root.Write(where, root.file("packets") + "\n" + root.file("replies") + "\n");
  }

  // An unknown mode: the usage text comes only once a configuration was read and the
  // copy made, and nothing is converted.
  ProgramRun Corvane(std::vector<std::string> environment, const std::string& directory = "") {
    ProgramStart start;
    start.path = root.file("bin/corvane");
    start.arguments = {start.path, "bbs", "xyz"};
    start.environment = std::move(environment);
    start.directory = directory;
    ProgramRun run = RunProgram(start);
    EXPECT_FALSE(run.hung);
    return run;
  }

  // The directories that hold a .INF copy now.
  std::vector<std::string> Copies() const {
    std::vector<std::string> found;
    for (const char* dir : {"bin", "named", "xdg/corvane", "home/.config/corvane"})
      if (root.Exists(std::string(dir) + "/BBS.INF")) found.push_back(dir);
    return found;
  }

  TempDir root;
};

TEST_F(ConfigurationPlaces, EachPlaceIsFoundInTurnAndTakesTheCopy) {
  const std::vector<std::string> all = {"CORVANE_CFG=" + root.file("named/my.conf"),
                                        "XDG_CONFIG_HOME=" + root.file("xdg"),
                                        "HOME=" + root.file("home")};
  Configuration("bin/corvane.CFG");
  Configuration("named/my.conf");
  Configuration("xdg/corvane/CORVANE.cfg");  // any letter case of the name
  Configuration("home/.config/corvane/corvane.cfg");
  struct Step {
    const char* found;
    std::vector<std::string> environment;
    const char* remove_after;
  };
  const Step steps[] = {
      {"bin", all, "bin/corvane.CFG"},
      {"named", all, "named/my.conf"},
      {"xdg/corvane", all, nullptr},
      // Without XDG_CONFIG_HOME, ~/.config; a relative one counts as unset.
      {"home/.config/corvane", {"CORVANE_CFG", "XDG_CONFIG_HOME", "HOME=" + root.file("home")},
       nullptr},
      {"home/.config/corvane", {"CORVANE_CFG", "XDG_CONFIG_HOME=xdg", "HOME=" + root.file("home")},
       nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.found);
    for (const std::string& dir : Copies()) fs::remove(root.path() / dir / "BBS.INF");
    const ProgramRun run = Corvane(step.environment);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.standard_output.starts_with("Usage:")) << run.standard_output;
    EXPECT_EQ(Copies(), std::vector<std::string>{step.found});
    if (step.remove_after) fs::remove(root.path() / step.remove_after);
  }
}

// A bare file name is one in the working directory, which then keeps the copy.
TEST_F(ConfigurationPlaces, BareNameInCorvaneCfgIsInTheWorkingDirectory) {
  Configuration("named/my.conf");
  const ProgramRun run =
      Corvane({"CORVANE_CFG=my.conf", "XDG_CONFIG_HOME", "HOME"}, root.file("named"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.standard_output.starts_with("Usage:")) << run.standard_output;
  EXPECT_EQ(Copies(), std::vector<std::string>{"named"});
}

TEST_F(ConfigurationPlaces, NoneFoundNamesEveryPlaceLookedAt) {
  const ProgramRun run = Corvane({"CORVANE_CFG=" + root.file("named/absent.cfg"),
                                  "XDG_CONFIG_HOME=" + root.file("xdg"), "HOME"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output,
            "Unable to open Corvane configuration file: " + root.file("bin/corvane.CFG") +
                " or " + root.file("named/absent.cfg") + " or " +
                root.file("xdg/corvane/corvane.CFG") +
                "\n\n               <Hit Any Key to Exit>\n");
  EXPECT_TRUE(Copies().empty());
}

}  // namespace
}  // namespace corvane::testing
