// Drives the offline mail reader MultiMail (mm) unattended in a tmux pane on a private
// socket, so the interop tests can check how a real reader takes the packets we write.
//
// Each session has its own home (MMAIL and HOME) with a .mmailrc written first, its own
// packet ("down"), reply ("up") and save directories, and an editor script of its own that
// writes the text set by SetReplyText into the file MultiMail gives it. Headers and bodies
// are read through MultiMail's save commands, not off the screen, because the screen loses
// the bytes 0x80-0xFF. Every wait is bounded; a wait that runs out throws with what
// MultiMail showed. The tmux server and the home go away with the session, and a watchdog
// (RemoveAfterThisProcess) ends and removes them should the test process die first.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "interop/saved_letters.h"
#include "testing/temp_dir.h"

namespace corvane::interop {

using namespace std::chrono_literals;

struct AreaRow {
  char flag = ' ';          // '*' subscribed, 'R' holds replies, ' ' otherwise
  std::string number;       // as shown: "1", "PERS", "REPLY"
  std::string description;
  int total = 0;            // '.' (none) reads as 0
};

class MultiMailSession {
 public:
  // True when mm, tmux and zip can be run here.
  static bool Available();

  MultiMailSession();
  ~MultiMailSession();
  MultiMailSession(const MultiMailSession&) = delete;
  MultiMailSession& operator=(const MultiMailSession&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path packet_dir() const { return home() / "down"; }
  std::filesystem::path reply_dir() const { return home() / "up"; }
  std::filesystem::path save_dir() const { return home() / "save"; }

  // Zips the named files of dir as packet_dir()/archive_name, dated in the past so that a
  // reply packet beside it counts as newer.
  std::filesystem::path PackMailPacket(const std::filesystem::path& dir,
                                       const std::vector<std::string>& names,
                                       const std::string& archive_name);
  // Zips the named files of dir as reply_dir()/archive_name, for MultiMail to read back.
  std::filesystem::path PackReplyPacket(const std::filesystem::path& dir,
                                        const std::vector<std::string>& names,
                                        const std::string& archive_name);
  // Unzips archive into dir (made when missing); returns the names of the files in it.
  static std::vector<std::string> Unpack(const std::filesystem::path& archive,
                                         const std::filesystem::path& dir);

  // The text the editor writes into the next letter.
  void SetReplyText(const std::string& text);

  // Starts MultiMail on packet_dir()/packet_name and waits for its list of all areas.
  void Start(const std::string& packet_name);
  // Leaves the area list, which ends MultiMail, and waits for the end; returns its exit code.
  int Quit();

  std::string Screen() const;
  std::string ScreenWithAttributes() const;
  // What MultiMail shows now, for failure messages.
  std::string Dump() const;

  void Keys(std::initializer_list<std::string_view> keys);
  void Type(std::string_view literal_text);
  void WaitFor(std::string_view text, std::chrono::milliseconds limit = 20s);
  void WaitUntil(const std::function<bool(const std::string& screen)>& condition,
                 std::string_view what, std::chrono::milliseconds limit = 20s);

  // Area list.
  std::vector<AreaRow> Areas() const;
  void OpenArea(std::string_view area_number);
  // Letter list back to the area list.
  void CloseArea();

  // Letter list: saves all letters of the area and returns what MultiMail wrote. It saves
  // twice and keeps the second file: the first save has MultiMail read every text, which is
  // where it finds a long subject, so the second one carries the subjects in full.
  std::string SaveAllLetters();
  // Letter list: opens each of the count letters in turn and tells whether the letter
  // window marks it private.
  std::vector<bool> PrivateFlags(int count);
  // Letter list: replies to the letter at index (0-based) with the subject (empty keeps the
  // one MultiMail offers), private or not; the text is the one set by SetReplyText.
  void ReplyToLetter(int index, const std::string& subject, bool make_private);
  // Letter list: writes a new letter in the open area.
  void EnterLetter(const std::string& to, const std::string& subject, bool make_private);

 private:
  std::vector<std::string> TmuxCommand(std::vector<std::string> arguments) const;
  std::string SaveAllLettersTo(const std::filesystem::path& file);
  void FinishLetter(bool make_private);
  // Highlights the row at index (0-based) of the list on the screen.
  void MoveToRow(int index);
  bool PaneDead() const;

  testing::TempDir home_;
  std::filesystem::path socket_;
  bool started_ = false;
  int save_counter_ = 0;
  std::string screen_before_quit_;
};

}  // namespace corvane::interop
