// A whole BW-QWK run in-process on a generated packet, for profiling the run as one piece
// (perf record -e cpu-clock ./corvane_benchmarks --benchmark_filter=Convert).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_fixture.h"
#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "packetgen/blue_wave_packet.h"
#include "run/program_end.h"

namespace corvane::bench {
namespace {

void BM_ConvertBlueWaveToQwk(benchmark::State& state) {
  ScratchDir source, run;
  packetgen::BlueWaveOptions options;
  options.size = static_cast<std::uint64_t>(state.range(0)) << 20;
  options.dir = source.dir();
  packetgen::WriteBlueWavePacket(options);
  const std::uint64_t dat_bytes = std::filesystem::file_size(source.path() / "BENCH.DAT");
  BenchRuntime bench;
  Locations locations;
  locations.packet_dir = locations.reply_dir = locations.home_dir = run.dir();
  locations.bbs_id = "BENCH";
  locations.inf_copy_path = run.dir() + "BENCH.INF";
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& entry : std::filesystem::directory_iterator(run.path())) std::filesystem::remove(entry);
    for (const char* ext : {".INF", ".MIX", ".FTI", ".DAT"}) {
      std::filesystem::create_hard_link(source.path() / (std::string("BENCH") + ext),
                                        run.path() / (std::string("BENCH") + ext));
    }
    state.ResumeTiming();
    try {
      RunBlueWaveToQwk(bench.rt, locations);
    } catch (const ProgramEnd& end) {
      state.SkipWithError("the conversion ended the program");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dat_bytes));
}

BENCHMARK(BM_ConvertBlueWaveToQwk)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvane::bench
