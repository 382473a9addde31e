#pragma once
// A cutscene shown over the battle: an instance of the cutscene template under the battle scene, whose cutscene
// player takes the battle input until it ends.

#include <optional>
#include <string>

#include "battle/bundle_request.h"
#include "battle/episode.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::Battle {

class BattleCutscene;
class BattleInput;

class EpisodeCutscene : public Episode {
  ORRIN_CLASS(EpisodeCutscene, Episode);

 public:
  EpisodeCutscene() = default;

  std::optional<std::string> res;
  /// The loaded cutscene template.
  SCRIPT_NAME(template) Ref<Engine::SceneObject> template_;
  /// The cutscene player of the instance being shown.
  Ref<BattleCutscene> cutscene;

  void Load() override;
  /// Gives the bundle back, once per request, and forgets the template.
  void Unload() override;
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  /// Shows an instance and starts its cutscene player; a cutscene still shown is stopped first.
  void Play(bool main) override;
  /// While the cutscene plays; the poll that finds it ended gives the input back and destroys the instance.
  bool IsPlaying() override;
  void Stop() override;
  /// Stops a cutscene that is still shown.
  void Clear() override;

 private:
  /// Gives the input back and destroys the shown instance.
  void TakeDown();

  /// The input the cutscene player took; kept, since the battle scene is gone by `Clear`.
  HOST_ONLY Ref<BattleInput> input_;
  HOST_ONLY BundleRequest request_;
};

}  // namespace Orrin::Battle
