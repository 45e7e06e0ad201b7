// The lock a door run takes on its directories is one only the door's user can hold: a
// stranger's flock on the reply directory stops nothing, a second run of the same user
// still waits and gives up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/user_locks.h"
#include "testing/reply_packet_writer.h"
#include "testing/run_as_nobody.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Whether process holds a flock on the file with this inode, as /proc/locks lists them.
bool HoldsFlock(pid_t process, ino_t inode) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid, where;
    fields >> number >> kind >> advisory >> access >> pid >> where;
    if (kind == "FLOCK" && pid == std::to_string(process) &&
        where.substr(where.rfind(':') + 1) == std::to_string(inode))
      return true;
  }
  return false;
}

TEST(DirectoryLockTest, OnlyTheDoorsOwnUserCanHoldItsLock) {
  if (!testing::CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  testing::TempDir root;
  for (const char* dir : {"bin", "packet", "replies"}) fs::create_directory(root.path() / dir);
  const std::string program = testing::CopyProgram(root);
  root.Write("bin/corvane.CFG", root.file("packet") + "\r\n" + root.file("replies") + "\r\n");
  root.Write("bin/BBS.INF", testing::InfFile("JOHN SMITH", "Johnny", {{"1", "LOCAL"}}));
  root.Write("replies/BBS.MSG", testing::QwkReplyPacket("BBS", std::vector<testing::QwkReply>(3)));
  fs::permissions(root.path() / "replies/BBS.MSG", fs::perms::all);
  fs::permissions(root.path() / "bin/BBS.INF", fs::perms::owner_read | fs::perms::others_read);

  // A stranger (here the tester) holds the reply directory itself, as flock(1) would.
  const int stranger = open(root.file("replies").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(stranger, 0);
  ASSERT_EQ(flock(stranger, LOCK_EX | LOCK_NB), 0);

  // Where the door's lock for the reply directory is: RunAsNobody's runtime directory.
  struct stat replies;
  ASSERT_EQ(stat(root.file("replies").c_str(), &replies), 0);
  const fs::path lock_file = root.path() / testing::kNobodyRuntime / "corvane" /
                             LockFileName(replies.st_dev, replies.st_ino);

  // While the door's run holds its lock, stopped there, a second run of the same user
  // waits for it and gives up, changing nothing.
  bool second_ran = false;
  testing::ProgramRun second;
  testing::ProgramStart door;
  door.path = program;
  door.arguments = {program, "bbs", "REP-BW"};
  door.user = {65534, 65534};  // nobody, as RunAsNobody runs the second
  door.directory = root.path().string();
  door.environment = {"XDG_RUNTIME_DIR=" + (root.path() / testing::kNobodyRuntime).string()};
  door.on_system_call = [&](pid_t child) {
    struct stat lock;
    if (second_ran || stat(lock_file.c_str(), &lock) != 0 || !HoldsFlock(child, lock.st_ino)) return;
    second_ran = true;
    second = testing::RunAsNobody(root, {"bin", "replies"}, {program, "bbs", "REP-BW"});
  };
  testing::RunAsNobody(root, {"bin", "replies"}, {"/bin/true"});  // opens the places to nobody
  const testing::ProgramRun first = testing::RunProgram(door);
  close(stranger);

  EXPECT_EQ(first.exit_code, 0) << first.standard_output << first.standard_error;
  EXPECT_FALSE(root.Exists("replies/BBS.MSG"));
  EXPECT_TRUE(root.Exists("replies/BBS.UPI"));
  ASSERT_TRUE(second_ran);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.standard_output.find("Another run is converting in " + root.file("replies") +
                                        "/ - try again later!"),
            std::string::npos)
      << second.standard_output;
  struct stat lock_directory;
  ASSERT_EQ(stat(lock_file.parent_path().c_str(), &lock_directory), 0);
  EXPECT_EQ(lock_directory.st_uid, 65534u);
  EXPECT_EQ(lock_directory.st_mode & 0777, 0700u);
}

// A lock directory that others could write to is refused, saying where, and nothing runs.
TEST(DirectoryLockTest, ALockDirectoryOpenToOthersEndsTheRun) {
  testing::TempDir root;
  for (const char* dir : {"bin", "packet", "replies", "runtime/corvane"}) fs::create_directories(root.path() / dir);
  fs::permissions(root.path() / "runtime/corvane", fs::perms::owner_all | fs::perms::others_read |
                                                       fs::perms::others_exec);
  const std::string program = root.file("bin/corvane");
  fs::create_symlink(testing::CorvaneBinary(), program);
  root.Write("bin/corvane.CFG", root.file("packet") + "\r\n" + root.file("replies") + "\r\n");
  root.Write("bin/BBS.INF", testing::InfFile("JOHN SMITH", "Johnny", {{"1", "LOCAL"}}));
  const std::string packet = testing::QwkReplyPacket("BBS", std::vector<testing::QwkReply>(1));
  root.Write("replies/BBS.MSG", packet);
  testing::ProgramStart start;
  start.path = program;
  start.arguments = {program, "bbs", "REP-BW"};
  start.directory = root.path().string();
  start.environment = {"XDG_RUNTIME_DIR=" + root.file("runtime")};
  const testing::ProgramRun run = testing::RunProgram(start);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_output.find("Unable to lock directory: " + root.file("replies") + "/ (ACCESS DENIED)"),
            std::string::npos)
      << run.standard_output;
  EXPECT_EQ(run.standard_error,
            "corvane: " + root.file("runtime/corvane") + ": is not a private directory of this user\n");
  EXPECT_EQ(root.Read("replies/BBS.MSG"), packet);
  EXPECT_TRUE(fs::is_empty(root.path() / "runtime/corvane"));
}

}  // namespace
}  // namespace corvane
