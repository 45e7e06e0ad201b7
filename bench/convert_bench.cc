// A whole BW-QWK run in-process on a generated packet, for profiling the run as one piece
// (perf record -e cpu-clock ./corvane_benchmarks --benchmark_filter=Convert). The CPU
// column is the time of the benchmark's own thread, the one that converts; the block reads
// and writes run on threads of their own and are not in it. ns_per_byte and ns_per_message
// give that thread's time (its rusage) per .DAT byte and per message; user_ns_per_byte and
// user_ns_per_message its user part alone, without the system calls and page faults.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "formats/blue_wave_mail.h"
#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "packetgen/blue_wave_packet.h"
#include "run/program_end.h"

namespace corvane::bench {
namespace {

struct ThreadTimes {
  double user = 0, total = 0;  // seconds
};

ThreadTimes ThreadSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

void ConvertBlueWaveToQwk(benchmark::State& state, packetgen::MessageSize size, bool extended) {
  ScratchDir source, run;
  packetgen::BlueWaveOptions options;
  options.size = static_cast<std::uint64_t>(state.range(0)) << 20;
  options.message_size = size;
  options.dir = source.dir();
  packetgen::WriteBlueWavePacket(options);
  const std::uint64_t dat_bytes = std::filesystem::file_size(source.path() / "BENCH.DAT");
  const std::uint64_t messages =
      std::filesystem::file_size(source.path() / "BENCH.FTI") / fti::kRecordSize;
  BenchRuntime bench;
  Locations locations;
  locations.packet_dir = locations.reply_dir = locations.home_dir = run.dir();
  locations.bbs_id = "BENCH";
  locations.inf_copy_path = run.dir() + "BENCH.INF";
  locations.output.extended = extended;
  ThreadTimes spent;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : std::filesystem::directory_iterator(run.path()))
      std::filesystem::remove(entry);
    // Copies, not links: an input with a second name is refused.
    for (const char* ext : {".INF", ".MIX", ".FTI", ".DAT"}) {
      std::filesystem::copy_file(source.path() / (std::string("BENCH") + ext),
                                 run.path() / (std::string("BENCH") + ext));
    }
    state.ResumeTiming();
    const ThreadTimes start = ThreadSeconds();
    try {
      RunBlueWaveToQwk(bench.rt, locations);
      const ThreadTimes end = ThreadSeconds();
      spent.user += end.user - start.user;
      spent.total += end.total - start.total;
    } catch (const ProgramEnd& end) {
      state.SkipWithError("the conversion ended the program");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dat_bytes));
  const double runs = static_cast<double>(state.iterations());
  const double bytes = runs * static_cast<double>(dat_bytes);
  const double count = runs * static_cast<double>(messages);
  state.counters["ns_per_byte"] = 1e9 * spent.total / bytes;
  state.counters["ns_per_message"] = 1e9 * spent.total / count;
  state.counters["user_ns_per_byte"] = 1e9 * spent.user / bytes;
  state.counters["user_ns_per_message"] = 1e9 * spent.user / count;
}

void BM_ConvertBlueWaveToQwk_Typical(benchmark::State& state) {
  ConvertBlueWaveToQwk(state, packetgen::MessageSize::kTypical, false);
}
void BM_ConvertBlueWaveToQwk_Small(benchmark::State& state) {
  ConvertBlueWaveToQwk(state, packetgen::MessageSize::kSmall, false);
}
void BM_ConvertBlueWaveToQwk_TypicalExtended(benchmark::State& state) {
  ConvertBlueWaveToQwk(state, packetgen::MessageSize::kTypical, true);
}
void BM_ConvertBlueWaveToQwk_SmallExtended(benchmark::State& state) {
  ConvertBlueWaveToQwk(state, packetgen::MessageSize::kSmall, true);
}

BENCHMARK(BM_ConvertBlueWaveToQwk_Typical)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBlueWaveToQwk_Small)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBlueWaveToQwk_TypicalExtended)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertBlueWaveToQwk_SmallExtended)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::bench
