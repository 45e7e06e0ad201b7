/*
 * Runs MultiMail in a detached tmux pane and works it by sending keys and reading the screen back.
 * The constructor writes the configuration, the editor script and the tmux settings; packets must
 * be packed before Start opens one, and Quit expects the area list to be showing. Each step that
 * changes the screen waits for a text that proves the change before the next key goes out, and the
 * methods rely on the screen the previous one left. Failed waits throw with the screen's contents.
 */
#include "interop/multimail_session.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "interop/run_program.h"
#include "testing/whole_file.h"

namespace corvane::interop {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

namespace {

constexpr auto kPollInterval = 25ms;
// Any tmux, zip or unzip call is answered at once; this only stops a stuck one.
constexpr auto kToolLimit = 30s;

// For commands that must succeed: any exit code other than 0 becomes an exception carrying the
// command and its output. Callers that can live with a failure, such as Screen, PaneDead and the
// destructor, use RunProgram directly.
ProgramResult Run(const std::vector<std::string>& argv, const std::string& working_dir = "") {
  ProgramResult result = RunProgram(argv, kToolLimit, working_dir);
  if (result.exit_code != 0) {
    std::string command;
    for (const auto& arg : argv) command += arg + " ";
    throw std::runtime_error("command failed (" + std::to_string(result.exit_code) +
                             (result.timed_out ? ", timed out" : "") + "): " + command + "\n" +
                             result.output);
  }
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Trim(std::string text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A screen line may end before the column asked for, and substr throws when its start lies past
// the end; such a field reads as empty instead.
std::string Cut(const std::string& line, std::size_t from, std::size_t count) {
  if (from >= line.size()) return "";
  return line.substr(from, count);
}

// The line of the list window's title, which names the packet and the list mode.
std::string TitleLine(const std::string& screen) {
  for (const std::string& line : SplitLines(screen))
    if (line.find(" | ") != std::string::npos) return line;
  return "";
}

void Zip(const std::filesystem::path& dir, const std::vector<std::string>& names,
         const std::filesystem::path& archive) {
  // zip adds to an archive that already exists, so entries from an earlier packing would otherwise
  // stay in it.
  std::filesystem::remove(archive);
  std::vector<std::string> argv = {"zip", "-q", "-X", archive.string()};
  argv.insert(argv.end(), names.begin(), names.end());
  // zip runs inside dir, so names are relative to it and the entries carry no leading path.
  Run(argv, dir.string());
}

}  // namespace

bool MultiMailSession::Available() {
  return ProgramExists("mm") && ProgramExists("tmux") && ProgramExists("zip") &&
         ProgramExists("unzip");
}

// socket_ is built from home_, so home_ must stay declared before it in the class: members are
// constructed in the order of declaration.
MultiMailSession::MultiMailSession() : socket_(home_.path() / "tmux.sock") {
  RemoveAfterThisProcess(home(), "tmux -S " + ShellQuote(socket_.string()) + " kill-server");
  for (const char* dir : {"down", "up", "save"}) std::filesystem::create_directory(home() / dir);
  const std::string h = home().string();
  // Version 99.99 keeps MultiMail from offering to upgrade the file; CP437 passes every
  // byte through untranslated; autosave writes the reply packet after each letter.
  WriteWholeFile(home() / ".mmailrc",
            "Version: 99.99\n"
            "mmHomeDir: " + h + "/mmail\n"
            "TempDir: " + h + "/mmail\n"
            "PacketDir: " + h + "/down\n"
            "ReplyDir: " + h + "/up\n"
            "SaveDir: " + h + "/save\n"
            "editor: " + h + "/editor.sh\n"
            "AreaMode: All\n"
            "LetterMode: All\n"
            "LetterSort: Number\n"
            "PacketSort: Name\n"
            "Charset: CP437\n"
            "UseTaglines: No\n"
            "AutoSaveReplies: Yes\n"
            "UseLynxNav: No\n"
            "BackFill: No\n"
            "ClockMode: Off\n"
            "ReOnReplies: Yes\n"
            "MaxLines: 0\n");
  // MultiMail asks whether to drop a letter whose file the editor left unchanged, and it
  // judges that by the file's time; the fixed old time always differs from the one it set.
  WriteWholeFile(home() / "editor.sh",
            "#!/bin/sh\n"
            "cat " + ShellQuote(h + "/reply-text") + " > \"$1\"\n"
            "touch -d '2001-02-03 04:05:06' \"$1\"\n");
  std::filesystem::permissions(home() / "editor.sh", std::filesystem::perms::owner_all);
  // Gives the editor script a file to read even when a test never sets a text of its own.
  SetReplyText("Reply text\n");
  // remain-on-exit keeps the pane after MultiMail ends, so its exit code can be read.
  WriteWholeFile(home() / "tmux.conf",
            "set -g remain-on-exit on\n"
            "set -g default-terminal screen\n"
            "set -g status off\n");
}

MultiMailSession::~MultiMailSession() {
  // Run would throw on a failure, and an exception leaving a destructor ends the process. The
  // server is stopped here, before home_ and the socket in it are destroyed. It has to be killed
  // even after Quit, because remain-on-exit keeps the pane.
  if (started_) RunProgram(TmuxCommand({"kill-server"}), kToolLimit);
}

std::vector<std::string> MultiMailSession::TmuxCommand(std::vector<std::string> arguments) const {
  // Every call must name the same socket to reach this session's server; the configuration file
  // matters only to the call that starts the server.
  std::vector<std::string> argv = {"tmux", "-S", socket_.string(), "-f",
                                   (home() / "tmux.conf").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

std::filesystem::path MultiMailSession::PackMailPacket(const std::filesystem::path& dir,
                                                       const std::vector<std::string>& names,
                                                       const std::string& archive_name) {
  std::filesystem::path archive = packet_dir() / archive_name;
  Zip(dir, names, archive);
  Run({"touch", "-d", "2001-01-01 00:00:00", archive.string()});
  return archive;
}

std::filesystem::path MultiMailSession::PackReplyPacket(const std::filesystem::path& dir,
                                                        const std::vector<std::string>& names,
                                                        const std::string& archive_name) {
  std::filesystem::path archive = reply_dir() / archive_name;
  Zip(dir, names, archive);
  return archive;
}

std::vector<std::string> MultiMailSession::Unpack(const std::filesystem::path& archive,
                                                  const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  // -o overwrites without asking, so the same directory can be unpacked into again. The names
  // returned are all the entries dir then holds, including any that were there before.
  Run({"unzip", "-o", "-q", archive.string(), "-d", dir.string()});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void MultiMailSession::SetReplyText(const std::string& text) {
  // The editor script reads this file each time it runs, so the text can be changed between
  // letters while MultiMail is running.
  WriteWholeFile(home() / "reply-text", text);
}

void MultiMailSession::Start(const std::string& packet_name) {
  // started_ is not cleared by Quit, so a session serves for one run of MultiMail only.
  if (started_) throw std::logic_error("MultiMail session already started");
  const std::string h = home().string();
  // tmux hands this string to a shell, hence the quoting of each path. env -i drops the caller's
  // environment, so the user's own settings cannot alter what MultiMail does. The part after the
  // semicolon runs once mm has ended and leaves its exit code for Quit.
  std::string command = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuote(h) +
                        " MMAIL=" + ShellQuote(h) +
                        " TERM=screen LC_ALL=C LANG=C " + kTimeZoneSetting + " mm " +
                        ShellQuote((packet_dir() / packet_name).string()) + "; echo $? > " +
                        ShellQuote((home() / "mm-exit").string());
  // 40 rows: the area lists of the tests fit without scrolling.
  Run(TmuxCommand({"new-session", "-d", "-s", "mm", "-x", "80", "-y", "40", command}));
  // Set before the first wait, so the destructor stops the server even if that wait throws.
  started_ = true;
  WaitUntil(
      [](const std::string& screen) {
        return screen.find("Area#") != std::string::npos ||
               screen.find("Existing replies found") != std::string::npos;
      },
      "the area list");
  if (Screen().find("Existing replies found") != std::string::npos) {
    Keys({"Enter"});  // [Save]: keep the replies
    WaitFor("Area#");
  }
  // With replies present MultiMail may open a shorter list; L steps through the modes.
  for (int i = 0; i < 3 && Screen().find("| All Areas") == std::string::npos; ++i) {
    // The title is noted before the key and must change after it; otherwise the loop could judge
    // the old screen and press once too often. After three presses the final wait decides.
    std::string before = TitleLine(Screen());
    Keys({"l"});
    WaitUntil([&before](const std::string& screen) { return TitleLine(screen) != before; },
              "another area list mode");
  }
  WaitFor("| All Areas");
}

bool MultiMailSession::PaneDead() const {
  ProgramResult result =
      RunProgram(TmuxCommand({"display-message", "-p", "-t", "mm", "#{pane_dead}"}), kToolLimit);
  // When tmux itself fails the pane counts as alive, and a wait then goes on to its time limit.
  return result.exit_code == 0 && result.output.substr(0, 1) == "1";
}

int MultiMailSession::Quit() {
  // Kept for Dump, since the screen that explains a bad exit may be gone once MultiMail has ended.
  screen_before_quit_ = Screen();
  Keys({"q"});
  // The pane's shell writes MultiMail's exit code once it has ended; tmux itself does not
  // always learn it.
  const std::filesystem::path exit_file = home() / "mm-exit";
  auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string code;
  // The shell creates the file before echo writes to it, so an empty file means the same as none:
  // keep waiting.
  while ((code = std::filesystem::exists(exit_file) ? ReadWholeFile(exit_file) : "").empty()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("MultiMail did not end\n" + Dump());
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::stoi(code);
}

std::string MultiMailSession::Screen() const {
  return RunProgram(TmuxCommand({"capture-pane", "-p", "-t", "mm"}), kToolLimit).output;
}

// -e keeps the escape sequences for colours and attributes, which PrivateFlags needs to see
// reverse video.
std::string MultiMailSession::ScreenWithAttributes() const {
  return RunProgram(TmuxCommand({"capture-pane", "-p", "-e", "-t", "mm"}), kToolLimit).output;
}

void MultiMailSession::MoveToRow(int index) {
  Keys({"Home"});
  // Home puts the highlight on the first row, so the count does not depend on where it was. For
  // index 3, Down is sent three times; for 0 not at all.
  if (index > 0) Run(TmuxCommand({"send-keys", "-t", "mm", "-N", std::to_string(index), "Down"}));
}

std::string MultiMailSession::Dump() const {
  std::string dump;
  if (!screen_before_quit_.empty())
    dump = "MultiMail showed before it was asked to end:\n" + screen_before_quit_ + "and at the end:\n";
  else
    dump = "MultiMail showed:\n";
  return dump + Screen();
}

// tmux looks up names here, so "Enter" presses the key. Type passes -l, which sends the same word
// as five letters.
void MultiMailSession::Keys(std::initializer_list<std::string_view> keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "mm"};
  for (std::string_view key : keys) arguments.emplace_back(key);
  Run(TmuxCommand(arguments));
}

void MultiMailSession::Type(std::string_view literal_text) {
  Run(TmuxCommand({"send-keys", "-t", "mm", "-l", std::string(literal_text)}));
}

void MultiMailSession::WaitFor(std::string_view text, std::chrono::milliseconds limit) {
  WaitUntil([text](const std::string& screen) { return screen.find(text) != std::string::npos; },
            "\"" + std::string(text) + "\"", limit);
}

void MultiMailSession::WaitUntil(const std::function<bool(const std::string&)>& condition,
                                 std::string_view what, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::string screen = Screen();
    // The condition is tested before the deadline and the pane, so a screen that already fits is
    // accepted even if MultiMail has ended. A dead pane cuts the wait short.
    if (condition(screen)) return;
    if (std::chrono::steady_clock::now() > deadline || PaneDead())
      throw std::runtime_error("waited in vain for " + std::string(what) + "\nMultiMail showed:\n" +
                               screen);
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Only rows visible on the screen are found, and an empty list comes back when no header line is
// showing.
std::vector<AreaRow> MultiMailSession::Areas() const {
  std::vector<std::string> lines = SplitLines(Screen());
  std::vector<AreaRow> rows;
  std::size_t header = 0;
  while (header < lines.size() && lines[header].find("Area#") == std::string::npos) ++header;
  if (header == lines.size()) return rows;
  // Fields are cut by their distance from the header words. With "Area#" at column 2, the flag is
  // at column 1, the number takes columns 2 to 6, and the description starts at column 9.
  const std::size_t number_column = lines[header].find("Area#");
  const std::size_t total_column = lines[header].find("Total");
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string number = Trim(Cut(line, number_column, 5));
    // The first row without a number marks the end of the list.
    if (number.empty()) break;
    AreaRow row;
    row.flag = number_column > 0 && number_column - 1 < line.size() ? line[number_column - 1] : ' ';
    row.number = number;
    row.description = Trim(Cut(line, number_column + 7, total_column - number_column - 7));
    std::string total = Trim(Cut(line, total_column - 2, 7));
    // std::stoi throws on text without digits, so the dot and an empty field are handled first.
    row.total = total == "." || total.empty() ? 0 : std::stoi(total);
    rows.push_back(row);
  }
  return rows;
}

void MultiMailSession::OpenArea(std::string_view area_number) {
  std::vector<AreaRow> rows = Areas();
  std::size_t index = 0;
  while (index < rows.size() && rows[index].number != area_number) ++index;
  if (index == rows.size())
    throw std::runtime_error("no area " + std::string(area_number) + " in the list\n" + Dump());
  // Areas returns the rows in screen order from the first one, so the index found is also the
  // number of rows to move down.
  MoveToRow(static_cast<int>(index));
  Keys({"Enter"});
  WaitFor("All in " + rows[index].description.substr(0, 20));
}

void MultiMailSession::CloseArea() {
  Keys({"q"});
  WaitFor("Area#");
}

std::string MultiMailSession::SaveAllLettersTo(const std::filesystem::path& file) {
  Keys({"s"});
  WaitFor("Save which?");
  Keys({"a"});
  WaitFor("Save to file:");
  Type(file.string());
  Keys({"Enter"});
  // Both halves are needed: the prompt has gone and the file is there. A file left from an earlier
  // save would meet the second half at once, so each save needs a new name.
  WaitUntil(
      [&file](const std::string& screen) {
        return screen.find("Save to file:") == std::string::npos && std::filesystem::exists(file);
      },
      "the saved file " + file.string());
  return ReadWholeFile(file);
}

std::string MultiMailSession::SaveAllLetters() {
  // One number serves both saves: the first call writes first-1.txt and saved-1.txt, the next
  // first-2.txt and saved-2.txt.
  int n = ++save_counter_;
  SaveAllLettersTo(save_dir() / ("first-" + std::to_string(n) + ".txt"));
  return SaveAllLettersTo(save_dir() / ("saved-" + std::to_string(n) + ".txt"));
}

// The flag of the k-th letter is at position k - 1. count must equal the number MultiMail shows,
// because a text such as "(1 of 5)" is waited for; a wrong count runs out the wait and throws.
std::vector<bool> MultiMailSession::PrivateFlags(int count) {
  std::vector<bool> flags;
  if (count <= 0) return flags;
  Keys({"Home", "Enter"});
  for (int k = 1; k <= count; ++k) {
    if (k > 1) Keys({"Right"});
    WaitFor("(" + std::to_string(k) + " of " + std::to_string(count) + ")");
    // The letter window shows the flags Pvt Read Repl Mark Save; a set one is in reverse.
    std::string screen = ScreenWithAttributes();
    std::size_t stat = screen.find("Stat: ");
    std::size_t pvt = screen.find("Pvt", stat);
    if (stat == std::string::npos || pvt == std::string::npos)
      throw std::runtime_error("no status line in the letter window\n" + Dump());
    // Only the stretch between "Stat: " and "Pvt" is searched for the code that turns reverse
    // video on, so a later flag shown in reverse, such as Read, does not count.
    flags.push_back(screen.substr(stat, pvt - stat).find("\x1b[7m") != std::string::npos);
  }
  Keys({"q"});
  WaitFor("All in ");
  return flags;
}

// The shared last part of ReplyToLetter and EnterLetter, called once the subject has been
// confirmed with Enter. Each caller then waits for the screen it came from.
void MultiMailSession::FinishLetter(bool make_private) {
  auto asks_privacy = [](const std::string& screen) {
    return screen.find("Make letter private?") != std::string::npos;
  };
  WaitUntil(asks_privacy, "the question whether the letter is private");
  Keys({make_private ? "y" : "n"});
  WaitUntil([&](const std::string& screen) { return !asks_privacy(screen); },
            "the end of the letter");
  std::string screen = Screen();
  // Neither caller answers this question, so it is reported here with its cause rather than left
  // to upset the steps that follow.
  if (screen.find("Cancel this letter?") != std::string::npos)
    throw std::runtime_error("MultiMail took the letter as unchanged\n" + screen);
}

void MultiMailSession::ReplyToLetter(int index, const std::string& subject, bool make_private) {
  MoveToRow(index);
  Keys({"Enter"});
  WaitFor("Msg#: ");
  Keys({"r"});
  // MultiMail may ask for the area first or go straight to the header, so either screen ends the
  // wait and the next test tells which it was.
  WaitUntil(
      [](const std::string& screen) {
        return screen.find("Reply goes to area:") != std::string::npos ||
               screen.find("x Subj: ") != std::string::npos;
      },
      "the reply header");
  if (Screen().find("Reply goes to area:") != std::string::npos) {
    Keys({"Enter"});  // the area of the letter, which MultiMail offers first
    WaitFor("x Subj: ");
  }
  // For an empty subject nothing is typed, and Enter accepts the one offered.
  if (!subject.empty()) Type(subject);
  Keys({"Enter"});
  FinishLetter(make_private);
  WaitFor("Msg#: ");
  // The reply returns to the letter window; this goes back to the letter list, where the next call
  // has to begin.
  Keys({"q"});
  WaitFor("All in ");
}

void MultiMailSession::EnterLetter(const std::string& to, const std::string& subject,
                                   bool make_private) {
  Keys({"e"});
  WaitFor("x Subj: ");
  // Entry begins at the subject, so the keys go up to fill in the addressee and down again before
  // the subject is typed.
  Keys({"Up"});
  Type(to);
  Keys({"Down"});
  Type(subject);
  Keys({"Enter"});
  FinishLetter(make_private);
  WaitFor("All in ");
}

}  // namespace corvane::interop
