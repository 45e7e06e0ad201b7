// The reflow of message texts into QWK lines, the inner loop of BW-QWK, against a plain
// copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_fixture.h"
#include "modes/bw_qwk/message_text.h"

namespace corvane::bench {
namespace {

void Reflow(benchmark::State& state, packetgen::MessageSize size) {
  // Generated and loaded before the loop, so packet making and file reads stay out of the timing.
  const PacketTexts texts = LoadGeneratedTexts(8 << 20, size);
  // One buffer serves the messages in turn. It is sized for a text of 0xFFFF (65,535) bytes, the
  // longest a message here may have.
  std::vector<std::uint8_t> out(ReflowBound(0xFFFF));
  for (auto _ : state) {
    std::size_t written = 0;
    for (const PacketTexts::Message& m : texts.messages) {
      const std::uint8_t* text = texts.dat.data() + m.offset;
      // The text is built at the start of out, over the previous message's, and FinishMessageText
      // then works on it in place, given the length just returned.
      std::size_t length = BuildMessageText(text, m.length, 2, m.subject, out.data());
      written += FinishMessageText(out.data(), length);
    }
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  // Counts .DAT bytes taken in, not QWK bytes produced, so the rate compares directly with
  // BM_CopyBaseline.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.dat.size()));
  state.counters["messages"] = static_cast<double>(texts.messages.size());
}

void BM_BuildMessageText_Typical(benchmark::State& state) { Reflow(state, packetgen::MessageSize::kTypical); }
void BM_BuildMessageText_Small(benchmark::State& state) { Reflow(state, packetgen::MessageSize::kSmall); }

void BM_CopyBaseline(benchmark::State& state) {
  const PacketTexts texts = LoadGeneratedTexts(8 << 20, packetgen::MessageSize::kTypical);
  std::vector<std::uint8_t> out(ReflowBound(0xFFFF));
  for (auto _ : state) {
    for (const PacketTexts::Message& m : texts.messages) {
      std::memcpy(out.data(), texts.dat.data() + m.offset, m.length);
      // Each copy overwrites the last one; without this the compiler could drop copies as dead
      // stores.
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.dat.size()));
}

BENCHMARK(BM_BuildMessageText_Typical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMessageText_Small)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
