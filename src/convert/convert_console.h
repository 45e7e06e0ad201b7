// The console of a conversion run by the archive form: the listing is not shown (the form
// reports what it wrote instead), the conversion's messages and warnings are kept for the
// report, and a key wait after a failure ends at once, since nobody is asked.
#pragma once

#include <string>
#include <vector>

#include "run/console.h"

namespace corvane {

class ConvertConsole final : public Console {
 public:
  void Write(std::string_view text) override;
  void WriteLine(std::string_view text) override;
  int ReadKey() override;
  void WriteAt(int column, int row, std::string_view text) override;

  // The lines the conversion wrote as messages, in order (the key prompt left out).
  const std::vector<std::string>& notices() const { return notices_; }

 private:
  std::vector<std::string> notices_;
};

// Ends the run through the usual end when Ctrl-C, SIGTERM or SIGHUP arrived (255, 143,
// 129); the form calls it between steps, the console at every write.
void EndOnSignal();

}  // namespace corvane
