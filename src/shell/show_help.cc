#include "shell/show_help.h"

#include "modes/mode_table.h"
#include "shell/show_usage.h"

namespace corvane {
namespace {

// After the usage text and a line per mode.
constexpr std::string_view kHelp =
    "\n"
    "Configuration, two lines: the packet directory, then the reply directory. The first\n"
    "found of: the program's path with .CFG for its extension, the file $CORVANE_CFG\n"
    "names, $XDG_CONFIG_HOME/corvane/corvane.CFG (~/.config/corvane/corvane.CFG).\n"
    "BBS_ID.INF is copied from the packet directory into the configuration's directory.\n"
    "Further lines may hold the settings extended, utf8 and loss-report FILE.\n"
    "\n"
    "Options of the modes, anywhere on the line:\n"
    "  --extended          BW-QWK keeps long names and subjects (QWKE lines), control\n"
    "                      lines, HEADERS.DAT, TOREADER.EXT, the read state\n"
    "  --utf8              --extended, and UTF-8 texts stay UTF-8\n"
    "  --loss-report FILE  lists what the QWK packet could not carry\n"
    "\n"
    "  corvane convert MYBBS.SU1  archive to archive, MYBBS.QWK (corvane convert --help)\n"
    "  corvane --help     this text\n"
    "  corvane --version  the version\n"
    "See man corvane.\n";

}  // namespace

bool AnswerHelpOrVersion(Host& host, std::span<const std::string> args) {
  if (args.size() != 2) return false;
  if (args[1] == "--help" || args[1] == "-h") {
    std::string text;
    for (const std::string& line : UsageLines()) (text += line) += '\n';
    text += '\n';
    for (const Mode* mode : ListedModes(Modes()))
      text += "  " + std::string(mode->name) + "  " + std::string(mode->takes) + " -> " +
              std::string(mode->writes) + "\n";
    host.WriteStandardOutput(text + std::string(kHelp));
    return true;
  }
  if (args[1] == "--version") {
    host.WriteStandardOutput("corvane " + std::string(kVersion) + "\n");
    return true;
  }
  return false;
}

}  // namespace corvane
