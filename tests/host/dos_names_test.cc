#include "host/dos_names.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

std::string ProbeName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "12.%03d", n);
  return name;
}

// Reply file naming probes one absent name after another and creates the first free one;
// the directory must be listed once, not once per probe.
TEST(NameResolverTest, ProbingAbsentNamesListsTheDirectoryOnce) {
  testing::TempDir dir;
  for (int n = 1; n <= 300; n += 2) dir.Write(ProbeName(n), "x");
  NameResolver names;
  int found = 0;
  for (int n = 1; n <= 600; ++n) {
    ResolvedName resolved = names.Resolve(dir.dir() + ProbeName(n));
    ASSERT_EQ(resolved.error, kDosOk);
    found += resolved.exists;
  }
  EXPECT_EQ(found, 150);
  // Upper-case spellings of absent names go through the listing.
  for (int n = 2; n <= 600; n += 2) {
    std::string name = dir.dir() + "NOTE" + ProbeName(n);
    ASSERT_FALSE(names.Resolve(name).exists);
  }
  EXPECT_EQ(names.scans(), 1);

  // Our own creations keep the listing current without a rescan.
  for (int n = 0; n < 50; ++n) {
    ResolvedName resolved = names.Resolve(dir.dir() + "Made" + ProbeName(n));
    ASSERT_FALSE(resolved.exists);
    dir.Write("Made" + ProbeName(n), "y");
    names.NoteCreated(resolved);
    EXPECT_TRUE(names.Resolve(dir.dir() + "MADE" + ProbeName(n)).exists);
  }
  EXPECT_EQ(names.scans(), 1);

  // A change by someone else is noticed by the directory's time. (Kernels with coarse
  // timestamps may give two changes within one tick the same time, so set it apart.)
  dir.Write("Other.TXT", "z");
  timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
  EXPECT_TRUE(names.Resolve(dir.dir() + "other.txt").exists);
  EXPECT_EQ(names.scans(), 2);
}

}  // namespace
}  // namespace corvane
