/*
 * Generates a Blue Wave packet into a scratch directory and loads its texts and message index into
 * memory, where a benchmark can work on them without file access. BenchRuntime supplies the host,
 * console and run-time for benchmarks that run file code.
 */
#include "bench_fixture.h"

#include <fstream>
#include <iterator>

#include "formats/blue_wave_mail.h"
#include "formats/qwk_message.h"
#include "packetgen/blue_wave_packet.h"
#include "formats/little_endian.h"

namespace corvane::bench {

// Members are built in declaration order, so host must stay declared ahead of rt, whose
// initialiser dereferences it.
BenchRuntime::BenchRuntime() : host(MakePosixHost("corvane")), rt{*host, console, {}} {}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

PacketTexts LoadGeneratedTexts(std::uint64_t bytes, packetgen::MessageSize size) {
  ScratchDir scratch;
  packetgen::BlueWaveOptions options;
  options.size = bytes;
  options.message_size = size;
  options.dir = scratch.dir();
  packetgen::WriteBlueWavePacket(options);
  PacketTexts texts;
  texts.dat = ReadFileBytes(scratch.path() / "BENCH.DAT");
  const std::vector<std::uint8_t> fti = ReadFileBytes(scratch.path() / "BENCH.FTI");
  // A partial record at the end is skipped; an empty index gives no messages.
  for (std::size_t r = 0; r + fti::kRecordSize <= fti.size(); r += fti::kRecordSize) {
    const std::uint8_t* record = fti.data() + r;
    texts.messages.push_back({GetLong(record + fti::kTextOffset), GetLong(record + fti::kTextLength),
                              std::string(FieldText(record + fti::kSubject, fti::kSubjectWidth))});
  }
  return texts;
}

}  // namespace corvane::bench
