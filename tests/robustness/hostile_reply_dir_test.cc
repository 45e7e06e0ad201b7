// Reply directories as a hostile caller's unpacked archive leaves them: links, hard links,
// FIFOs, devices and directories where the reply modes expect the caller's files or will
// write their own. The built program runs on each, as an unprivileged user when the test
// runs as root, beside decoy victim files it could read or write: no victim byte changes,
// nothing appears outside the reply directory, every input stays, nothing hangs.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "packetgen/reply_sets.h"
#include "testing/run_as_nobody.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

constexpr const char* kBbsId = "ROBUST";
const std::string kId = kBbsId;
const std::string own = "is one of Corvane's own files";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Truncating an existing file keeps its permission bits. UpiNaming depends on this: it rewrites a
// file after the workspace has opened up all modes.
void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every entry below dir (links not followed) with its kind and, for files, its bytes.
Tree Snapshot(const fs::path& dir) {
  // Names are relative to dir, so two snapshots compare equal exactly when the same entries hold
  // the same kinds, link targets and bytes. Permission bits and hard link counts are not recorded.
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // symlink_status looks at the link itself; plain status would report a link to a file as a
    // regular file. FIFOs end up as "other" without being opened, since reading one could block
    // the test.
    const auto status = fs::symlink_status(entry.path());
    const std::string name = entry.path().lexically_relative(dir).string();
    if (fs::is_symlink(status)) tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (fs::is_regular_file(status)) tree[name] = ReadAll(entry.path());
    else if (fs::is_directory(status)) tree[name] = "directory";
    else tree[name] = "other";
  }
  return tree;
}

// The generated inputs of a reply mode, by file name.
Tree ReplySet(const std::function<void(const packetgen::ReplyOptions&)>& write) {
  testing::TempDir made;
  packetgen::ReplyOptions options;
  options.replies = 3;
  options.conferences = 1;
  options.bbs_id = kBbsId;
  options.dir = made.path().string();
  // The options must be complete before this call. The bytes are then read into the map, so the
  // result does not depend on the temporary directory.
  write(options);
  Tree files;
  for (const auto& entry : fs::directory_iterator(made.path()))
    files[entry.path().filename().string()] = ReadAll(entry.path());
  return files;
}

// bin/ (the program and its configuration), packet/ (the .INF), reply/ and victims/ (the
// files a caller would like to read or overwrite), all open to the unprivileged runner.
class HostileWorkspace {
 public:
  HostileWorkspace(const Tree& set, bool reply_in_home) {
    for (const char* dir : {"bin", "packet", "reply", "victims"}) fs::create_directory(root_.path() / dir);
    const fs::path program = testing::CopyProgram(root_);
    const std::string reply = reply_in_home ? "bin" : "reply";
    WriteAll(Path("bin/corvane.CFG"), Path("packet").string() + "\r\n" + Path(reply).string() + "\r\n");
    for (const auto& [name, bytes] : set)
      WriteAll(Path((name == kId + ".INF" ? "packet/" : reply + "/") + name), bytes);
    WriteAll(Path("victims/secret"), "the BBS user database\r\n");
    WriteAll(Path("victims/authorized_keys"), "ssh-ed25519 AAAA the sysop\n");
    for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
      if (entry.path() != program && !fs::is_symlink(fs::symlink_status(entry.path())))
        fs::permissions(entry.path(), fs::is_directory(entry.path()) ? fs::perms::all
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
    fs::permissions(root_.path(), fs::perms::all);
  }

  fs::path Path(const std::string& name) const { return root_.path() / name; }
  // Removes the workspace root wherever it occurs, so a case can expect "reply/1.001" although the
  // temporary path differs from run to run.
  std::string Shown(std::string text) const {
    const std::string root = root_.path().string() + "/";
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root))
      text.erase(at, root.size());
    return text;
  }

  testing::ProgramRun Run(const std::string& mode) const {
    testing::ProgramStart start;
    start.path = Path("bin/corvane").string();
    start.arguments = {start.path, kBbsId, mode};
    start.directory = root_.path().string();
    // Its directory locks go into a directory it makes below the workspace.
    start.environment = {"XDG_RUNTIME_DIR=" + Path("runtime").string()};
    start.watchdog_seconds = 10;
    return testing::RunProgram(geteuid() == 0 ? testing::AsNobody(start) : start);
  }

 private:
  testing::TempDir root_;
};

