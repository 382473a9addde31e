/*
 * Ties a bundle load to the generation in which it was requested. `Release` advances the
 * generation, so a result that comes later is seen as stale, unloaded by its own name and not
 * passed to `arrived`.
 */
#include "battle/bundle_request.h"

#include <utility>

#include "core/callback.h"
#include "resources/asset_loader.h"

namespace Orrin::Battle {

void BundleRequest::Start(const std::string& bundle, std::function<void(const Any&)> arrived) {
  std::shared_ptr<State> state = state_;
  const uint32_t generation = state->generation;
  Base::AssetLoader::LoadAssetAsync(
      bundle, "", Callback<void(Any)>([state, generation, bundle, arrived = std::move(arrived)](Any loaded) {
        if (state->generation != generation) {
          Base::AssetLoader::UnloadAssetBundle(bundle, false);
          return;
        }
        // A second request of the same owner before the first arrived gives the first one back.
        if (state->held) Base::AssetLoader::UnloadAssetBundle(*state->held, false);
        // Recorded before `arrived` runs, so that a `Release` made inside it gives this bundle
        // back.
        state->held = bundle;
        arrived(loaded);
      }));
}

void BundleRequest::Release() {
  ++state_->generation;
  if (std::optional<std::string> held = std::exchange(state_->held, std::nullopt))
    Base::AssetLoader::UnloadAssetBundle(*held, false);
}

}  // namespace Orrin::Battle
