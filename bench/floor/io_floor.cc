// The file work a conversion cannot leave out, done as fast as this program knows how, with
// nothing converted: the benchmark's floor. It reads the inputs once, writes files of the
// sizes the conversion wrote (a temporary beside each, in 1 MB blocks, its device write
// started), then flushes each, flushes the directories, renames the temporaries into place, deletes the consumed inputs
// and flushes the directories again; each step's files on a pool of threads.
//
//   corvane_io_floor [--direct] [--read FILE]... [--write FILE=BYTES]... [--delete FILE]...
//   corvane_io_floor [--direct] --plan PLAN    (lines "read FILE", "write FILE BYTES",
//                                               "delete FILE": thousands of reply files)
//
// --direct writes the largest file with O_DIRECT (the other variant starts the device
// writes of every 8 MB of the page cache at once, as the conversion does). Prints the
// seconds from the first read to the last flush.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kAlign = 4096;
constexpr off_t kEarlyWriteBytes = 8 << 20;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "corvane_io_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

struct Output {
  std::string path;
  std::string temporary;
  off_t bytes = 0;
};

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void FlushDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || fsync(fd) != 0) Fail("flush " + dir);
  close(fd);
}

// Runs work(0) ... work(count - 1) on up to 32 threads: independent files' calls wait on the
// device apart, and the floor must not be slower for doing them one at a time.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  std::size_t helpers = std::min<std::size_t>(31, count > 0 ? count - 1 : 0);
  for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(run);
  run();
  for (auto& thread : threads) thread.join();
}

void ReadWhole(const std::string& path) {
  static thread_local std::vector<char> buffer(kBlock);
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail("open " + path);
  for (;;) {
    ssize_t got = read(fd, buffer.data(), kBlock);
    if (got < 0) Fail("read " + path);
    if (got == 0) break;
  }
  close(fd);
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("write " + path);
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Returns the open descriptor, written but not flushed.
int WriteOutput(const Output& out, bool direct, const char* block) {
  int flags = O_WRONLY | O_CREAT | O_EXCL | (direct ? O_DIRECT : 0);
  int fd = open(out.temporary.c_str(), flags, 0644);
  if (fd < 0) Fail("create " + out.temporary);
  off_t written = 0;
  off_t started = 0;
  while (written < out.bytes) {
    std::size_t n = static_cast<std::size_t>(std::min<off_t>(kBlock, out.bytes - written));
    // O_DIRECT takes whole aligned blocks: the last one is padded and cut off after.
    std::size_t put = direct ? (n + kAlign - 1) / kAlign * kAlign : n;
    WriteAll(fd, block, put, out.temporary);
    written += static_cast<off_t>(n);
    if (!direct && written - started >= kEarlyWriteBytes) {
      sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
      started = written;
    }
  }
  if (direct && ftruncate(fd, out.bytes) != 0) Fail("truncate " + out.temporary);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  bool direct = false;
  std::vector<std::string> reads;
  std::vector<std::string> deletions;
  std::vector<Output> outputs;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--direct") {
      direct = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "corvane_io_floor: %s needs a value\n", flag.c_str());
      return 2;
    }
    std::string value = argv[++i];
    if (flag == "--plan") {
      std::ifstream plan(value);
      if (!plan) Fail("open " + value);
      std::string verb, path;
      while (plan >> verb >> path) {
        if (verb == "read") {
          reads.push_back(path);
        } else if (verb == "delete") {
          deletions.push_back(path);
        } else if (verb == "write") {
          Output out;
          out.path = path;
          out.temporary = DirectoryOf(path) + "/.floor-" + std::to_string(outputs.size());
          plan >> out.bytes;
          outputs.push_back(out);
        } else {
          std::fprintf(stderr, "corvane_io_floor: %s: unknown line %s\n", value.c_str(),
                       verb.c_str());
          return 2;
        }
      }
    } else if (flag == "--read") {
      reads.push_back(value);
    } else if (flag == "--delete") {
      deletions.push_back(value);
    } else if (flag == "--write") {
      auto eq = value.rfind('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "corvane_io_floor: --write takes FILE=BYTES\n");
        return 2;
      }
      Output out;
      out.path = value.substr(0, eq);
      out.temporary = DirectoryOf(out.path) + "/.floor-" + std::to_string(outputs.size());
      out.bytes = std::strtoll(value.c_str() + eq + 1, nullptr, 10);
      outputs.push_back(out);
    } else {
      std::fprintf(stderr, "corvane_io_floor: unknown option %s\n", flag.c_str());
      return 2;
    }
  }
  std::size_t largest = 0;
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    if (outputs[i].bytes > outputs[largest].bytes) largest = i;
  }
  std::set<std::string> directories;
  for (const auto& out : outputs) directories.insert(DirectoryOf(out.path));
  for (const auto& path : deletions) directories.insert(DirectoryOf(path));

  void* raw = nullptr;
  if (posix_memalign(&raw, kAlign, kBlock) != 0) Fail("memory");
  char* block = static_cast<char*>(raw);
  std::memset(block, ' ', kBlock);

  auto start = std::chrono::steady_clock::now();
  ParallelFor(reads.size(), [&](std::size_t i) { ReadWhole(reads[i]); });
  // Every file written and its device write started before the first flush: a flush right
  // behind each write keeps one file's write in flight per thread, where thousands of small
  // files want them all going at once and the flushes sharing the journal's commits.
  std::vector<int> descriptors(outputs.size(), -1);
  ParallelFor(outputs.size(), [&](std::size_t i) {
    const bool by_direct = direct && i == largest;
    descriptors[i] = WriteOutput(outputs[i], by_direct, block);
    if (!by_direct) sync_file_range(descriptors[i], 0, 0, SYNC_FILE_RANGE_WRITE);
  });
  ParallelFor(outputs.size(), [&](std::size_t i) {
    if (fdatasync(descriptors[i]) != 0) Fail("flush " + outputs[i].temporary);
    close(descriptors[i]);
  });
  for (const auto& dir : directories) FlushDirectory(dir);
  ParallelFor(outputs.size(), [&](std::size_t i) {
    if (rename(outputs[i].temporary.c_str(), outputs[i].path.c_str()) != 0) {
      Fail("rename " + outputs[i].path);
    }
  });
  ParallelFor(deletions.size(), [&](std::size_t i) {
    if (unlink(deletions[i].c_str()) != 0) Fail("delete " + deletions[i]);
  });
  for (const auto& dir : directories) FlushDirectory(dir);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", seconds.count());
  std::free(raw);
  return 0;
}
