// A call through a reference to an interface beside the same call through a reference to the class, and the same
// for a copy (a retain and a release). The class implements the interface beside another base, as components
// implement their handlers, so the interface is not where the object starts.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/reflect.h"

namespace Bench {

class Pulse {
  ORRIN_INTERFACE(Pulse);

  virtual ~Pulse() = default;
  virtual int64_t Beat(int64_t by) = 0;
};

class Heart : public Orrin::Object, public Pulse {
  ORRIN_CLASS(Heart, Orrin::Object);

 public:
  int64_t Beat(int64_t by) override;
  int64_t total = 0;
};

[[gnu::noinline]] int64_t Heart::Beat(int64_t by) { return total += by; }

}  // namespace Bench

namespace {

using Orrin::Ref;

template <class T>
void CallThrough(benchmark::State& state) {
  const Ref<T> ref = Orrin::New<Bench::Heart>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ref);
    benchmark::DoNotOptimize(ref->Beat(1));
  }
}
BENCHMARK(CallThrough<Bench::Heart>)->Name("call, Ref<T>");
BENCHMARK(CallThrough<Bench::Pulse>)->Name("call, Ref<I>");

template <class T>
void CopyOf(benchmark::State& state) {
  const Ref<T> ref = Orrin::New<Bench::Heart>();
  for (auto _ : state) {
    Ref<T> copy = ref;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(CopyOf<Bench::Heart>)->Name("copy, Ref<T>");
BENCHMARK(CopyOf<Bench::Pulse>)->Name("copy, Ref<I>");

}  // namespace