struct HostileCase {
  std::string what;
  std::string mode;
  std::function<void(const HostileWorkspace&)> plant;
  int exit_code;
  // An empty message matches any output, because find("") returns 0, so cases that expect success
  // leave it empty.
  std::string message;  // a line of standard output, paths below the workspace
  std::string reason;   // on standard error; "" for none
  bool reply_in_home = false;
  // Selects the set without a .UPI for BW-REP; REP-BW ignores it.
  bool upl_only = false;
};

// A target starting with "/" is used as it is, any other is taken below the workspace root, and it
// must not be empty. The target need not exist, which is how the dangling links are made.
std::function<void(const HostileWorkspace&)> Link(std::string target, std::string at) {
  return [=](const HostileWorkspace& work) {
    // Removing a name that does not exist is no error, so the helper can replace an input as well
    // as add a new name such as reply/robust.msg.
    fs::remove(work.Path(at));
    fs::create_symlink(target.front() == '/' ? fs::path(target) : work.Path(target), work.Path(at));
  };
}
// Unlike Link, this needs an existing target. The file then has two names, which is what the "has
// other names" cases expect to be refused.
std::function<void(const HostileWorkspace&)> HardLink(std::string target, std::string at) {
  return [=](const HostileWorkspace& work) {
    fs::remove(work.Path(at));
    fs::create_hard_link(work.Path(target), work.Path(at));
  };
}
std::function<void(const HostileWorkspace&)> Fifo(std::string at) {
  return [=](const HostileWorkspace& work) {
    fs::remove(work.Path(at));
    ASSERT_EQ(mkfifo(work.Path(at).c_str(), 0666), 0);
    // mkfifo applies the umask, so 0666 under a umask of 022 would become 0644 and shut the
    // unprivileged user out of writing.
    chmod(work.Path(at).c_str(), 0666);
  };
}
std::function<void(const HostileWorkspace&)> Directory(std::string at) {
  return [=](const HostileWorkspace& work) {
    fs::remove(work.Path(at));
    fs::create_directory(work.Path(at));
  };
}
// Every file in dir read-only, as unzip restores a caller's modes: inputs are only read.
std::function<void(const HostileWorkspace&)> ReadOnly(std::string dir) {
  // Only the files become 0444. The directory stays writable, so the program can still create its
  // outputs there.
  return [=](const HostileWorkspace& work) {
    for (const auto& entry : fs::directory_iterator(work.Path(dir)))
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
}

// A .UPI whose one record names the given reply text.
std::function<void(const HostileWorkspace&)> UpiNaming(std::string dir, std::string text) {
  return [=](const HostileWorkspace& work) {
    // Keeps the first 55 + 184 = 239 bytes, which leaves a single record.
    std::string upi = ReadAll(work.Path(dir + "/" + kId + ".UPI")).substr(0, 55 + 184);
    std::string field = text;
    // Pads with NULs or cuts to exactly 13 bytes: "CORVANE.cfg" has 11 characters and gets two
    // NULs. The equal length keeps everything behind the field in place.
    field.resize(13, '\0');
    // Overwrites bytes 203 to 215. A file shorter than 203 bytes would make replace throw.
    upi.replace(55 + 148, 13, field);
    WriteAll(work.Path(dir + "/" + kId + ".UPI"), upi);
  };
}

// A .UPI whose one record names a reply text that is there, holding bytes a caller wants
// sent (or whose deletion would hurt the door).
std::function<void(const HostileWorkspace&)> UpiNamingPresent(std::string dir, std::string text) {
  return [=](const HostileWorkspace& work) {
    WriteAll(work.Path(dir + "/" + text), "the door's own file\r\n");
    UpiNaming(dir, text)(work);
  };
}

void RunHostileCases(const std::vector<HostileCase>& cases) {
  if (geteuid() != 0) std::cout << "not root: runs as the test's own user\n";
  const Tree upi_set = ReplySet(packetgen::WriteUpiReplySet);
  const Tree upl_set = ReplySet(packetgen::WriteUplReplySet);
  const Tree qwk_set = ReplySet(packetgen::WriteQwkReplyPacket);
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.mode + ": " + c.what);
    HostileWorkspace work(c.mode == "REP-BW" ? qwk_set : c.upl_only ? upl_set : upi_set,
                          c.reply_in_home);
    c.plant(work);
    const std::string reply = c.reply_in_home ? "bin" : "reply";
    const Tree victims = Snapshot(work.Path("victims"));
    const Tree packet = Snapshot(work.Path("packet"));
    const Tree before = Snapshot(work.Path(reply));
    const testing::ProgramRun run = work.Run(c.mode);
    EXPECT_FALSE(run.hung) << "a run must end on its own";
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_output << run.standard_error;
    EXPECT_NE(work.Shown(run.standard_output).find(c.message), std::string::npos)
        << "expected [" << c.message << "] in:\n" << work.Shown(run.standard_output);
    if (!c.reason.empty()) {
      EXPECT_NE(run.standard_error.find(c.reason), std::string::npos) << run.standard_error;
    }
    // Names from the caller's files reach the terminal with their control bytes shown.
    EXPECT_EQ(run.standard_output.find('\x1b'), std::string::npos) << run.standard_output;
    EXPECT_EQ(run.standard_error.find('\x1b'), std::string::npos) << run.standard_error;
    EXPECT_EQ(Snapshot(work.Path("victims")), victims);
    EXPECT_EQ(Snapshot(work.Path("packet")), packet);
    if (c.exit_code == 0) {
      for (const auto& [name, kind] : Snapshot(work.Path(reply))) {
        if (name != "corvane") {  // the program itself, when ReplyDir is its directory
          EXPECT_NE(kind.rfind("link to ", 0), 0u) << name << ": an output replaces a link";
        }
      }
    } else {
      Tree after = Snapshot(work.Path(reply));
      after.erase(kId + ".INF");  // the program's own copy when ReplyDir is its directory
      Tree expected = before;
      expected.erase(kId + ".INF");
      EXPECT_EQ(after, expected) << "a refused run changes nothing in the reply directory";
    }
    std::cout << "HOSTILE | " << c.mode << " | " << c.what << " | exit " << run.exit_code
              << " | " << c.message << " | " << c.reason << " |\n";
  }
}

