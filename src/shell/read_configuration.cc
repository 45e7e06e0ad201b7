#include "shell/read_configuration.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "shell/classic_options.h"
#include "shell/path_length.h"
#include "run/program_end.h"
#include "files/stream_file.h"
#include "run/text.h"

namespace corvane {
namespace {

// A configuration line longer than this is not a path on any host; the rest of it is
// skipped rather than held, and the line is refused.
constexpr std::size_t kLineKeepLimit = kHostPathLimit + 1024;
// No more of the file is read: two lines of the length kept, with their line ends. A file
// that has not ended its second line by then has a line longer than that, which is refused
// whatever follows, so a huge file is refused after a few KB instead of being read whole.
constexpr std::size_t kReadLimit = 2 * (kLineKeepLimit + 2);

// Reads a text file byte by byte from its stream (a failing read ends as a run-time failure).
class ConfigurationText {
 public:
  explicit ConfigurationText(StreamFile& file) : file_(file) {}

  // One line without its line end; overlong is set when the line had to be cut.
  std::string ReadLine(bool& overlong) {
    std::string line;
    overlong = false;
    for (int c = Next(); c >= 0; c = Next()) {
      if (c == '\r') {
        if (Peek() == '\n') Next();
        break;
      }
      if (c == '\n') break;
      if (line.size() < kLineKeepLimit) {
        line.push_back(static_cast<char>(c));
      } else {
        overlong = true;
      }
    }
    return line;
  }

  // Whether a line is left to read.
  bool More() { return Peek() >= 0; }

 private:
  // The next byte, or -1 at the end of the file, after a Ctrl-Z or at kReadLimit.
  int Peek() {
    if (next_ < 0 && !ended_) {
      unsigned char c = 0;
      if (read_ < kReadLimit && file_.Read(&c, 1) == 1 && c != kCtrlZ) next_ = c;
      else ended_ = true;
      ++read_;
    }
    return next_;
  }

  int Next() {
    const int c = Peek();
    next_ = -1;
    return c;
  }

  StreamFile& file_;
  int next_ = -1;  // the byte Peek found, not yet taken
  bool ended_ = false;
  std::size_t read_ = 0;
};

void FinishDirectory(Runtime& rt, std::string& directory, bool overlong) {
  RTrim(directory);
  EnsureTrailingSeparator(directory);
  if (overlong) RefuseLongPath(rt, directory);
  CheckPathLength(rt, directory, kLongestFileName);
}

// A variable that is set to a text, not empty.
std::optional<std::string> Variable(Host& host, const char* name) {
  std::optional<std::string> value = host.GetEnvironment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> ConfigurationPlaces(Host& host, std::string_view program_path) {
  std::vector<std::string> places{StripExtension(program_path) + ".CFG"};
  if (std::optional<std::string> named = Variable(host, "CORVANE_CFG")) {
    // A name without a directory is in the working directory, which is then HomeDir (a
    // directory part of "" would be the root).
    places.push_back(DirOf(*named).empty() ? "./" + *named : *named);
  }
  // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
  std::optional<std::string> base = Variable(host, "XDG_CONFIG_HOME");
  if (base && base->front() != '/') base.reset();
  if (!base) {
    if (std::optional<std::string> user_home = Variable(host, "HOME")) base = *user_home + "/.config";
  }
  if (base) {
    EnsureTrailingSeparator(*base);
    places.push_back(*base + "corvane/corvane.CFG");
  }
  return places;
}

void ReadConfiguration(Runtime& rt, std::string_view program_path, Locations& locations) {
  const std::vector<std::string> places = ConfigurationPlaces(rt.host, program_path);
  CheckPathLength(rt, places.front());

  // The stream closes the file at the end of the scope, so an early program end leaves no
  // handle open.
  StreamFile file(rt);
  for (const std::string& place : places) {
    locations.cfg_path = place;
    // One window holds all that is ever read.
    if (file.Open(place, OpenMode(Access::kRead), StreamWindow{.bytes = kReadLimit}) == kDosOk)
      break;
  }
  if (!file.is_open()) {
    std::string looked_at;
    for (const std::string& place : places)
      looked_at += (looked_at.empty() ? "" : " or ") + place;
    locations.cfg_path = places.front();
    EndWithLineAndPrompt(rt.console, "Unable to open Corvane configuration file: " + looked_at);
  }
  ConfigurationText text(file);
  bool packet_overlong = false;
  bool reply_overlong = false;
  locations.packet_dir = text.ReadLine(packet_overlong);
  locations.reply_dir = text.ReadLine(reply_overlong);
  // The lines after the directories hold settings; a line that is none is passed over, as
  // every such line was before there were settings.
  for (bool more = true; more;) {
    bool overlong = false;
    const std::string line = text.ReadLine(overlong);
    more = text.More();
    if (!overlong) ApplyConfigurationSetting(line, locations.output);
  }
  file.Close();

  FinishDirectory(rt, locations.packet_dir, packet_overlong);
  FinishDirectory(rt, locations.reply_dir, reply_overlong);
}

}  // namespace corvane
