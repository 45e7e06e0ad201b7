#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/file_moves.h"
#include "host/host.h"
#include "host/key_input.h"
#include "host/program_path.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

using testing::TempDir;

class PosixHostTest : public ::testing::Test {
 protected:
  std::string ReadAll(std::string_view name) {
    FileHandle handle;
    EXPECT_EQ(host_->OpenFile(name, Access::kRead, &handle), kDosOk) << name;
    std::string content(1 << 16, '\0');
    std::size_t got = 0;
    EXPECT_EQ(host_->ReadFile(handle, content.data(), content.size(), &got), kDosOk);
    host_->CloseFile(handle);
    content.resize(got);
    return content;
  }
  void WriteAll(std::string_view name, std::string_view bytes) {
    FileHandle handle;
    ASSERT_EQ(host_->CreateFile(name, &handle), kDosOk) << name;
    std::size_t put = 0;
    ASSERT_EQ(host_->WriteFile(handle, bytes.data(), bytes.size(), &put), kDosOk);
    ASSERT_EQ(put, bytes.size());
    host_->CloseFile(handle);
  }

  // Changes from outside are seen by the directory's time; a kernel with coarse timestamps
  // may give changes within one tick the same time, so tests set it apart.
  void SetDirectoryTimeApart(int seconds) {
    timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.path().c_str(), times, 0), 0);
  }

  TempDir dir_;
  std::unique_ptr<Host> host_ = MakePosixHost("corvane");
};

TEST_F(PosixHostTest, ListingFollowsOurOwnAndOutsideChanges) {
  // Absent probes fill the cache; later changes must still be seen.
  EXPECT_FALSE(host_->FindEntry(dir_.file("probe.001")).has_value());
  dir_.Write("PROBE.001", "outside");
  SetDirectoryTimeApart(1);
  EXPECT_TRUE(host_->FindEntry(dir_.file("probe.001")).has_value());

  for (int i = 2; i < 40; ++i) {
    std::string number = (i < 10 ? "00" : "0") + std::to_string(i);
    EXPECT_FALSE(host_->FindEntry(dir_.file("probe." + number)).has_value());
    WriteAll(dir_.file("probe." + number), "ours");
    EXPECT_TRUE(host_->FindEntry(dir_.file("PROBE." + number))) << number;
  }
  EXPECT_EQ(host_->DeleteFile(dir_.file("PROBE.002")), kDosOk);
  EXPECT_FALSE(host_->FindEntry(dir_.file("probe.002")).has_value());
  EXPECT_FALSE(dir_.Exists("probe.002"));

  // Two spellings: deleting one leaves the other findable.
  dir_.Write("Twin.txt", "1");
  dir_.Write("TWIN.TXT", "2");
  SetDirectoryTimeApart(2);
  EXPECT_TRUE(host_->FindEntry(dir_.file("twin.txt")));
  EXPECT_EQ(host_->DeleteFile(dir_.file("twin.txt")), kDosOk);
  EXPECT_EQ(ReadAll(dir_.file("twin.txt")), "1");
}

// Our own deletion must not make the listing look current when someone else changed the
// directory since we last looked.
TEST_F(PosixHostTest, OutsideChangeBeforeOurDeletionIsStillSeen) {
  dir_.Write("victim.txt", "ours");
  EXPECT_FALSE(host_->FindEntry(dir_.file("probe.txt")).has_value());  // listing cached
  dir_.Write("OTHER.TXT", "outside");
  SetDirectoryTimeApart(1);
  EXPECT_EQ(host_->DeleteFile(dir_.file("victim.txt")), kDosOk);
  EXPECT_TRUE(host_->FindEntry(dir_.file("other.txt")).has_value());
}

TEST_F(PosixHostTest, OnlyRegularFilesOpen) {
  // A device behind a link is never written through, nor a FIFO read from.
  std::filesystem::create_symlink("/dev/full", dir_.path() / "full.dat");
  ASSERT_EQ(mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
  FileHandle handle;
  EXPECT_EQ(host_->OpenFile(dir_.file("FULL.DAT"), Access::kWrite, &handle), kRefusedNotRegular);
  EXPECT_EQ(host_->OpenFile(dir_.file("fifo"), Access::kRead, &handle), kRefusedNotRegular);
  EXPECT_EQ(handle, kNoFile);
}

// Runs body in a child process under a file size limit of bytes; the child's exit code is
// what body returns.
void ExpectZeroUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(body());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PosixHostTest, FileSizeLimitGivesAShortWriteInsteadOfEndingTheProcess) {
  std::string name = dir_.file("limited.dat");
  ExpectZeroUnderFileSizeLimit(1000, [&] {
    auto host = MakePosixHost("corvane");
    FileHandle handle;
    if (host->CreateFile(name, &handle) != kDosOk) return 2;
    std::string data(4096, 'x');
    std::size_t put = 0;
    if (host->WriteFile(handle, data.data(), data.size(), &put) != kDosOk) return 3;
    return put == 1000 ? 0 : 4;
  });
}