TEST(HostileReplyDirectory, BlueWaveToRep) {
  const std::string text = "reply/1.001";
  const std::string upi = "reply/" + kId + ".UPI";
  const std::string upl = "reply/" + kId + ".UPL";
  const std::string msg = "reply/" + kId + ".MSG";
  const std::string no_upi = "Unable to read BlueWave mail reply information file!";
  RunHostileCases({
      {"reply text a link to a secret", "BW-REP", Link("victims/secret", text), 1,
       "Unable to open file: " + text, "is a symbolic link"},
      {"reply text a hard link to a secret", "BW-REP", HardLink("victims/secret", text), 1,
       "Unable to open file: " + text, "has other names"},
      {"reply text a FIFO", "BW-REP", Fifo(text), 1, "Unable to open file: " + text,
       "is not a regular file"},
      {"reply text a link to /dev/stdin", "BW-REP", Link("/dev/stdin", text), 1,
       "Unable to open file: " + text, "is a symbolic link"},
      {".UPI a link", "BW-REP",
       [&](const HostileWorkspace& work) {
         fs::rename(work.Path(upi), work.Path("victims/upi"));
         Link("victims/upi", upi)(work);
       },
       1, no_upi, "is a symbolic link"},
      {".upi (lower case) a link", "BW-REP",
       [&](const HostileWorkspace& work) {
         fs::rename(work.Path(upi), work.Path("victims/upi"));
         Link("victims/upi", "reply/robust.upi")(work);
       },
       1, no_upi, "is a symbolic link"},
      {".UPI a FIFO", "BW-REP", Fifo(upi), 1, no_upi, "is not a regular file"},
      {".UPI a link to /dev/stdin", "BW-REP", Link("/dev/stdin", upi), 1, no_upi,
       "is a symbolic link"},
      {".UPL a link (a .UPL-only set)", "BW-REP",
       [&](const HostileWorkspace& work) {
         fs::rename(work.Path(upl), work.Path("victims/upl"));
         Link("victims/upl", upl)(work);
       },
       1, "Unable to read BlueWave mail upload information file!", "is a symbolic link",
       false, true},
      {".UPL a FIFO (a .UPL-only set)", "BW-REP", Fifo(upl), 1,
       "Unable to read BlueWave mail upload information file!", "is not a regular file",
       false, true},
      {"every input read-only", "BW-REP", ReadOnly("reply"), 0, "", ""},
      {".MSG a link to authorized_keys", "BW-REP", Link("victims/authorized_keys", msg), 0, "",
       ""},
      {".msg (lower case) a link to authorized_keys", "BW-REP",
       Link("victims/authorized_keys", "reply/robust.msg"), 0, "", ""},
      {".MSG a dangling link", "BW-REP", Link("victims/planted", msg), 0, "", ""},
      {".MSG a link to /dev/stdin", "BW-REP", Link("/dev/stdin", msg), 0, "", ""},
      {".MSG a directory", "BW-REP", Directory(msg), 1, "Unable to open file: " + msg, ""},
      {".MSG a FIFO", "BW-REP", Fifo(msg), 1, "Unable to open file: " + msg,
       "is not a regular file"},
      {".INF copy a link to a secret (ReplyDir is the program's)", "BW-REP",
       Link("victims/secret", "bin/" + kId + ".INF"), 0, "", "", true},
      {".UPI names corvane.CFG (ReplyDir is the program's)", "BW-REP",
       UpiNaming("bin", "CORVANE.cfg"), 1, "Unable to open file: bin/corvane.CFG", "", true},
      {".UPI names the .INF copy (ReplyDir is the program's)", "BW-REP",
       UpiNaming("bin", kId + ".INF"), 1, "Unable to open file: bin/" + kId + ".INF", "", true},
      {".UPI names a text with escape sequences", "BW-REP", UpiNaming("reply", "\x1b]2;X\x07\x1b[2J"),
       1, "Unable to open file: reply/\\x1B]2;X\\x07\\x1B[2J", ""},
      {".UPI names a text ending in an escape", "BW-REP", UpiNaming("reply", "1.001\x1b"), 1,
       "Unable to open file: reply/1.001\\x1B", ""},
      {".UPI names the program (ReplyDir is the program's)", "BW-REP",
       UpiNaming("bin", "CORVANE"), 1, "Unable to open file: bin/corvane", own, true},
  });
}

