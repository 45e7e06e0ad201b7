#include "shell/read_configuration.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "shell/path_length.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {
namespace {

// A configuration line longer than this is not a path on any host; the rest of it is
// skipped rather than held, and the line is refused.
constexpr std::size_t kLineKeepLimit = kHostPathLimit + 1024;

// Reads a host text file byte by byte through a small buffer and closes it at the end of
// the scope, so an early program end leaves no handle open.
class ConfigurationText {
 public:
  ConfigurationText(Runtime& rt, FileHandle handle) : rt_(rt), handle_(handle) {}
  ~ConfigurationText() {
    if (handle_ != kNoFile) rt_.host.CloseFile(handle_);
  }
  ConfigurationText(const ConfigurationText&) = delete;
  ConfigurationText& operator=(const ConfigurationText&) = delete;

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

  void Close() {
    const int error = rt_.host.CloseFile(handle_);
    handle_ = kNoFile;
    if (error != kDosOk) RuntimeFailure(error);
  }

 private:
  // The next byte, or -1 at the end of the file or after a Ctrl-Z.
  int Peek() {
    if (ended_) return -1;
    if (offset_ == filled_) {
      std::size_t transferred = 0;
      const int error = rt_.host.ReadFile(handle_, buffer_.data(), buffer_.size(), &transferred);
      if (error != kDosOk) RuntimeFailure(error);
      offset_ = 0;
      filled_ = transferred;
      if (filled_ == 0) {
        ended_ = true;
        return -1;
      }
    }
    const auto c = static_cast<unsigned char>(buffer_[offset_]);
    if (c == kCtrlZ) {
      ended_ = true;
      return -1;
    }
    return c;
  }

  int Next() {
    const int c = Peek();
    if (c >= 0) ++offset_;
    return c;
  }

  Runtime& rt_;
  FileHandle handle_;
  std::array<char, 512> buffer_{};
  std::size_t offset_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

void FinishDirectory(Runtime& rt, std::string& directory, bool overlong) {
  RTrim(directory);
  EnsureTrailingSeparator(directory);
  if (overlong) RefuseLongPath(rt, directory);
  CheckPathLength(rt, directory, kLongestFileName);
}

// A variable that is set to a text, not empty.
std::optional<std::string> Variable(Runtime& rt, const char* name) {
  std::optional<std::string> value = rt.host.GetEnvironment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> ConfigurationPlaces(Runtime& rt, std::string_view program_path) {
  std::vector<std::string> places{StripExtension(program_path) + ".CFG"};
  if (std::optional<std::string> named = Variable(rt, "CORVANE_CFG")) {
    // A name without a directory is in the working directory, which is then HomeDir (a
    // directory part of "" would be the root).
    places.push_back(DirOf(*named).empty() ? "./" + *named : *named);
  }
  // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
  std::optional<std::string> base = Variable(rt, "XDG_CONFIG_HOME");
  if (base && base->front() != '/') base.reset();
  if (!base) {
    if (std::optional<std::string> user_home = Variable(rt, "HOME")) base = *user_home + "/.config";
  }
  if (base) {
    EnsureTrailingSeparator(*base);
    places.push_back(*base + "corvane/corvane.CFG");
  }
  return places;
}

void ReadConfiguration(Runtime& rt, std::string_view program_path, Locations& locations) {
  const std::vector<std::string> places = ConfigurationPlaces(rt, program_path);
  CheckPathLength(rt, places.front());

  FileHandle handle = kNoFile;
  for (const std::string& place : places) {
    locations.cfg_path = place;
    if (rt.host.OpenFile(place, Access::kRead, &handle) == kDosOk) break;
    handle = kNoFile;
  }
  if (handle == kNoFile) {
    std::string looked_at;
    for (const std::string& place : places)
      looked_at += (looked_at.empty() ? "" : " or ") + place;
    locations.cfg_path = places.front();
    EndWithLineAndPrompt(rt.console, "Unable to open Corvane configuration file: " + looked_at);
  }
  ConfigurationText text(rt, handle);
  bool packet_overlong = false;
  bool reply_overlong = false;
  locations.packet_dir = text.ReadLine(packet_overlong);
  locations.reply_dir = text.ReadLine(reply_overlong);
  text.Close();

  FinishDirectory(rt, locations.packet_dir, packet_overlong);
  FinishDirectory(rt, locations.reply_dir, reply_overlong);
}

}  // namespace corvane