// Blocks written on the host's own thread, and at once through a wrapper, land in order and
// read back from their offsets; a block cut by the file size limit comes back short and
// names the file, as WriteFile does.
TEST_F(PosixHostTest, BlockTransfersKeepTheirOrderAndReportAShortWrite) {
  const std::string blocks[] = {std::string(4096, 'a'), std::string(4096, 'b'),
                                std::string(4096, 'c')};
  auto write_blocks = [&](Host& host, const std::string& name, std::size_t* last_put,
                          Status* last = nullptr) {
    FileHandle handle;
    if (host.CreateFile(name, &handle) != kDosOk) return false;
    bool whole = true;
    {
      auto writes = host.StartBlockWrites(handle);
      std::size_t put = 1;
      whole = writes->Wait(&put) == kDosOk && put == 0;  // nothing under way yet
      for (const std::string& block : blocks) {
        writes->Start(block.data(), block.size(), &block != &blocks[0]);
        const Status written = writes->Wait(last_put);
        if (last) *last = written;
        whole = written == kDosOk && whole;
      }
    }
    return host.CloseFile(handle) == kDosOk && whole;
  };
  HostWrapper wrapper(*host_);
  for (Host* host : {host_.get(), static_cast<Host*>(&wrapper)}) {
    const std::string name = dir_.file(host == host_.get() ? "threaded.dat" : "at-once.dat");
    std::size_t put = 0;
    ASSERT_TRUE(write_blocks(*host, name, &put)) << name;
    EXPECT_EQ(put, 4096u);
    const std::string whole = blocks[0] + blocks[1] + blocks[2];
    EXPECT_EQ(ReadAll(name), whole) << name;
    // Read back in blocks from their offsets, out of order, the last one short.
    FileHandle handle;
    ASSERT_EQ(host->OpenFile(name, Access::kRead, &handle), kDosOk);
    {
      auto reads = host->StartBlockReads(handle);
      for (std::int64_t offset : {5000, 0, 10000}) {
        std::string block(5000, '\0');
        reads->Start(block.data(), block.size(), offset);
        std::size_t got = 0;
        ASSERT_EQ(reads->Wait(&got), kDosOk);
        EXPECT_EQ(block.substr(0, got), whole.substr(static_cast<std::size_t>(offset), 5000))
            << name << " at " << offset;
      }
    }
    host->CloseFile(handle);
  }
  const std::string name = dir_.file("limited.dat");
  ExpectZeroUnderFileSizeLimit(10000, [&] {
    auto host = MakePosixHost("corvane");
    std::size_t put = 0;
    Status failure;
    write_blocks(*host, name, &put, &failure);
    return put != 10000 - 8192 ? 3 : failure.path() != name ? 4 : !failure.has_reason() ? 5 : 0;
  });
}

// Started with standard streams closed (by a daemon or "corvane >&-"), the program must not
// get a packet file as descriptor 1: the listing would be written into it.
TEST_F(PosixHostTest, ClosedStandardStreamsAreNeverGivenToFiles) {
  std::string name = dir_.file("MESSAGES.DAT");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    auto host = MakePosixHost("corvane");
    FileHandle handle;
    if (host->CreateFile(name, &handle) != kDosOk) _exit(2);
    if (handle <= STDERR_FILENO) _exit(3);
    host->WriteStandardOutput("listing line\r\n");
    if (host->ReadKey() != -1) _exit(4);
    std::size_t put = 0;
    if (host->WriteFile(handle, "data", 4, &put) != kDosOk || put != 4) _exit(5);
    host->CloseFile(handle);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir_.Read("MESSAGES.DAT"), "data");
}

// The batch is flushed from several threads: every file is flushed, and of the failures
// the first in the list is the one reported, whichever thread met it first.
TEST_F(PosixHostTest, SyncFilesFlushesABatchAndNamesTheFirstFailure) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    dir_.Write("f" + std::to_string(i), "x");
    names.push_back(dir_.file("F" + std::to_string(i)));  // found in any letter case
  }
  std::size_t failed = 99;
  EXPECT_EQ(host_->SyncFiles(names, &failed), kDosOk);
  EXPECT_EQ(host_->SyncFiles({}, &failed), kDosOk);
  EXPECT_EQ(failed, 99u);

  std::filesystem::remove(dir_.path() / "f31");
  std::filesystem::remove(dir_.path() / "f7");
  EXPECT_EQ(host_->SyncFiles(names, &failed), kDosFileNotFound);
  EXPECT_EQ(failed, 7u);
}

