/*
 * Decides by name alone whether a directory entry belongs to the program. HasOwnFileName brings
 * the entry, the commit record's name and the board id to upper case, then strips kept-set numbers
 * one at a time, asking IsOwnBaseName about each shorter name.
 */
#include "formats/own_files.h"

#include <algorithm>
#include <string>

#include "host/temporary_names.h"
#include "files/commit_record.h"
#include "run/text.h"

namespace corvane {
namespace {

// Empty text is refused, so ".NDX" is no index file and a name ending in a dot has no kept-set
// number.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// name is upper case and carries no kept-set number.
bool IsOwnBaseName(std::string_view name, std::string_view bbs_id) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = name.substr(dot + 1);
  for (std::string_view packet_file : {"INF", "UPI", "UPL", "MIX", "FTI", "DAT", "XTI"})
    if (extension == packet_file) return true;
  if (extension == "NDX") return stem == "PERSONAL" || AllDigits(stem);
  if (extension == "EXT") return stem == "TOREADER";
  return extension == "MSG" && stem == bbs_id;
}

}  // namespace

bool HasOwnFileName(std::string_view entry, std::string_view bbs_id) {
  if (IsHiddenTemporaryName(entry)) return true;
  std::string name(entry);
  UpperCase(name);
  std::string record(kCommitRecordName);
  UpperCase(record);
  if (name == record) return true;
  std::string id(bbs_id);
  UpperCase(id);
  // An earlier set kept aside is NAME.1, NAME.2 ... (and a kept one kept again NAME.1.1).
  while (true) {
    // With the id BOARD, "board.msg.1.2" is tried as BOARD.MSG.1.2, BOARD.MSG.1 and BOARD.MSG,
    // which matches. Each pass shortens the name, so the loop ends.
    if (IsOwnBaseName(name, id)) return true;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || !AllDigits(std::string_view(name).substr(dot + 1))) return false;
    name.resize(dot);
  }
}

}  // namespace corvane
