/*
 * Tests the words in a fixed order and returns at the first mistake found, so the order decides
 * which hint appears. Option mistakes come before any count of words. A third word that SelectMode
 * accepts then ends the search without a hint; otherwise the first word is tried as a mode, and
 * what remains is a missing or unknown mode.
 */
#include "shell/mistake_hint.h"

#include "shell/select_run_mode.h"
#include "run/text.h"

namespace corvane {
namespace {

// The mode named exactly, in any letter case: a BBS_ID that merely holds a piece of a
// mode's name is a board's.
const Mode* ModeNamed(std::span<const Mode> modes, std::string word) {
  UpperCase(word);
  for (const Mode& mode : modes)
    if (mode.name == word) return &mode;
  return nullptr;
}

std::string ModeList(std::span<const Mode> modes) {
  std::string list;
  // The separator is chosen while the list is still empty for the first name, so none leads.
  for (const Mode* mode : ListedModes(modes)) (list += list.empty() ? "" : ", ") += mode->name;
  return list;
}

}  // namespace

std::optional<std::string> MistakeHint(std::span<const std::string> words, std::span<const Mode> modes,
                                       bool wrong_option) {
  if (wrong_option) return "corvane: --loss-report needs a FILE: corvane BLUEWAVE BW-QWK --loss-report LOSSES.TXT";
  // A lone "-" is not taken for an option.
  for (std::size_t k = 1; k < words.size(); ++k)
    if (words[k].size() > 1 && words[k][0] == '-')
      return "corvane: unknown option " + words[k] +
             ": the options are --extended, --utf8 and --loss-report FILE (see corvane --help)";
  if (words.size() < 2) return "corvane: no board and mode given: corvane BLUEWAVE BW-QWK, or corvane convert FILE";
  if (words.size() == 2 && EqualIgnoringCase(words[1], "help"))
    return "corvane: help is no board: corvane --help shows the help, corvane BLUEWAVE BW-QWK converts";
  // Tested before the swapped order below, so a board named like a mode gets no hint.
  const bool mode_given = words.size() >= 3 && SelectMode(modes, words[2]) != nullptr;
  if (mode_given) return std::nullopt;
  if (const Mode* first = ModeNamed(modes, words[1])) {
    // "corvane bw-qwk myboard" is answered with "corvane myboard BW-QWK".
    const std::string board = words.size() >= 3 ? words[2] : "BLUEWAVE";
    return "corvane: " + std::string(first->name) + " is a mode, and the BBS_ID comes first: corvane " +
           board + " " + std::string(first->name);
  }
  if (words.size() == 2)
    return "corvane: no mode after " + words[1] + " (" + ModeList(modes) + "): corvane " + words[1] +
           " BW-QWK, or corvane convert " + words[1] + " for an archive";
  return "corvane: " + words[2] + " is not a mode (" + ModeList(modes) + "): corvane " + words[1] +
         " BW-QWK, or corvane convert " + words[2] + " for an archive";
}

}  // namespace corvane
