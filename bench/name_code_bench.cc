// NameCode runs once per message in the index walk, on the 25-byte addressee field.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "modes/bw_qwk/indexes.h"
#include "packetgen/random.h"
#include "packetgen/text_maker.h"

namespace corvane::bench {
namespace {

void BM_NameCode(benchmark::State& state) {
  packetgen::Random random(1);
  packetgen::TextMaker text(random);
  std::vector<std::string> fields;
  for (int i = 0; i < 1000; ++i) {
    std::string name = text.PersonName();
    name.resize(25, ' ');  // as the QWK header holds it
    fields.push_back(name);
  }
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(NameCode(field));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fields.size()));
}

BENCHMARK(BM_NameCode);

}  // namespace
}  // namespace corvane::bench
