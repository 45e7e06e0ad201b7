// The walk of MESSAGES.DAT through the record file, as the index builder does it:
// read a header, seek past its text blocks, read the next.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench_fixture.h"
#include "formats/qwk_message.h"
#include "files/record_file.h"

namespace corvane::bench {
namespace {

// A file of messages of blocks_per_message blocks each, total_bytes long.
std::string WriteMessagesFile(const ScratchDir& scratch, std::size_t total_bytes, int blocks_per_message) {
  const std::string path = scratch.dir() + "MESSAGES.DAT";
  std::ofstream out(path, std::ios::binary);
  QwkBlock block;
  block.fill(' ');
  out.write(reinterpret_cast<const char*>(block.data()), block.size());
  // The block already written counts towards the total. Messages are written whole, so the file
  // can pass total_bytes, by less than one message.
  for (std::size_t written = kQwkBlockSize; written < total_bytes;) {
    QwkHeader header = QwkHeader::Blank();
    // The count includes the header's own block, hence the text loop below starts at 1.
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, std::to_string(blocks_per_message));
    out.write(reinterpret_cast<const char*>(header.bytes.data()), kQwkBlockSize);
    for (int i = 1; i < blocks_per_message; ++i) out.write(reinterpret_cast<const char*>(block.data()), kQwkBlockSize);
    written += kQwkBlockSize * static_cast<std::size_t>(blocks_per_message);
  }
  return path;
}

void BM_RecordFileWalk(benchmark::State& state) {
  ScratchDir scratch;
  const int blocks = static_cast<int>(state.range(0));
  const std::size_t bytes = 64 << 20;
  const std::string path = WriteMessagesFile(scratch, bytes, blocks);
  BenchRuntime bench;
  for (auto _ : state) {
    // Opened inside the timed loop, so the open and close are part of the measured walk.
    RecordFile file(bench.rt);
    if (!file.Open(path, 512, kQwkBlockSize, 2)) {
      state.SkipWithError("cannot open the packet");
      return;
    }
    QwkHeader header;
    (void)file.Read(header.bytes.data());
    // Block numbers count from 1 and Seek takes them from 0. With 16-block messages the headers
    // are blocks 2, 18, 34, reached by Seek(1), Seek(17), Seek(33).
    std::uint32_t block = 2;
    std::size_t messages = 0;
    for (;;) {
      file.Seek(block - 1);
      if (!file.Read(header.bytes.data()) || file.AtEnd()) break;
      // Blocks() must not be 0 here, or the walk would stay on one header.
      block += static_cast<std::uint32_t>(header.Blocks());
      ++messages;
    }
    file.Close();
    benchmark::DoNotOptimize(messages);
  }
  // The rate is file size walked per second, including the text blocks that are only sought past.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_RecordFileWalk)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
