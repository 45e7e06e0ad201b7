/*
 * Turns each kind of program end into a thrown ProgramEnd, so nothing after such a call runs. The
 * ends that report to the console write their text first and throw last, through EndProgram. A
 * run-time failure writes nothing itself and carries its line in the trailer.
 */
#include "run/program_end.h"

#include <cstdio>
#include <utility>

#include "run/console.h"

namespace corvane {

void EndProgram(int exit_code) { throw ProgramEnd{exit_code, {}}; }

void EndProgram(int exit_code, std::string closing_line) {
  throw ProgramEnd{exit_code, std::move(closing_line)};
}

void RuntimeFailure(int failure_number, const char* file_name, int line) {
  char number[8];
  // The remainder bounds the text to three digits (7 gives 007); the exit code below keeps the
  // full number.
  std::snprintf(number, sizeof number, "%03d", failure_number % 1000);
  std::string file = file_name;
  // Keep the location short: the path below src/.
  if (auto at = file.rfind("/src/"); at != std::string::npos) file = file.substr(at + 5);
  throw ProgramEnd{failure_number,
                   std::string("Runtime error ") + number + " at " + file + ":" +
                       std::to_string(line) + "."};
}

ProgramEnd RuntimeFailureEnd(int failure_number, const char* file, int line) {
  // Catching its own throw gives the returned value the same line as a thrown failure.
  try {
    RuntimeFailure(failure_number, file, line);
  } catch (const ProgramEnd& end) {
    return end;
  }
}

void ExitWithPrompt(Console& console, int exit_code) {
  console.Write(kLineEnd);
  console.WriteLine("               <Hit Any Key to Exit>");
  console.ReadKey();
  EndProgram(exit_code);
}

void EndWithLine(Console& console, std::string_view line, int exit_code) {
  console.StartLine();  // never on the end of a listing line or over a progress line
  console.WriteLine(line);
  EndProgram(exit_code);
}

void EndWithLineAndPrompt(Console& console, std::string_view line, int exit_code) {
  console.StartLine();
  console.WriteLine(line);
  ExitWithPrompt(console, exit_code);
}

}  // namespace corvane
