// The words of a program's help text that other files must keep up with: its options and
// its run modes.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace corvane::testing {

// The standard output of argv (argv[0] is the program file); fails the test unless it
// exits with 0.
std::string HelpText(const std::vector<std::string>& argv);

// The words that begin with "-" after a blank or a bracket: "--quiet", "-o".
std::set<std::string> OptionsNamedIn(const std::string& text);

// The run modes that begin an indented line: "  BW-QWK  ...".
std::set<std::string> ModesNamedIn(const std::string& text);

}  // namespace corvane::testing