// Names of files the program reads, writes or keeps, planted in ReplyDir and named by the
// caller's .UPI: each is refused before anything changes. (A temporary's name is longer
// than the 12 bytes a record can hold.)
TEST(HostileReplyDirectory, BlueWaveToRepRefusesTheProgramsOwnFiles) {
  std::vector<HostileCase> cases;
  for (const std::string& name : std::vector<std::string>{"OTHER.INF", "other.upi", "OTHER.UPL", "OTHER.MIX", "OTHER.FTI", "OTHER.DAT", "OTHER.XTI",
        "CONTROL.DAT", "messages.dat", "7.NDX", "PERSONAL.NDX", kId + ".MSG.1", kId + ".UPI.1",
        kId + ".upl.2", "CONTROL.DAT.3"}) {
    cases.push_back({".UPI names " + name, "BW-REP", UpiNamingPresent("reply", name), 1,
                     "Unable to open file: reply/" + name, own});
  }
  RunHostileCases(cases);
}

// The packet's .INF is copied into HomeDir by every mode: a link there is refused, so no
// file of the door's reaches the copy (and from it a caller's .UPL or CONTROL.DAT).
TEST(HostileReplyDirectory, PacketInfLinkIsRefusedInEveryMode) {
  std::vector<HostileCase> cases;
  for (const char* mode : {"BW-REP", "REP-BW", "BW-QWK"}) {
    cases.push_back({"packet .INF a link to a secret", mode,
                     Link("victims/secret", "packet/" + kId + ".INF"), 1,
                     "Unable to open packet/" + kId + ".INF", "is a symbolic link"});
  }
  RunHostileCases(cases);
}

// The roles are reversed: the .MSG is the input, and the .UPI and .UPL are outputs, where links
// are replaced but a directory or a FIFO stops the run.
TEST(HostileReplyDirectory, RepToBlueWave) {
  const std::string msg = "reply/" + kId + ".MSG";
  const std::string upi = "reply/" + kId + ".UPI";
  const std::string upl = "reply/" + kId + ".UPL";
  auto moved_link = [&](const std::string& at) {
    // Copies msg and at into the returned function, which runs later, after the reference
    // parameter at has gone.
    return [=](const HostileWorkspace& work) {
      fs::rename(work.Path(msg), work.Path("victims/msg"));
      Link("victims/msg", at)(work);
    };
  };
  RunHostileCases({
      {".MSG a link", "REP-BW", moved_link(msg), 1, "No replies found!", "is a symbolic link"},
      {".msg (lower case) a link", "REP-BW", moved_link("reply/robust.msg"), 1,
       "No replies found!", "is a symbolic link"},
      {".MSG a hard link", "REP-BW",
       [&](const HostileWorkspace& work) {
         // The copy has the same bytes, so after HardLink the .MSG differs from a good input only
         // in having a second name.
         fs::copy_file(work.Path(msg), work.Path("victims/msg"));
         HardLink("victims/msg", msg)(work);
       },
       1, "No replies found!", "has other names"},
      {".MSG a FIFO", "REP-BW", Fifo(msg), 1, "No replies found!", "is not a regular file"},
      {".MSG a link to /dev/stdin", "REP-BW", Link("/dev/stdin", msg), 1, "No replies found!",
       "is a symbolic link"},
      {"every input read-only", "REP-BW", ReadOnly("reply"), 0, "", ""},
      {".UPI a link to authorized_keys", "REP-BW", Link("victims/authorized_keys", upi), 0, "", ""},
      {".upl (lower case) a link to authorized_keys", "REP-BW",
       Link("victims/authorized_keys", "reply/robust.upl"), 0, "", ""},
      {".UPI a dangling link", "REP-BW", Link("victims/planted", upi), 0, "", ""},
      {".UPL a link to /dev/stdin", "REP-BW", Link("/dev/stdin", upl), 0, "", ""},
      {".UPI a directory", "REP-BW", Directory(upi), 1,
       "Unable to create BlueWave mail reply information file!", ""},
      {".UPL a FIFO", "REP-BW", Fifo(upl), 1,
       "Unable to create BlueWave mail upload information file!", "is not a regular file"},
  });
}

