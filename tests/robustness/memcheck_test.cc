// valgrind memcheck on the built program: one conversion of a generated packet in each run
// mode, and one failing run of each (the failure unwinds through the program end), with
// no memory error and no definite or indirect leak. Skipped when valgrind is not installed
// and in the sanitizer build, whose program valgrind cannot run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "packetgen/blue_wave_packet.h"
#include "packetgen/reply_sets.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Each case gets a fresh temporary root with bin, packet and reply directories, a link to the
// built program, and a configuration file beside the link that names the other two. A prepare
// function, composed from small lambdas, then generates the input and, for some failing cases,
// damages it before valgrind runs the program on it. The exit code and valgrind's own output
// decide the result. kBbsId names the generated sets and is the program's first argument, so the
// LEAKS file names written out below must change with it.
constexpr const char* kBbsId = "LEAKS";

// Walks PATH in order, skipping empty entries, and returns the first match that access reports as
// executable. An empty string means none was found, and the test then skips.
std::string Valgrind() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / "valgrind";
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

struct MemcheckCase {
  const char* name;
  const char* mode;
  std::function<void(const std::string& packet, const std::string& reply)> prepare;
  int exit_code;
};

TEST(Memcheck, EveryRunModeEndsWithoutErrorsOrLeaks) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer build";
#endif
  const std::string valgrind = Valgrind();
  if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";

  auto blue_wave = [](const std::string& packet, const std::string&) {
    packetgen::BlueWaveOptions options;
    options.messages = 60;
    options.conferences = 4;
    options.bbs_id = kBbsId;
    options.dir = packet;
    packetgen::WriteBlueWavePacket(options);
  };
  auto reply_set = [](auto write) {
    return [write](const std::string& packet, const std::string& reply) {
      packetgen::ReplyOptions options;
      options.replies = 20;
      options.conferences = 4;
      options.bbs_id = kBbsId;
      options.dir = reply;
      write(options);
      // The .INF belongs in the packet directory, where the program looks for it, but the writer
      // puts it with the replies. A plain rename is enough because both directories lie under one
      // temporary root.
      fs::rename(fs::path(reply) / "LEAKS.INF", fs::path(packet) / "LEAKS.INF");
    };
  };
  auto fifo_at = [](auto prepare, const char* name) {
    // Captured by value: prepare and name are parameters that are gone when the case finally runs.
    return [=](const std::string& packet, const std::string& reply) {
      prepare(packet, reply);
      mkfifo((fs::path(packet) / name).c_str(), 0600);
    };
  };
  // A failing run of a reply mode: its temporaries go as the run ends.
  auto cut = [](auto prepare, const char* name) {
    return [=](const std::string& packet, const std::string& reply) {
      prepare(packet, reply);
      const fs::path path = fs::path(reply) / name;
      // LEAKS.MSG loses its last 64 bytes, so it ends inside the last text; another file is cut to
      // zero bytes.
      fs::resize_file(path, std::string(name) == "LEAKS.MSG" ? fs::file_size(path) - 64 : 0);
    };
  };
  const MemcheckCase cases[] = {
      {"BW-QWK", "BW-QWK", blue_wave, 0},
      {"BW-QWK, MESSAGES.DAT a FIFO", "BW-QWK", fifo_at(blue_wave, "MESSAGES.DAT"), 1},
      {"REP-BW", "REP-BW", reply_set(packetgen::WriteQwkReplyPacket), 0},
      {"REP-BW, .MSG cut inside the last text", "REP-BW",
       cut(reply_set(packetgen::WriteQwkReplyPacket), "LEAKS.MSG"), 1},
      {"BW-REP (.UPI set)", "BW-REP", reply_set(packetgen::WriteUpiReplySet), 0},
      {"BW-REP (.UPL set)", "BW-REP", reply_set(packetgen::WriteUplReplySet), 0},
      {"BW-REP, a reply text cut to nothing", "BW-REP",
       cut(reply_set(packetgen::WriteUpiReplySet), "1.002"), 1},
  };
  for (const MemcheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    for (const char* dir : {"bin", "packet", "reply"}) fs::create_directory(root.path() / dir);
    const std::string program = root.file("bin/corvane");
    fs::create_symlink(testing::CorvaneBinary(), program);
    root.Write("bin/corvane.CFG", root.file("packet") + "\r\n" + root.file("reply") + "\r\n");
    c.prepare(root.file("packet"), root.file("reply"));

    testing::ProgramStart start;
    start.path = valgrind;
    // valgrind passes on the program's exit code unless it found errors, when it gives 99, which
    // no case expects.
    start.arguments = {valgrind, "--quiet", "--error-exitcode=99", "--leak-check=full",
                       "--errors-for-leak-kinds=definite,indirect", program, kBbsId, c.mode};
    start.directory = root.path().string();
    start.watchdog_seconds = 300;
    const testing::ProgramRun run = testing::RunProgram(start);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    // With --quiet, valgrind prints little but its reports, whose lines begin with ==pid==.
    EXPECT_EQ(run.standard_error.find("=="), std::string::npos) << run.standard_error;
  }
}

}  // namespace
}  // namespace corvane
