// The cost of a hook slot: a method whose slot is empty against the same method without one.

#include <benchmark/benchmark.h>

#include "core/reflect.h"

namespace {

class Counter {
 public:
  [[gnu::noinline]] int Add(int value) { return total += value; }
  int total = 0;
};

class HookedCounter : public Orrin::Object {
  ORRIN_CLASS(HookedCounter, Object);

 public:
  [[gnu::noinline]] int Add(int value);
  int total = 0;
};

int HookedCounter::Add(int value) {
  HOOK(Add, value);
  return total += value;
}

void MethodWithoutSlot(benchmark::State& state) {
  Counter counter;
  for (auto _ : state) benchmark::DoNotOptimize(counter.Add(1));
}
BENCHMARK(MethodWithoutSlot);

void MethodWithEmptySlot(benchmark::State& state) {
  HookedCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(counter.Add(1));
}
BENCHMARK(MethodWithEmptySlot);

}  // namespace
