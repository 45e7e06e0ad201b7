// Shared set-up of the micro-benchmarks: a generated packet read into memory, and a
// run-time whose console swallows the listing. Scratch directories are the tests' TempDir.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "packetgen/text_maker.h"
#include "run/console.h"
#include "run/runtime.h"
#include "testing/temp_dir.h"

namespace corvane::bench {

using ScratchDir = testing::TempDir;

class NullConsole final : public Console {
 public:
  void Write(std::string_view) override {}
  int ReadKey() override { return -1; }
  void WriteAt(int, int, std::string_view) override {}
};

// A host and a run-time around a NullConsole.
struct BenchRuntime {
  BenchRuntime();
  std::unique_ptr<Host> host;
  NullConsole console;
  Runtime rt;
};

// The messages of a generated Blue Wave packet of about `bytes` bytes, in memory.
struct PacketTexts {
  std::vector<std::uint8_t> dat;
  struct Message {
    std::uint32_t offset, length;
    std::string subject;
  };
  std::vector<Message> messages;
};
PacketTexts LoadGeneratedTexts(std::uint64_t bytes, packetgen::MessageSize size);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace corvane::bench