TEST(ProgramPathTest, KeepsLinksAndSearchesPath) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::create_directories(dir.path() / "mail");
  dir.Write("bin/corvane", "#!/bin/sh\n");
  std::filesystem::permissions(dir.path() / "bin/corvane", std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(dir.path() / "bin/corvane", dir.path() / "mail/corvane");

  std::string start = dir.path().string();
  EXPECT_EQ(FindProgramPath("./mail/corvane", start, std::nullopt), start + "/mail/corvane");
  EXPECT_EQ(FindProgramPath("mail/corvane", start + "/", std::nullopt), start + "/mail/corvane");
  EXPECT_EQ(FindProgramPath(start + "/mail/./corvane", "/elsewhere", std::nullopt),
            start + "/mail/corvane");
  EXPECT_EQ(FindProgramPath("corvane", "/", "/nonexistent::" + start + "/mail"),
            start + "/mail/corvane");
  // An empty PATH entry is the start directory.
  EXPECT_EQ(FindProgramPath("corvane", start + "/bin", ":/nonexistent"),
            start + "/bin/corvane");
  EXPECT_EQ(FindProgramPath("corvane", start, "/nonexistent"), std::nullopt);
  EXPECT_EQ(FindProgramPath("mail/absent", start, std::nullopt), std::nullopt);
  EXPECT_EQ(FindProgramPath("", start, std::nullopt), std::nullopt);
}

TEST(ProgramPathTest, HostFallsBackToTheRunningExecutable) {
  auto host = MakePosixHost("");
  std::string path = host->ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
}

// A pipe that stays open and never writes would block a read forever.
TEST(KeyInputTest, APipeIsNeverReadFrom) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(write(pipe_ends[1], "y", 1), 1);
  EXPECT_EQ(ReadOneKey(pipe_ends[0]), -1);
  char byte = 0;
  EXPECT_EQ(read(pipe_ends[0], &byte, 1), 1);  // the byte is still there
  EXPECT_EQ(byte, 'y');
  close(pipe_ends[1]);
  close(pipe_ends[0]);
}

TEST(PosixHostMemoryTest, BlocksAreZeroedAndTheLargestFigureIsInUnits) {
  auto host = MakePosixHost("corvane");
  auto* block = static_cast<unsigned char*>(host->AllocateBlock(65520));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 65520; i += 4093) EXPECT_EQ(block[i], 0);
  host->FreeBlock(block);
  std::size_t largest = host->LargestFreeBlock();
  EXPECT_GT(largest, 0u);
  EXPECT_EQ(largest % 16, 0u);
}

TEST(CopyFileAtomicallyTest, OnlyARegularSourceIsCopiedAndTheTargetStaysAsItWas) {
  TempDir dir;
  const std::unique_ptr<Host> host = MakePosixHost("corvane");
  dir.Write("kept.INF", "earlier");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // A writer that stays: a blocking read of the FIFO would then never end.
  const int writer = open(dir.file("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::filesystem::create_directory(dir.path() / "folder");
  std::filesystem::create_symlink("/dev/null", dir.path() / "device-link");
  const std::string sources[] = {dir.file("fifo"), "/dev/null", dir.file("device-link"),
                                 dir.file("folder")};
  for (const std::string& source : sources) {
    std::string error;
    EXPECT_FALSE(CopyFileAtomically(*host, source, dir.file("kept.INF"), &error)) << source;
    EXPECT_NE(error.find(source), std::string::npos) << error;
    EXPECT_EQ(dir.Read("kept.INF"), "earlier") << source;
  }
  close(writer);
  std::vector<std::string> left = dir.List();
  std::sort(left.begin(), left.end());
  // No temporary left beside the target.
  EXPECT_EQ(left, (std::vector<std::string>{"device-link", "fifo", "folder", "kept.INF"}));

  dir.Write("source.INF", "newer");
  std::string error;
  EXPECT_TRUE(CopyFileAtomically(*host, dir.file("source.INF"), dir.file("kept.INF"), &error)) << error;
  EXPECT_EQ(dir.Read("kept.INF"), "newer");
}

}  // namespace
}  // namespace corvane
