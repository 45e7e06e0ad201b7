// Where directory locks live and what is refused there, on the real host and the memory
// host alike.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "host/memory_host.h"
#include "host/user_locks.h"
#include "testing/temp_dir.h"
#include "testing/test_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The first absolute setting wins, and the password home is used when HOME gives none. A trailing
// slash is not doubled: "/run/user/7/" gives "/run/user/7/corvane", and a HOME of "/" gives
// "/.cache/corvane/locks". With no home at all there is no lock directory.
TEST(UserLockDirectoryTest, RuntimeDirectoryThenCacheThenHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<std::string> password_home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{"XDG_RUNTIME_DIR", "/run/user/7/"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/p", "/run/user/7/corvane"},
      {{{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/p", "/c/corvane/locks"},
      {{{"HOME", "/h"}}, "/p", "/h/.cache/corvane/locks"},
      // Relative or empty settings are passed over, as the XDG rules say.
      {{{"XDG_RUNTIME_DIR", "run"}, {"XDG_CACHE_HOME", ""}, {"HOME", "h"}}, "/p", "/p/.cache/corvane/locks"},
      {{{"HOME", "/"}}, std::nullopt, "/.cache/corvane/locks"},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // An unset variable is nullopt, distinct from one set to an empty string, so both can be laid
    // out in the table.
    auto environment = [&](const char* name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    EXPECT_EQ(UserLockDirectory(environment, [&] { return c.password_home; }), c.expected)
        << (c.expected ? *c.expected : "none");
  }
}

// XDG_RUNTIME_DIR for the real host for one test, set back afterwards.
class RuntimeDirectory {
 public:
  explicit RuntimeDirectory(const std::string& value) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old;
    setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
  }
  // An unset variable is removed again rather than left empty, so later tests see the environment
  // as it was.
  ~RuntimeDirectory() {
    if (old_) setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> old_;
};

// Folds the outcome into one string the tables can state: "0" for a lock taken, otherwise the
// code, a space and the reason. A lock taken is released at once by closing its handle; the
// callers then look at the lock file that remains.
std::string LockResult(Host& host, const std::string& directory) {
  FileHandle handle = kNoFile;
  const Status code = host.TryLockDirectory(directory, &handle);
  if (code != kDosOk) return std::to_string(code) + " " + code.reason();
  host.CloseFile(handle);
  return "0";
}

// The lay step runs before the lock is tried, and expected has the form LockResult returns.
struct LockPlace {
  const char* what;
  std::function<void(const testing::TestDir&)> lay;  // in the runtime directory "run"
  std::string expected;
};

// What stands where the lock directory goes: only a directory of this user's, closed to
// everyone else, takes locks.
std::vector<LockPlace> LockPlaces() {
  const std::string refused = "5 is not a private directory of this user";
  return {
      {"none yet: made", [](const testing::TestDir&) {}, "0"},
      {"a private directory", [](const testing::TestDir& d) { d.MakeDirectory("run/corvane"); }, "0"},
      {"a link to a private directory",
       [](const testing::TestDir& d) {
         // The link's target is itself a private directory, so a refusal can only be due to the
         // link.
         d.MakeDirectory("run/elsewhere");
         d.PlantLink("run/corvane", "elsewhere");
       },
       refused},
      {"a file", [](const testing::TestDir& d) { d.Write("run/corvane", "x"); }, refused},
      {"a FIFO", [](const testing::TestDir& d) { d.PlantFifo("run/corvane"); }, refused},
  };
}

// Expects exactly one file in the lock directory, named from the device and inode of the locked
// directory. Anything else returns the count or the odd name, so a failed comparison shows what
// was there.
std::string LockFileOf(const testing::TestDir& d, std::uint64_t device, std::uint64_t inode) {
  const std::vector<std::string> names = d.List("run/corvane");
  if (names.size() != 1) return "lock files: " + std::to_string(names.size());
  return names[0] == LockFileName(device, inode) ? "keyed" : names[0];
}

TEST(UserLocksTest, OnlyAPrivateDirectoryHoldsTheLocksOnTheRealHost) {
  std::vector<LockPlace> places = LockPlaces();
  // Mode 0750: the group may read and enter but not write, and that alone is enough for a refusal.
  places.push_back({"open to the group",
                    [](const testing::TestDir& d) {
                      d.MakeDirectory("run/corvane");
                      fs::permissions(d.file("run/corvane"), fs::perms::owner_all | fs::perms::group_read |
                                                                  fs::perms::group_exec);
                    },
                    "5 is not a private directory of this user"});
  for (const LockPlace& place : places) {
    SCOPED_TRACE(place.what);
    testing::TempDir d;
    d.MakeDirectory("run");
    d.MakeDirectory("locked");
    // With this mask a directory asked for as 0777 comes out 0700. The group case still gets its
    // 0750, because fs::permissions sets modes without regard to the mask.
    const mode_t umask_before = umask(077);  // what the test makes is private unless it says
    place.lay(d);
    // Put back before the host runs, so the 0700 checked below for a directory the host made does
    // not come from the test's own mask.
    umask(umask_before);
    RuntimeDirectory runtime(d.file("run"));
    std::unique_ptr<Host> host = MakePosixHost("corvane");
    EXPECT_EQ(LockResult(*host, d.file("locked")), place.expected);
    // After a refusal there is no lock file to examine.
    if (place.expected != "0") continue;
    struct stat lock_directory;
    // lstat does not follow links, so the mode is that of the entry itself; the 0777 mask below
    // drops the file type bits.
    ASSERT_EQ(lstat(d.file("run/corvane").c_str(), &lock_directory), 0);
    EXPECT_EQ(lock_directory.st_mode & 0777, 0700u);
    std::optional<EntryInfo> locked = host->FindEntry(d.file("locked"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(LockFileOf(d, locked->device, locked->inode), "keyed");
  }
}

TEST(UserLocksTest, OnlyAPrivateDirectoryHoldsTheLocksOnTheMemoryHost) {
  for (const LockPlace& place : LockPlaces()) {
    SCOPED_TRACE(place.what);
    // The first directory a memory host makes for a test.
    const std::string run = "/tmp/corvane-test-1/run";
    MemoryHostOptions options;
    options.environment["XDG_RUNTIME_DIR"] = run;
    std::unique_ptr<MemoryHost> host = MakeMemoryHost(options);
    std::unique_ptr<testing::TestDir> d = testing::MakeMemoryDir(*host);
    // The environment goes in with the options, before the host and its directories exist, so the
    // path had to be written out in advance. If the test directory were named otherwise, the
    // places would be laid where the host does not look, so the test stops here.
    ASSERT_EQ(d->file("run"), run);
    d->MakeDirectory("run");
    d->MakeDirectory("locked");
    place.lay(*d);
    EXPECT_EQ(LockResult(*host, d->file("locked")), place.expected);
    if (place.expected != "0") continue;
    // The device and inode come from the memory host's own entry, so the lock file's name is
    // checked by the same rule as on the real host.
    std::optional<EntryInfo> locked = host->FindEntry(d->file("locked"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(LockFileOf(*d, locked->device, locked->inode), "keyed");
  }
}

}  // namespace
}  // namespace corvane
