// A run's scratch directory, and the ones killed runs left: only our own, by their exact
// name, never through a link, and never one a live run holds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/scratch_directory.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A scratch directory as a run makes it, with a file inside; in_use: its in-use file
// exists (and the test holds its lock when locked).
void MakeScratch(const fs::path& path, bool in_use, int* locked = nullptr) {
  fs::create_directory(path);
  fs::permissions(path, fs::perms::owner_all);
  std::ofstream(path / "MAIL.DAT") << "left behind";
  fs::create_directory(path / "packet");
  std::ofstream(path / "packet/MAIL.INF") << "inf";
  if (!in_use) return;
  const int fd = open((path / kScratchLockName).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  if (locked != nullptr) {
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    *locked = fd;
  } else {
    close(fd);
  }
}

TEST(ScratchDirectoryTest, OnlyWhatKilledRunsOfThisUserLeftIsRemoved) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& tmp, int* held)> lay;
    const char* entry;  // what lay made in tmp
    bool removed;
  };
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const std::vector<Case> cases = {
      {"a killed run's", [](const fs::path& t, int*) { MakeScratch(t / "corvane-Ab3xY9", true); }, "corvane-Ab3xY9", true},
      {"a live run's", [](const fs::path& t, int* held) { MakeScratch(t / "corvane-Ab3xY9", true, held); },
       "corvane-Ab3xY9", false},
      {"without an in-use file, old",
       [&](const fs::path& t, int*) {
         MakeScratch(t / "corvane-OLD000", false);
         fs::last_write_time(t / "corvane-OLD000", old);
       },
       "corvane-OLD000", true},
      {"without an in-use file, just made", [](const fs::path& t, int*) { MakeScratch(t / "corvane-NEW000", false); },
       "corvane-NEW000", false},
      {"a name one letter short", [](const fs::path& t, int*) { MakeScratch(t / "corvane-Ab3xY", true); },
       "corvane-Ab3xY", false},
      {"a name one letter long", [](const fs::path& t, int*) { MakeScratch(t / "corvane-Ab3xY9z", true); },
       "corvane-Ab3xY9z", false},
      {"a name with a dot", [](const fs::path& t, int*) { MakeScratch(t / "corvane-Ab.xY9", true); }, "corvane-Ab.xY9",
       false},
      {"open to others",
       [](const fs::path& t, int*) {
         MakeScratch(t / "corvane-Open00", true);
         fs::permissions(t / "corvane-Open00", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
       },
       "corvane-Open00", false},
      {"a link to a killed run's",
       [](const fs::path& t, int*) {
         MakeScratch(t / "elsewhere", true);
         fs::create_directory_symlink(t / "elsewhere", t / "corvane-Link00");
       },
       "corvane-Link00", false},
      {"a file of the name", [](const fs::path& t, int*) { std::ofstream(t / "corvane-File00") << "x"; },
       "corvane-File00", false},
      {"an in-use link",
       [](const fs::path& t, int*) {
         MakeScratch(t / "corvane-LinkIn", false);
         std::ofstream(t / "target") << "x";
         fs::create_symlink(t / "target", t / "corvane-LinkIn" / kScratchLockName);
       },
       "corvane-LinkIn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir tmp;
    int held = -1;
    c.lay(tmp.path(), &held);
    std::string error;
    std::unique_ptr<ScratchDirectory> scratch = ScratchDirectory::Create(tmp.path().string(), &error);
    ASSERT_TRUE(scratch) << error;
    EXPECT_EQ(!fs::exists(fs::symlink_status(tmp.path() / c.entry)), c.removed);
    // Links lead nowhere the clean-up goes.
    if (fs::exists(tmp.path() / "elsewhere")) {
      EXPECT_TRUE(fs::exists(tmp.path() / "elsewhere/packet/MAIL.INF"));
    }
    // This run's own directory is never taken for a killed run's.
    EXPECT_EQ(RemoveAbandonedScratch(tmp.path().string()), 0);
    EXPECT_TRUE(fs::exists(scratch->path()));
    const std::string own = scratch->path();
    scratch.reset();
    EXPECT_FALSE(fs::exists(own));
    if (held >= 0) close(held);
  }
}

}  // namespace
}  // namespace corvane
