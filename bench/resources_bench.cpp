// The file catalogue's read and write of a whole game's bundle list, at a tenth and at full size: the cost should
// grow with the rows, no faster.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/format.h"
#include "resources/hash_check.h"

namespace {

using Orrin::Base::hashCheck;

/// A catalogue of `rows` bundles with rows shaped as the packer writes them.
std::string MakeCatalogue(int64_t rows) {
  std::string text = R"({"isDirty":false,"list":{)";
  for (int64_t i = 0; i < rows; ++i) {
    if (i > 0) text += ',';
    text += Orrin::Format(R"("ui/panel{0}":["7","{1:x32}","{2}","{3}","{4}"])", i, i * 2654435761u, 1000 + i,
                          3000000000u + i, 17 + i);
  }
  return text + "}}";
}

void ParseAndSave(benchmark::State& state) {
  const std::string text = MakeCatalogue(state.range(0));
  for (auto _ : state) {
    const Orrin::Ref<hashCheck> catalogue = hashCheck::Parse(text);
    benchmark::DoNotOptimize(catalogue->ToJsonText(0, true));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ParseAndSave)->Arg(800)->Arg(8000)->Complexity(benchmark::oN);

}  // namespace
