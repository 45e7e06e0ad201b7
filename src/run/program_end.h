// The one way the program ends once start-up has begun. Every end (the normal one,
// ExitWithPrompt, the direct ends, Ctrl-Break, a run-time failure) throws ProgramEnd, which
// the shell catches, runs ExitHandler once, writes any trailer and returns the exit code.
// So a conversion can be run in-process by a test or a fuzzer.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitNoMemory = 99;
inline constexpr int kExitCtrlBreak = 255;
inline constexpr int kRuntimeRangeError = 201;
inline constexpr int kRuntimeHeapExhausted = 203;
// An exception that nothing else handles, as the language runtime numbers it.
inline constexpr int kRuntimeUnhandledException = 217;

struct ProgramEnd {
  int exit_code = 0;
  // Written after ExitHandler has restored the screen (the run-time failure line, or the
  // closing line of another end).
  std::string trailer;
};

// Ends the program with the code, with nothing more written.
[[noreturn]] void EndProgram(int exit_code);
// Ends the program with the code; the line goes to standard error once the screen is back.
[[noreturn]] void EndProgram(int exit_code, std::string closing_line);

// The run-time failure end: exit code = failure number, then after ExitHandler the line
// "Runtime error NNN at <file>:<line>." is written.
// The location is the caller's (builtins rather than std::source_location, which clang 14
// cannot give with this standard library).
[[noreturn]] void RuntimeFailure(int failure_number, const char* file = __builtin_FILE(),
                                 int line = __builtin_LINE());
// The same end as a value, for failures that arrive as C++ exceptions and are caught at
// the top of a run (the location is the catching code's).
ProgramEnd RuntimeFailureEnd(int failure_number, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE());

class Console;
// Part of every reported failure: a line end, the key prompt, one key, then the end.
[[noreturn]] void ExitWithPrompt(Console& console, int exit_code);

// A reported failure: the line, on a line of its own, then the end, without and with the
// key prompt.
[[noreturn]] void EndWithLine(Console& console, std::string_view line,
                              int exit_code = kExitFailure);
[[noreturn]] void EndWithLineAndPrompt(Console& console, std::string_view line,
                                       int exit_code = kExitFailure);

}  // namespace corvane
