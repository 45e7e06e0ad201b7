// Console output as plain lines on standard output, for pipes, files and small terminals.
#pragma once

#include <string>

#include "shell/program_console.h"

namespace corvane {

class PlainConsole final : public ProgramConsole {
 public:
  explicit PlainConsole(Host& host) : host_(host) {}
  ~PlainConsole() override;

  void Write(std::string_view text) override;
  int ReadKey() override;
  void WriteAt(int column, int row, std::string_view text) override;
  void DrawMainScreen() override {}
  void RestoreMainScreen(bool failed) override;

 private:
  void EndLine();
  Host& host_;
  std::string line_;
  bool pending_cr_ = false;
};

}  // namespace corvane
