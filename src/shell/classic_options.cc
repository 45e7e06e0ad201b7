/*
 * Gathers output settings from the command line's words and from single configuration lines into
 * OutputOptions values, then joins the two. Splitting keeps the other words in order, so the board
 * and the mode can be found by position afterwards. Merging only adds: a switch that is on in
 * either source stays on.
 */
#include "shell/classic_options.h"

#include "run/text.h"

namespace corvane {
namespace {

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // substr throws when it starts at npos, so an all-blank text has to leave here.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

ClassicCommandLine SplitClassicOptions(std::span<const std::string> args) {
  ClassicCommandLine line;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& word = args[k];
    // At k = 0 stands the program name, which stays a word however it is spelled.
    if (k > 0 && word == "--extended") {
      line.options.extended = true;
    } else if (k > 0 && word == "--utf8") {
      line.options.extended = line.options.utf8 = true;
    } else if (k > 0 && word == "--loss-report") {
      if (k + 1 >= args.size() || args[k + 1].empty()) {
        line.wrong = true;
      } else {
        // The file word is consumed unexamined: "--loss-report --utf8" names a file "--utf8".
        line.options.loss_report = args[++k];
      }
    } else {
      line.words.push_back(word);
    }
  }
  return line;
}

bool ApplyConfigurationSetting(std::string_view line, OutputOptions& options) {
  std::string_view setting = Trimmed(line);
  if (setting.starts_with("--")) setting.remove_prefix(2);
  const std::size_t blank = setting.find_first_of(" \t");
  const std::string_view keyword = setting.substr(0, blank);
  const std::string_view value =
      blank == std::string_view::npos ? std::string_view{} : Trimmed(setting.substr(blank));
  // A switch followed by anything, as in "extended yes", is no setting.
  if (value.empty() && EqualIgnoringCase(keyword, "extended")) {
    options.extended = true;
  } else if (value.empty() && EqualIgnoringCase(keyword, "utf8")) {
    options.extended = options.utf8 = true;
  } else if (!value.empty() && EqualIgnoringCase(keyword, "loss-report")) {
    options.loss_report = std::string(value);
  } else {
    return false;
  }
  return true;
}

OutputOptions MergeOutputOptions(const OutputOptions& configured, const OutputOptions& given) {
  OutputOptions merged = configured;
  merged.extended = configured.extended || given.extended;
  merged.utf8 = configured.utf8 || given.utf8;
  // The command line's file replaces the configured one; empty means none was given.
  if (!given.loss_report.empty()) merged.loss_report = given.loss_report;
  return merged;
}

}  // namespace corvane
