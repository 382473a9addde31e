// The file catalogue's read and write of a whole game's bundle list, at a tenth and at full size: the cost should
// grow with the rows, no faster. Then the bundle manager's pump pass with 10 and with 1,000 bundles open and nothing
// loading: the pass between two stalled-bundle sweeps should cost the same for both ("vs_10_bundles" is the ratio),
// while the sweep itself, which runs once every few seconds, looks at every record.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/hash_check.h"
#include "resources/loaded_asset_bundle.h"

namespace {

using namespace Orrin;
using Base::AssetBundleManager;
using Base::hashCheck;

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

/// A bundle manager whose records hold `count` open bundles, each referenced once, with nothing loading, waiting or
/// released: a game between two loads.
class OpenBundles {
 public:
  explicit OpenBundles(int64_t count) {
    Engine::Time::SetClock(std::move(owned_));
    holder_ = New<Engine::SceneObject>("AssetBundleManager");
    manager_ = holder_->AddComponent<AssetBundleManager>();
    auto& records = AssetBundleManager::S().m_LoadedAssetBundles;
    records.clear();
    for (int64_t i = 0; i < count; ++i) {
      const std::string name = Format("ui/panel{0}", i);
      const Engine::BundleEntry entry{"t", Engine::AssetKind::Text, "", {'p'}};
      const std::vector<uint8_t> file = Engine::WriteBundle(name, {&entry, 1});
      auto record = New<Base::LoadedAssetBundle>(Engine::CachedBundle(name, Engine::Hash128()), false);
      record->m_AssetBundle = Engine::Bundle::LoadFromMemory(Bytes(std::span<const uint8_t>(file)));
      records[name] = record;
    }
  }
  ~OpenBundles() {
    for (auto& [name, record] : AssetBundleManager::S().m_LoadedAssetBundles) record->m_AssetBundle->Unload(true);
    AssetBundleManager::S().m_LoadedAssetBundles.clear();
    Engine::EngineObject::DestroyNow(holder_);
  }

  void Pass() { manager_->_Update(); }
  /// Moves real time on, so that the next pass is one that sweeps.
  void Advance(double seconds) { clock_->Advance(seconds); }

 private:
  std::unique_ptr<Engine::SteppedClock> owned_ = std::make_unique<Engine::SteppedClock>(1.0 / 60);
  Engine::SteppedClock* clock_ = owned_.get();
  Ref<Engine::SceneObject> holder_;
  Ref<AssetBundleManager> manager_;
};

/// Seconds per pass of the last run with 10 bundles, which the run with 1,000 compares itself with.
double quietPassWith10 = 0.0;
constexpr int64_t kFewBundles = 10;

void QuietPumpPass(benchmark::State& state) {
  OpenBundles bundles(state.range(0));
  bundles.Advance(AssetBundleManager::DELAY_RECALL_TIME);
  bundles.Pass();  // the sweep that is due at once; the passes measured come before the next
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) bundles.Pass();
  const double perPass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  if (state.range(0) == kFewBundles) quietPassWith10 = perPass;
  if (quietPassWith10 > 0.0) state.counters["vs_10_bundles"] = perPass / quietPassWith10;
}
BENCHMARK(QuietPumpPass)->Arg(kFewBundles)->Arg(1000);

/// A pass in which the stalled-bundle sweep runs, as it does once every few seconds.
void SweepingPumpPass(benchmark::State& state) {
  OpenBundles bundles(state.range(0));
  for (auto _ : state) {
    bundles.Advance(AssetBundleManager::DELAY_RECALL_TIME);
    bundles.Pass();
  }
}
BENCHMARK(SweepingPumpPass)->Arg(kFewBundles)->Arg(1000);

}  // namespace
