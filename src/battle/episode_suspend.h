#pragma once
// A pause on one actor until the player taps: a mask instance is shown over the actor's slot, the slot's mask
// writes an extra stencil bit, and the tap handler swallows taps until the first one ends the pause.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/bundle_request.h"
#include "battle/episode.h"
#include "battle/loading_task.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"

namespace Engine {
class Material;
class SceneObject;
}  // namespace Engine

namespace Orrin::Battle {

class BattleActorNode;
class BattleInput;

class EpisodeSuspend : public Episode {
  ORRIN_CLASS(EpisodeSuspend, Episode);

 public:
  /// The stencil bit that marks the paused slot's mask.
  static constexpr int32_t kSuspendStencilBit = 0x80;

  EpisodeSuspend() = default;

  /// The actor or weapon the pause is shown on.
  uint32_t caster = 0;
  /// True from `Play` until the tap.
  bool suspend = false;
  /// The loaded mask template.
  SCRIPT_NAME(template) Ref<Engine::SceneObject> template_;
  /// The mask instance shown during the pause.
  Ref<Engine::SceneObject> maskGo;
  std::optional<std::string> res;
  LoadingState state = LoadingState::Unloaded;
  /// The node the paused participant stands on.
  Ref<BattleActorNode> node;
  /// The mask renderer's own copy of its material while the pause is shown.
  Ref<Engine::Material> mat;
  /// The mask's shared material, restored afterwards.
  Ref<Engine::Material> oriMat;

  /// Gives the node's mask renderer its own material with the pause bit set in "_Stencil" and "_StencilWriteMask".
  void InstallMask(Ref<BattleActorNode> node);
  /// Puts the shared material back and destroys the copy.
  void UninstallMask(Ref<BattleActorNode> node);
  /// Ends the pause; true, so the tap reaches no older handler.
  bool OnClick(Engine::Vector2 pos);

  void Load() override;
  void Unload() override;
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  void Play(bool main) override;
  /// While the pause lasts; the poll that finds it over takes the mask away.
  bool IsPlaying() override;
  /// Takes the mask away and lets go of the taps.
  void Stop() override;
  void Clear() override;

 private:
  /// Takes the mask instance and the material copy away, and lets go of the taps.
  void TakeDown();

  /// The input the tap handler is registered with; kept, since the battle scene is gone by `Clear`.
  HOST_ONLY Ref<BattleInput> input_;
  HOST_ONLY BundleRequest request_;
};

}  // namespace Orrin::Battle
