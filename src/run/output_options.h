// How a run writes its outputs beyond the classic bytes: from the classic command line's
// options, the configuration file's settings, or the archive form's defaults.
#pragma once

#include <string>

namespace corvane {

struct OutputOptions {
  // QWKE lines, control lines kept, HEADERS.DAT, TOREADER.EXT, read state, text in CP437.
  bool extended = false;
  // With extended: a UTF-8 text stays UTF-8, its lines ended by LF.
  bool utf8 = false;
  // Where the list of what could not be carried goes; empty: nowhere.
  std::string loss_report;

  bool Classic() const { return !extended && loss_report.empty(); }
};

}  // namespace corvane
