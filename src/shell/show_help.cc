/*
 * Builds and writes the answers to a lone help or version argument. The help text is put together
 * at each call from two fixed pieces with the listed modes of the mode table between them, so a
 * change to that list shows up without an edit here. The result tells the caller whether the
 * argument was answered; false means that nothing was written.
 */
#include "shell/show_help.h"

#include "modes/mode_table.h"

namespace corvane {
namespace {

// The archive form first, the easy path; then the classic form for doors and batch files,
// with a line per mode after it. Every example runs as pasted.
constexpr std::string_view kHelpStart =
    "Usage: corvane convert ARCHIVE [options]\n"
    "       corvane BBS_ID MODE [options]\n"
    "\n"
    "corvane convert finds what a packet archive holds and writes the other format beside it:\n"
    "  corvane convert MYBBS.SU1   Blue Wave mail -> MYBBS.QWK\n"
    "  corvane convert MYBBS.REP   QWK replies -> MYBBS.NEW\n"
    "  corvane convert MYBBS.NEW   Blue Wave replies -> MYBBS.REP\n"
    "  corvane convert MYBBS.QWK   QWK mail -> Blue Wave mail MYBBS.<day><n>\n"
    "Its options: corvane convert --help\n"
    "\n"
    "The classic form, for doors and batch files, converts the files of the board BBS_ID in\n"
    "the directories its configuration names:\n"
    "  corvane MYBBS BW-QWK\n"
    "\n"
    "Modes:\n";

// Opens with an empty line because each mode line before it ends in a single line break.
constexpr std::string_view kHelpEnd =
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
    "  corvane --help     this text\n"
    "  corvane --version  the version\n"
    "See man corvane.\n";

}  // namespace

bool AnswerHelpOrVersion(Host& host, std::span<const std::string> args) {
  // args[0] is the program name, so two entries mean exactly one argument; "corvane convert
  // --help" has three and is not answered here.
  if (args.size() != 2) return false;
  if (args[1] == "--help" || args[1] == "-h") {
    // A mode with name N, takes T and writes W adds the line "  N  T -> W", in the order
    // ListedModes gives.
    std::string text(kHelpStart);
    for (const Mode* mode : ListedModes(Modes()))
      text += "  " + std::string(mode->name) + "  " + std::string(mode->takes) + " -> " +
              std::string(mode->writes) + "\n";
    host.WriteStandardOutput(text + std::string(kHelpEnd));
    return true;
  }
  if (args[1] == "--version") {
    host.WriteStandardOutput("corvane " + std::string(kVersion) + "\n");
    return true;
  }
  return false;
}

}  // namespace corvane
