// The output options of the classic form, which may stand anywhere on its command line
// ("corvane MYBBS BW-QWK --extended"), and the same settings on the configuration file's
// lines after the two directories ("extended", "utf8", "loss-report FILE").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/output_options.h"

namespace corvane {

struct ClassicCommandLine {
  std::vector<std::string> words;  // the program, BBS_ID, the mode: what the options left
  OutputOptions options;
  bool wrong = false;  // --loss-report without its file
};

// The words "--extended", "--utf8" (which implies --extended) and "--loss-report FILE" are
// taken out; every other word stays, in order.
ClassicCommandLine SplitClassicOptions(std::span<const std::string> args);

// One configuration line after the directories: "extended", "utf8" or "loss-report FILE",
// in any letter case, with or without "--" in front, blanks around it ignored. Any other
// line is no setting and changes nothing, as such lines always did. Returns whether it was one.
bool ApplyConfigurationSetting(std::string_view line, OutputOptions& options);

// The configuration's settings with the command line's added.
OutputOptions MergeOutputOptions(const OutputOptions& configured, const OutputOptions& given);

}  // namespace corvane
