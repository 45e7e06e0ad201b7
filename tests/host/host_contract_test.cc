// One table of file behaviours, run on the real host in a directory on disk and on the
// memory host: the two give the same codes, contents and failure reasons, so tests that
// run on the memory host show what the program does on a disk.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/memory_host.h"
#include "testing/temp_dir.h"
#include "testing/test_dir.h"

namespace corvane {
namespace {

using testing::TestDir;

// A Status passed here converts to its number and loses its reason, so results made with Code
// compare codes alone.
std::string Code(int code) { return std::to_string(code); }
// The code of a failed call and the reason the host gives with it.
std::string CodeAndReason(const Status& status) {
  return Code(status) + " (" + status.reason() + ")";
}

// The code of an open, with the reason the host gives when it failed.
std::string OpenCode(Host& host, const std::string& name, OpenMode mode) {
  // Set to kNoFile first so that a failed open that still hands out a handle shows up as " with a
  // handle" in the result.
  FileHandle handle = kNoFile;
  const Status code = host.OpenFile(name, mode, &handle);
  if (code == kDosOk) {
    host.CloseFile(handle);
    return "0";
  }
  return Code(code) + (handle == kNoFile ? "" : " with a handle") + " (" + code.reason() + ")";
}

// Turns a file into text for the result table; a failure becomes words such as "open 2" instead of
// stopping the test. One read of at most 4096 bytes is made, so a longer file would come back cut.
std::string Contents(Host& host, const std::string& name) {
  FileHandle handle = kNoFile;
  if (int code = host.OpenFile(name, Access::kRead, &handle); code != kDosOk)
    return "open " + Code(code);
  std::string bytes(1 << 12, '\0');
  std::size_t got = 0;
  const int code = host.ReadFile(handle, bytes.data(), bytes.size(), &got);
  host.CloseFile(handle);
  return code == kDosOk ? bytes.substr(0, got) : "read " + Code(code);
}

std::string Create(Host& host, const std::string& name, std::string_view bytes) {
  FileHandle handle = kNoFile;
  if (int code = host.CreateFile(name, &handle); code != kDosOk) return "create " + Code(code);
  std::size_t put = 0;
  const int code = host.WriteFile(handle, bytes.data(), bytes.size(), &put);
  host.CloseFile(handle);
  // A short write can come with code kDosOk, as on a full memory host, so the count is compared
  // too; such a case reads "write 0".
  return code == kDosOk && put == bytes.size() ? "0" : "write " + Code(code);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// The results in the order given: the elements of a braced list are evaluated in order,
// the operands of a chain of + are not.
std::string Words(std::initializer_list<std::string> words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Gives for example "link to file of 1": the kind and size are those of the target when it can be
// reached. For a dangling link the kind is "other" and the size is the length of the stored target
// name, 7 for "nowhere".
std::string Kind(const std::optional<EntryInfo>& entry) {
  if (!entry) return "none";
  return std::string(entry->is_link ? "link to " : "") +
         (entry->is_directory ? "directory"
          : entry->is_regular ? "file"
                              : "other") +
         " of " + std::to_string(entry->size);
}

// One row of the table. lay prepares the directory through TestDir, then act makes the host calls
// and folds their outcomes into one string, which must equal expected character for character.
// Neither step may depend on which host it runs on.
struct Behaviour {
  const char* what;
  std::function<void(const TestDir&)> lay;
  std::function<std::string(Host&, const TestDir&)> act;
  std::string expected;
};

// Built at the first call and kept for the rest of the program, so the reference stays valid while
// both hosts walk the same rows.
const std::vector<Behaviour>& Behaviours() {
  static const std::vector<Behaviour> behaviours = {
      {"the last component is found in any case, and '\\' separates too",
       [](auto& d) {
         d.Write("Packet.Inf", "info");
         d.MakeDirectory("sub");
         d.Write("sub/x.txt", "x");
       },
       [](Host& h, auto& d) {
         // Case is ignored in the last component alone: "SUB/x.txt" finds nothing because the
         // directory is "sub". NameOnDisk gives the spelling on disk for an entry that is there
         // and returns the name unchanged, backslash included, for one that is not.
         return Words({Contents(h, d.file("PACKET.INF")), Contents(h, d.file("packet.inf")),
                       Contents(h, d.dir() + "sub\\X.TXT"), Kind(h.FindEntry(d.file("SUB/x.txt"))),
                       h.NameOnDisk(d.file("PACKET.inf")).substr(d.dir().size()),
                       h.NameOnDisk(d.dir() + "sub\\Y.TXT").substr(d.dir().size())});
       },
       "info info x none Packet.Inf sub\\Y.TXT"},
      {"an exact name wins and ties go to the bytewise first",
       [](auto& d) {
         // "mAIL.txt" matches none of these exactly, so the lowest name in byte order answers; 'A'
         // sorts before 'a', which makes it "MAIL.TXT" and the result "upper".
         d.Write("mail.txt", "lower");
         d.Write("Mail.txt", "mixed");
         d.Write("MAIL.TXT", "upper");
       },
       [](Host& h, auto& d) {
         return Words({Contents(h, d.file("mail.txt")), Contents(h, d.file("Mail.txt")),
                       Contents(h, d.file("mAIL.txt"))});
       },
       "lower mixed upper"},
      {"create empties an entry of another case and follows a link",
       [](auto& d) {
         d.Write("Reply.MSG", "a much longer old content");
         d.PlantLink("link.dat", "made.dat");
       },
       [](Host& h, auto& d) {
         // The creations come first in the list because the later elements look at what they left:
         // no second spelling of Reply.MSG, and made.dat created through the link.
         return Words({Create(h, d.file("REPLY.msg"), "new"), Create(h, d.file("LINK.DAT"), "via"),
                       Joined(d.List()), d.Read("Reply.MSG"), d.Read("made.dat")});
       },
       "0 0 Reply.MSG link.dat made.dat new via"},
      {"names that cannot be opened or created",
       [](auto& d) {
         d.Write("file.txt", "x");
         d.MakeDirectory("folder");
       },
       [](Host& h, auto& d) {
         std::string result;
         // A missing file gives 2, but a missing directory, a file used as a directory and an
         // overlong path give 3, and a directory gives 5. Creating succeeds for missing.txt alone,
         // which is why both opens are tried before it.
         for (const std::string& name :
              {d.file("missing.txt"), d.file("nodir/file.txt"), d.file("file.txt/inner"),
               d.file("FOLDER"), d.dir() + std::string(PATH_MAX, 'a')}) {
           result += OpenCode(h, name, Access::kRead);
           result += "/" + OpenCode(h, name, Access::kReadWrite).substr(0, 1);
           FileHandle handle = kNoFile;
           result += "/" + Code(h.CreateFile(name, &handle)) + " ";
           if (handle != kNoFile) h.CloseFile(handle);
         }
         return result;
       },
       "2 (No such file or directory)/2/0 3 (No such file or directory)/3/3 "
       "3 (No such file or directory)/3/3 5 (Is a directory)/5/5 "
       "3 (No such file or directory)/3/3 "},
      {"deletions",
       [](auto& d) {
         d.MakeDirectory("folder");
         d.Write("Gone.txt", "x");
       },
       [](Host& h, auto& d) {
         // The first call removes "Gone.txt" by another spelling, so the second finds nothing and
         // gives 2. A directory is refused with 5 and is still listed.
         return Words({Code(h.DeleteFile(d.file("GONE.TXT"))),
                       Code(h.DeleteFile(d.file("gone.txt"))),
                       Code(h.DeleteFile(d.file("nodir/gone.txt"))),
                       Code(h.DeleteFile(d.file("folder"))), Joined(d.List())});
       },
       "0 2 3 5 folder"},
      {"a batch of deletions passes over what is missing and names the first failure",
       [](auto& d) {
         d.MakeDirectory("folder");
         for (const char* name : {"a", "B", "c", "keep"}) d.Write(name, "x");
       },
       [](Host& h, auto& d) {
         // 99 is no index in these lists; finding it afterwards shows that a batch without a
         // failure leaves the variable alone.
         std::size_t failed = 99, none = 99, no_directory = 99;
         // "missing" at index 1 is passed over, "folder" at 3 is the failure reported, and "c"
         // after it is still deleted, as the listing shows.
         const int code = h.DeleteFiles(
             {d.file("A"), d.file("missing"), d.file("b"), d.file("folder"), d.file("c")}, &failed);
         const int again = h.DeleteFiles({d.file("a"), d.file("b")}, &none);
         const int elsewhere = h.DeleteFiles({d.file("keep"), d.file("nodir/x")}, &no_directory);
         return Words({Code(code) + "@" + std::to_string(failed),
                       Code(again) + "@" + std::to_string(none),
                       Code(elsewhere) + "@" + std::to_string(no_directory), Joined(d.List())});
       },
       "5@3 0@99 3@1 folder"},
      {"flushes added one by one name the first failure in their order, batch by batch",
       [](auto& d) {
         for (const char* name : {"f0", "f1"}) d.Write(name, "x");
         d.PlantLink("link", "f0");
       },
       [](Host& h, auto& d) {
         std::unique_ptr<FileSyncs> syncs = h.StartFileSyncs();
         std::size_t failed = 99, none = 99;
         // Both "link" and "missing" fail; index 2 is reported because that name was added
         // earlier.
         for (const char* name : {"f0", "F1", "link", "missing"}) syncs->Add(d.file(name));
         const Status code = syncs->Wait(&failed);
         // Wait ends a batch: the same object takes new names, and the earlier failure is not
         // reported again.
         syncs->Add(d.file("f1"));
         const int next = syncs->Wait(&none);
         return Words({Code(code) + "@" + std::to_string(failed) + " (" + code.reason() + ")",
                       Code(next) + "@" + std::to_string(none)});
       },
       "3@2 (Too many levels of symbolic links) 0@99"},
      {"only regular files open; a caller's file must be no link and have one name",
       [](auto& d) {
         d.PlantFifo("fifo");
         d.PlantLink("to-fifo", "fifo");
         d.Write("target", "x");
         d.PlantLink("link", "target");
         d.PlantLink("dangling", "nowhere");
         // A second name for the same file, not a symbolic link. An ordinary read open accepts it,
         // while CallerInput refuses it with 1003.
         d.AddName("target", "second");
       },
       [](Host& h, auto& d) {
         // A FIFO opened for writing with no reader gives 15, where a blocking open would wait for
         // a reader and hang the test. The dangling link gives 2 to a plain read, as its target is
         // missing, but 1001 to CallerInput, which refuses the link itself.
         return Words({OpenCode(h, d.file("FIFO"), Access::kRead),
                       OpenCode(h, d.file("fifo"), Access::kWrite),
                       OpenCode(h, d.file("to-fifo"), Access::kReadWrite),
                       OpenCode(h, d.file("link"), Access::kRead),
                       OpenCode(h, d.file("link"), OpenMode::CallerInput()),
                       OpenCode(h, d.file("dangling"), Access::kRead),
                       OpenCode(h, d.file("dangling"), OpenMode::CallerInput()),
                       OpenCode(h, d.file("second"), Access::kRead),
                       OpenCode(h, d.file("second"), OpenMode::CallerInput())});
       },
       "1002 (is not a regular file) 15 (No such device or address) 1002 (is not a regular file) "
       "0 1001 (is a symbolic link) 2 (No such file or directory) 1001 (is a symbolic link) 0 "
       "1003 (has other names)"},
      {"reads to the end, seeks past it, refuses the wrong handle",
       [](auto& d) { d.Write("data.bin", "abcdef"); },
       [](Host& h, auto& d) {
         FileHandle handle;
         if (h.OpenFile(d.file("data.bin"), Access::kRead, &handle) != kDosOk)
           return std::string("open");
         char buffer[16];
         std::size_t got = 0, again = 9, put = 9;
         std::int64_t past = -1, back = -1, before = -1;
         EntryInfo info;
         // The calls share one file position, so their order matters: after seeking to 100 and
         // then to 2 before the end the position is 4, and 5 back from there would be -1, hence
         // code 12. After the close the same handle gives 6.
         return Words({Code(h.ReadFile(handle, buffer, sizeof buffer, &got)),
                       std::to_string(got),
                       Code(h.ReadFile(handle, buffer, sizeof buffer, &again)),
                       std::to_string(again),
                       Code(h.SeekFile(handle, 100, 0, &past)),
                       std::to_string(past),
                       Code(h.SeekFile(handle, -2, 2, &back)),
                       std::to_string(back),
                       CodeAndReason(h.SeekFile(handle, -5, 1, &before)),
                       Code(h.WriteFile(handle, "x", 1, &put)),
                       std::to_string(put),
                       "(" + h.WriteFile(handle, "x", 1, &put).reason() + ")",
                       Code(h.DescribeFile(handle, &info)),
                       std::to_string(info.size),
                       Code(h.SyncFile(handle)),
                       Code(h.CloseFile(handle)),
                       Code(h.ReadFile(handle, buffer, 1, &got)),
                       CodeAndReason(h.CloseFile(handle))});
       },
       "0 6 0 0 0 100 0 4 12 (Invalid argument) 6 0 (Bad file descriptor) 0 6 0 0 6 6 "
       "(Bad file descriptor)"},
      {"a batch of flushes names its first failure and never follows a link",
       [](auto& d) {
         for (const char* name : {"f0", "f1", "f2", "f3"}) d.Write(name, "x");
         d.PlantLink("link", "f0");
         d.PlantFifo("fifo");
       },
       [](Host& h, auto& d) {
         std::vector<std::string> names = {d.file("F0"), d.file("F1"), d.file("F2"), d.file("F3")};
         std::size_t all = 99, missing = 99, link = 99, fifo = 99;
         std::string result = Code(h.SyncFiles(names, &all));
         result += " " + std::to_string(all);
         // Two names are now missing; the answer is index 1, the first in the list, although f3
         // was removed first.
         d.Remove("f3");
         d.Remove("f1");
         // The code and the index are added in separate statements, because the operands of + may
         // be evaluated in either order and the index could be read before the call sets it.
         result += " " + Code(h.SyncFiles(names, &missing));
         result += "@" + std::to_string(missing);
         const Status to_link = h.SyncFiles({d.file("f0"), d.file("link")}, &link);
         result += " " + Code(to_link);
         result += "@" + std::to_string(link) + " (" + to_link.reason() + ")";
         result += " " + Code(h.SyncFiles({d.file("fifo")}, &fifo));
         result += "@" + std::to_string(fifo);
         return Words({result, Code(h.SyncDirectoryOf(d.file("f0"))),
                       Code(h.SyncDirectoryOf(d.file("missing/f0")))});
       },
       "0 99 2@1 3@1 (Too many levels of symbolic links) 12@0 0 3"},
      {"entries tell their kind and identity",
       [](auto& d) {
         d.Write("one.txt", "1");
         d.MakeDirectory("Sub");
         d.PlantLink("link", "one.txt");
         d.PlantLink("dangling", "nowhere");
       },
       [](Host& h, auto& d) {
         // The three paths reach one file: directly, through "./" in another case, and through
         // ".." and a link. A link's entry carries the inode of its target, so comparing
         // identities reveals that two names are the same file.
         auto a = h.FindEntry(d.file("one.txt"));
         auto b = h.FindEntry(d.dir() + "./ONE.TXT");
         auto c = h.FindEntry(d.dir() + "Sub/../LINK");
         FileHandle handle;
         EntryInfo opened;
         h.OpenFile(d.file("ONE.txt"), Access::kRead, &handle);
         h.DescribeFile(handle, &opened);
         h.CloseFile(handle);
         const bool same = a && b && c && a->device == b->device && a->inode == b->inode &&
                           a->inode == c->inode && opened.inode == a->inode;
         // Cut to "directory", because the size of a directory depends on the file system.
         return Words({Kind(h.FindEntry(d.file("sub"))).substr(0, 9), Kind(a), Kind(c),
                       Kind(h.FindEntry(d.file("dangling"))), same ? "same" : "different"});
       },
       "directory file of 1 link to file of 1 link to other of 7 same"},
      {"a temporary is new, hidden beside its final name, and replaces it whole",
       [](auto& d) {
         d.Write("Messages.dat", "old");
         d.Write("target", "kept");
         d.PlantLink("CONTROL.DAT", "target");
         d.MakeDirectory("folder");
         d.PlantFifo("fifo");
       },
       [](Host& h, auto& d) {
         std::string result;
         for (const char* name : {"MESSAGES.DAT", "control.dat", "FOLDER", "Fifo"}) {
           FileHandle handle;
           std::string temporary;
           // Creating the temporary succeeds for the folder and the FIFO too; the refusals, 5 and
           // 1002, come from ReplaceFile.
           if (h.CreateTemporary(d.file(name), &handle, &temporary) != kDosOk)
             return result + "create";
           std::size_t put = 0;
           h.WriteFile(handle, "new", 3, &put);
           h.CloseFile(handle);
           static const std::regex hidden(R"(\.[A-Za-z.]+\.corvane-tmp-[0-9]+-[0-9]+)");
           if (!std::regex_match(temporary.substr(d.dir().size()), hidden))
             return "named " + temporary;
           result += Code(h.ReplaceFile(temporary, d.file(name)));
           result += " ";
           // After a refused replacement the temporary is still there and would appear in the
           // listing; after a good one its name is gone and the code of this call is ignored.
           h.DeleteFile(temporary);
         }
         FileHandle handle;
         std::string temporary;
         result += Code(h.CreateTemporary(d.file("nodir/X"), &handle, &temporary));
         return Words({result, Joined(d.List()), d.Read("Messages.dat"), d.Read("CONTROL.DAT"),
                       d.Read("target")});
       },
       "0 0 5 1002 3 CONTROL.DAT Messages.dat fifo folder target new new kept"},
      {"a temporary for a new name is refused for a name taken in any case or kind",
       [](auto& d) {
         d.Write("Taken", "old");
         d.PlantLink("dangling", "nowhere");
         d.MakeDirectory("folder");
         d.PlantFifo("fifo");
       },
       [](Host& h, auto& d) {
         std::string result;
         for (const char* name : {"TAKEN", "Dangling", "FOLDER", "fifo", "nodir/X", "New"}) {
           FileHandle handle = kNoFile;
           std::string temporary;
           result += Code(h.CreateTemporaryForNew(d.file(name), &handle, &temporary)) + " ";
           if (handle != kNoFile) h.CloseFile(handle);
           // A refused name leaves the temporary's name empty, so the four 80s and the 3 stand
           // alone, while "New" adds two codes: 0 for the creation and 0 for the replacement.
           if (!temporary.empty()) result += Code(h.ReplaceFile(temporary, d.file(name))) + " ";
         }
         result.pop_back();
         return Words({result, Joined(d.List()), d.Read("Taken")});
       },
       "80 80 80 80 3 0 0 New Taken dangling fifo folder old"},
      {"only our own temporaries are deleted",
       [](auto& d) {
         d.Write("target", "kept");
         // Near misses with one flaw each: a word where the numbers belong, no second number, no
         // final name, a letter after the last digit.
         for (const char* name : {".notes.corvane-tmp-keep", ".Z.corvane-tmp-12-",
                                  ".corvane-tmp-1-2", ".A.DAT.corvane-tmp-1-2x"})
           d.Write(name, "user's");
         // This directory and the link after it have the right form of name but are not regular
         // files, so both stay.
         d.MakeDirectory(".B.DAT.corvane-tmp-1-2");
         d.PlantLink(".C.DAT.corvane-tmp-3-4", "target");
         d.Write(".D.DAT.corvane-tmp-5-6", "left by a run ended by force");
       },
       [](Host& h, auto& d) {
         FileHandle handle;
         std::string temporary;
         h.CreateTemporary(d.file("MESSAGES.DAT"), &handle, &temporary);
         h.CloseFile(handle);
         return Words({Code(h.DeleteTemporaries(d.dir())), Joined(d.List()),
                       Code(h.DeleteTemporaries(d.file("missing")))});
       },
       "0 .A.DAT.corvane-tmp-1-2x .B.DAT.corvane-tmp-1-2 .C.DAT.corvane-tmp-3-4 "
       ".Z.corvane-tmp-12- .corvane-tmp-1-2 .notes.corvane-tmp-keep target 3"},
      {"a rename to a new name never replaces",
       [](auto& d) {
         d.Write("from", "1");
         d.Write("Taken", "2");
       },
       [](Host& h, auto& d) {
         return Words({Code(h.RenameToNew(d.file("FROM"), d.file("taken"))),
                       Code(h.RenameToNew(d.file("missing"), d.file("new"))),
                       Code(h.RenameToNew(d.file("FROM"), d.file("New"))), Joined(d.List()),
                       d.Read("New")});
       },
       "5 2 0 New Taken 1"},
      {"a new file takes no name that is there in any form",
       [](auto& d) {
         d.Write("Taken", "kept");
         d.PlantLink("dangling", "nowhere");
         d.MakeDirectory("folder");
       },
       [](Host& h, auto& d) {
         auto create = [&](const std::string& name) {
           FileHandle handle = kNoFile;
           const int code = h.CreateNewFile(d.file(name), &handle);
           if (handle != kNoFile) {
             std::size_t put = 0;
             h.WriteFile(handle, "new", 3, &put);
             h.CloseFile(handle);
           }
           return Code(code);
         };
         // A dangling link counts as taken, so its target "nowhere" is not created, unlike
         // CreateFile, which writes through such a link.
         return Words({create("taken"), create("dangling"), create("FOLDER"), create("New"),
                       create("missing/new"), Joined(d.List()), d.Read("Taken"), d.Read("New")});
       },
       "80 80 80 0 3 New Taken dangling folder kept new"},
      {"directories are made, listed and removed whole",
       [](auto& d) {
         d.Write("outside", "stays");
         d.MakeDirectory("tree/deep");
         d.Write("tree/deep/file", "x");
         d.Write("tree/B", "y");
         // Points out of the tree: RemoveTree must delete the link and not follow it, which
         // "stays" in the result proves.
         d.PlantLink("tree/link", "../outside");
       },
       [](Host& h, auto& d) {
         std::vector<std::string> names, missing;
         const std::string listed = Code(h.ListDirectory(d.file("tree"), &names));
         // "Made" gives 80 because "made" is already there in another case, and "outside" because
         // a file holds the name. The listing has direct entries alone, without "deep/file".
         return Words({Code(h.MakeDirectory(d.file("made"))), Code(h.MakeDirectory(d.file("Made"))),
                       Code(h.MakeDirectory(d.file("outside"))), listed, Joined(names),
                       Code(h.ListDirectory(d.file("missing"), &missing)),
                       Code(h.RemoveTree(d.file("tree"))), Joined(d.List()), d.Read("outside"),
                       Code(h.RemoveTree(d.file("tree")))});
       },
       "0 80 80 0 B deep link 3 0 made outside stays 3"},
      {"a directory is locked once at a time, whatever name reaches it",
       [](auto& d) {
         d.MakeDirectory("reply");
         d.PlantLink("alias", "reply");
       },
       [](Host& h, auto& d) {
         FileHandle first, second, third;
         std::string result = Words({Code(h.TryLockDirectory(d.file("reply"), &first)),
                                     Code(h.TryLockDirectory(d.file("reply/"), &second)),
                                     Code(h.TryLockDirectory(d.file("alias"), &second))});
         // Closing the handle releases the lock, so the same directory can then be locked through
         // its alias. The refusals before it show that the lock belongs to the directory and not
         // to the spelling of the path.
         h.CloseFile(first);
         result += " " + Code(h.TryLockDirectory(d.file("alias"), &third));
         h.CloseFile(third);
         return result + " " + Code(h.TryLockDirectory(d.file("missing"), &second)) + " " +
                Joined(d.List());
       },
       "0 33 33 0 3 alias reply"},
      {"an anchored directory swapped for a link to another still takes every call",
       [](auto& d) {
         d.MakeDirectory("reply");
         d.Write("reply/Mine.UPI", "mine");
         d.Write("reply/.OLD.MSG.corvane-tmp-1-1", "killed run");
         d.MakeDirectory("other");
         d.Write("other/mine.upi", "theirs");
       },
       [](Host& h, auto& d) {
         const std::string anchored = Code(h.AnchorDirectory(d.file("reply/")));
         // After this rename and the link below, a plain lookup of "reply/" leads to "other",
         // while the anchored directory is named "held". "theirs" has 6 bytes and "mine" 4, so
         // "file of 4" tells which one was found.
         d.Rename("reply", "held");
         d.PlantLink("reply", d.file("other"));
         const std::string reply = d.file("reply/");
         FileHandle lock = kNoFile, temporary = kNoFile;
         std::string temporary_name;
         // The temporary's handle and name are filled by one element and used by later ones, which
         // the order of a braced list allows. The listings come near the end: "held" has lost the
         // old temporary and Mine.UPI and gained OUT.MSG and SENT.MSG, while "other" is unchanged.
         const std::string result = Words(
             {anchored, Contents(h, reply + "MINE.UPI"), Kind(h.FindEntry(reply + "mine.upi")),
              Create(h, reply + "NEW.MSG", "new"), Code(h.RenameToNew(reply + "new.msg", reply + "SENT.MSG")),
              Code(h.CreateTemporary(reply + "OUT.MSG", &temporary, &temporary_name)),
              Code(h.CloseFile(temporary)), Code(h.ReplaceFile(temporary_name, reply + "OUT.MSG")),
              Code(h.CheckDeletable(reply + "MINE.upi")), Code(h.DeleteFile(reply + "MINE.upi")),
              Code(h.DeleteTemporaries(reply)),
              Code(h.SyncDirectoryOf(reply + "OUT.MSG")), Code(h.TryLockDirectory(reply, &lock)),
              Joined(d.List("held")), Joined(d.List("other")), d.Read("other/mine.upi")});
         h.CloseFile(lock);
         return result;
       },
       "0 mine file of 4 0 0 0 0 0 0 0 0 0 0 OUT.MSG SENT.MSG mine.upi theirs"},
  };
  return behaviours;
}

// Members are destroyed in reverse order, so dir goes first, while the host it was made for still
// exists.
struct HostAndDir {
  std::unique_ptr<Host> host;
  std::unique_ptr<TestDir> dir;
};

HostAndDir Make(bool memory) {
  if (!memory) return {MakePosixHost("corvane"), std::make_unique<testing::TempDir>()};
  // Kept as a MemoryHost until the directory has been made from it. Moving the pointer afterwards
  // does not move the host object, so a reference to it stays valid.
  std::unique_ptr<MemoryHost> host = MakeMemoryHost();
  std::unique_ptr<TestDir> dir = testing::MakeMemoryDir(*host);
  return {std::move(host), std::move(dir)};
}

class HostContract : public ::testing::TestWithParam<bool> {};

TEST_P(HostContract, EveryBehaviourAsTheTableSays) {
  for (const Behaviour& behaviour : Behaviours()) {
    SCOPED_TRACE(behaviour.what);
    // Each its own host: the real one keeps listings between calls, as a run does.
    HostAndDir world = Make(GetParam());
    behaviour.lay(*world.dir);
    EXPECT_EQ(behaviour.act(*world.host, *world.dir), behaviour.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostContract, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Posix"; });

// What only the memory host has: a disk that fills up, and process values of its own.
TEST(MemoryHostTest, AFullDiskGivesShortWritesUntilRoomIsMade) {
  MemoryHostOptions options;
  // Ten bytes in total: "1234" takes four, so a write of ten stores six.
  options.capacity = 10;
  std::unique_ptr<MemoryHost> host = MakeMemoryHost(options);
  host->Put("/d/old", "1234");
  FileHandle handle;
  ASSERT_EQ(host->CreateFile("/d/NEW", &handle), kDosOk);
  std::size_t put = 0;
  const Status short_write = host->WriteFile(handle, "abcdefghij", 10, &put);
  // A short write has no error code, yet the Status carries the path and the reason, so a caller
  // must compare the count to notice it.
  EXPECT_EQ(short_write, kDosOk);
  EXPECT_EQ(put, 6u);
  EXPECT_EQ(short_write.path(), "/d/NEW");
  EXPECT_EQ(short_write.reason(), "No space left on device");
  // Deleting gives back four bytes of room; the next write goes on at position 6, giving "abcdef"
  // followed by "abcd".
  EXPECT_EQ(host->DeleteFile("/d/OLD"), kDosOk);
  EXPECT_EQ(host->WriteFile(handle, "abcdefghij", 10, &put), kDosOk);
  EXPECT_EQ(put, 4u);
  host->CloseFile(handle);
  EXPECT_EQ(host->Get("/d/NEW"), "abcdefabcd");
}

TEST(MemoryHostTest, ProcessValuesAreTheTestsOwn) {
  MemoryHostOptions options;
  options.now = CalendarFields{1994, 7, 9, 8, 5, 3};
  options.environment["RETRY_COUNT"] = "2";
  // Two hosts from the same options give the same random bytes, so a test that draws them can be
  // repeated.
  std::unique_ptr<MemoryHost> a = MakeMemoryHost(options), b = MakeMemoryHost(options);
  EXPECT_EQ(a->Now(), *options.now);
  EXPECT_EQ(a->GetEnvironment("RETRY_COUNT"), "2");
  EXPECT_EQ(a->GetEnvironment("HOME"), std::nullopt);
  unsigned char x[16], y[16];
  a->RandomBytes(x, sizeof x);
  b->RandomBytes(y, sizeof y);
  EXPECT_TRUE(std::equal(x, x + 16, y));
  a->WriteStandardOutput("listing");
  EXPECT_EQ(a->standard_output(), "listing");
  // No key was supplied, and the call returns -1 instead of waiting.
  EXPECT_EQ(a->ReadKey(), -1);
}

}  // namespace
}  // namespace corvane