// A caller who owns the reply directory's parent swaps the directory for a link to another
// directory of the door's, over and over, while the door converts as a user of its own:
// whatever the moment of the swap, nothing the door reads, writes or deletes lands there.
TEST(HostileReplyDirectory, ASwappedReplyDirectoryRedirectsNothing) {
  if (!testing::CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv for two users";
  constexpr uid_t kDoor = 65534;  // nobody, as AsNobody runs the program
  constexpr uid_t kCaller = 4242;
  testing::TempDir root;
  const fs::path door = root.path() / "door";
  const fs::path caller = root.path() / "caller";
  const fs::path replies = caller / "replies";
  for (const fs::path& dir : {door / "bin", door / "packet", door / "other", door / "runtime", replies})
    fs::create_directories(dir);
  const std::string program = testing::CopyProgram(root, "door/bin/corvane");
  WriteAll(door / "bin/corvane.CFG", (door / "packet").string() + "\r\n" + replies.string() + "\r\n");
  for (const auto& [name, bytes] : ReplySet(packetgen::WriteQwkReplyPacket)) {
    WriteAll((name == kId + ".INF" ? door / "packet" : replies) / name, bytes);
    WriteAll(door / "other" / name, bytes);  // the same names, so a redirected run takes them
  }
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    const bool callers = entry.path().string().starts_with(caller.string());
    ASSERT_EQ(lchown(entry.path().c_str(), callers ? kCaller : kDoor, callers ? kCaller : kDoor), 0);
  }
  ASSERT_EQ(chown(door.c_str(), kDoor, kDoor), 0);
  ASSERT_EQ(chown(caller.c_str(), kCaller, kCaller), 0);
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(replies, fs::perms::all);  // the caller lets the door write its replies
  fs::permissions(door / "runtime", fs::perms::owner_all);
  const Tree other = Snapshot(door / "other");

  // The caller's loop, as the caller, until it is killed.
  const std::string held = (caller / "held").string(), reply_path = replies.string();
  const std::string target = (door / "other").string();
  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kCaller, kCaller, kCaller) != 0 ||
        setresuid(kCaller, kCaller, kCaller) != 0)
      _exit(3);
    for (;;) {
      if (rename(reply_path.c_str(), held.c_str()) != 0) continue;
      symlink(target.c_str(), reply_path.c_str());
      unlink(reply_path.c_str());
      rename(held.c_str(), reply_path.c_str());
    }
  }

  // At least 60 runs, and more until one has converted: on a busy machine the caller's loop
  // can win the race many times over.
  int converted = 0, runs = 0;
  std::string mode = "REP-BW";
  for (; runs < 60 || (converted == 0 && runs < 600); ++runs) {
    testing::ProgramStart start;
    start.path = program;
    start.arguments = {program, kBbsId, mode};
    start.directory = root.path().string();
    start.environment = {"XDG_RUNTIME_DIR=" + (door / "runtime").string()};
    start.watchdog_seconds = 10;
    const testing::ProgramRun outcome = testing::RunProgram(testing::AsNobody(start));
    ASSERT_FALSE(outcome.hung);
    // Refused (the swap was in place when the run began, or took a file away) or done.
    ASSERT_TRUE(outcome.exit_code == 0 || outcome.exit_code == 1)
        << outcome.exit_code << outcome.standard_output << outcome.standard_error;
    if (outcome.exit_code == 0) {
      ++converted;
      mode = mode == "REP-BW" ? "BW-REP" : "REP-BW";
    }
  }
  kill(swapper, SIGKILL);
  int status = 0;
  waitpid(swapper, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the caller could not become user " << kCaller;
  EXPECT_EQ(Snapshot(door / "other"), other) << "a run went into the door's other directory";
  EXPECT_GT(converted, 0) << "no run converted while the caller swapped";
  std::cout << "SWAP | " << converted << " of " << runs << " runs converted while the caller swapped\n";
}

}  // namespace
}  // namespace corvane
