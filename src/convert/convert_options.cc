/*
 * Turns the arguments into a ConvertOptions in one pass from left to right, then checks the rules
 * that span several options. The first fault ends the parse with nullopt and a message in *error,
 * which is left untouched on success.
 */
#include "convert/convert_options.h"

#include "convert/packet_kind.h"

namespace corvane {

std::optional<ConvertOptions> ParseConvertOptions(std::span<const std::string> arguments,
                                                  std::string* error) {
  ConvertOptions options;
  bool only_names = false;  // after "--"
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    // Takes the next argument as the option's value and moves k onto it, so the loop does not read
    // it again as an option or archive. Its first character is not looked at: "-o --quiet" gives
    // the directory "--quiet".
    auto value = [&](const char* option) -> std::optional<std::string> {
      if (k + 1 >= arguments.size() || arguments[k + 1].empty()) {
        *error = std::string(option) + " needs a value";
        return std::nullopt;
      }
      return arguments[++k];
    };
    // Only the first "--" is a marker; with "-- -x.rep" the archive is "-x.rep".
    if (!only_names && argument == "--") {
      only_names = true;
    } else if (!only_names && (argument == "-h" || argument == "--help")) {
      options.help = true;
    } else if (!only_names && argument == "--version") {
      options.version = true;
    } else if (!only_names && (argument == "-q" || argument == "--quiet")) {
      options.quiet = true;
    } else if (!only_names && (argument == "-o" || argument == "--output")) {
      auto dir = value("-o");
      if (!dir) return std::nullopt;
      options.output_dir = *dir;
    } else if (!only_names && argument == "--classic") {
      options.classic = true;
    } else if (!only_names && argument == "--utf8") {
      options.utf8 = true;
    } else if (!only_names && argument == "--loss-report") {
      auto file = value("--loss-report");
      if (!file) return std::nullopt;
      options.loss_report = *file;
    } else if (!only_names && argument == "--expect") {
      auto kind = value("--expect");
      if (!kind) return std::nullopt;
      // Checked here, so a returned expect is either empty or a kind FindExpectation knows.
      if (!FindExpectation(*kind)) {
        *error = "--expect " + *kind + ": not a kind (" + ExpectationWords() + ")";
        return std::nullopt;
      }
      options.expect = *kind;
    } else if (!only_names && argument == "--inf") {
      auto file = value("--inf");
      if (!file) return std::nullopt;
      options.inf_file = *file;
    } else if (!only_names && argument.size() > 1 && argument[0] == '-') {
      *error = "unknown option " + argument;
      return std::nullopt;
    } else if (options.archive.empty()) {
      options.archive = argument;
    } else {
      *error = "one archive at a time (" + options.archive + ", " + argument + ")";
      return std::nullopt;
    }
  }
  // Tested after the loop, so the order of the two options does not matter.
  if (options.classic && options.utf8) {
    *error = "--classic and --utf8 do not go together";
    return std::nullopt;
  }
  if (options.archive.empty() && !options.help && !options.version) {
    *error = "no archive named";
    return std::nullopt;
  }
  return options;
}

}  // namespace corvane
