// The command line of the archive form: corvane convert ARCHIVE [-o DIR] [--inf FILE] [--quiet]
// [--classic | --utf8] [--loss-report FILE].
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

struct ConvertOptions {
  std::string archive;
  std::string output_dir;  // empty: beside the archive
  std::string inf_file;    // empty: the kept copy, if any
  bool quiet = false;
  bool help = false;
  bool version = false;
  // The archive form writes the extended output unless --classic asks for today's bytes.
  bool classic = false;
  bool utf8 = false;
  std::string loss_report;
  // --expect: the kinds the archive must hold whatever its name (empty: its name decides).
  std::string expect;
};

inline constexpr std::string_view kConvertUsage =
    "Usage: corvane convert ARCHIVE [-o DIR] [--inf FILE] [--quiet] [--expect KIND]\n"
    "                       [--classic | --utf8] [--loss-report FILE]\n"
    "\n"
    "Converts a packet archive to the other format, archive to archive:\n"
    "  Blue Wave mail (BBSID.SU1 ...)  -> QWK mail BBSID.QWK\n"
    "  QWK replies    (BBSID.REP)      -> Blue Wave replies BBSID.NEW\n"
    "  Blue Wave replies (BBSID.NEW)   -> QWK replies BBSID.REP\n"
    "\n"
    "  -o DIR      write the new archive into DIR (default: beside ARCHIVE)\n"
    "  --inf FILE  the mail packet's BBSID.INF for a reply archive (default: the copy\n"
    "              kept when its mail packet was converted)\n"
    "  --quiet     no report lines; warnings and errors still go to standard error\n"
    "  --expect KIND  refuse the archive unless it holds this kind, whatever its name:\n"
    "              mail, replies, blue-wave-mail, qwk-mail, blue-wave-replies, qwk-replies\n"
    "              (without it, a name ending .SU0-.SA9 or .QWK must hold mail, .NEW Blue\n"
    "              Wave replies, .REP QWK replies; other names: whatever it holds)\n"
    "  --classic   QWK mail as the classic form writes it: names and subjects cut to 25,\n"
    "              control lines shown, no HEADERS.DAT or TOREADER.EXT\n"
    "  --utf8      keep a UTF-8 text in UTF-8 (lines end in LF) instead of code page 437\n"
    "  --loss-report FILE  list what the QWK mail could not carry, a line per loss\n"
    "  --help      this text; --version the version\n";

// The arguments after "convert". nullopt with *error set on a wrong command line.
std::optional<ConvertOptions> ParseConvertOptions(std::span<const std::string> arguments,
                                                  std::string* error);

}  // namespace corvane
