#pragma once
// The prelude or postlude timeline, played on the battle player's event director, with children of its own.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/bundle_request.h"
#include "battle/episode.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Battle {

class EpisodeLudus : public Episode {
  ORRIN_CLASS(EpisodeLudus, Episode);

 public:
  EpisodeLudus() = default;

  /// The bundle that holds the timeline; null: only the children play.
  std::optional<std::string> res;
  Ref<Engine::TimelineAsset> timeline;
  /// The children, played after the timeline starts; appending does not make them this episode's.
  List<Ref<Episode>> subAction;

  /// Binds the timeline's animator outputs to the animator on the battle scene's hub and its placement outputs to
  /// the battle player's object; other outputs stay unbound.
  void BindDirector(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline);

  void Load() override;
  void Unload() override;
  bool IsLoaded() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;
  void Play(bool main) override;
  /// While the event director plays, then while some child plays.
  bool IsPlaying() override;
  void Stop() override;
  void AppendSubEpisode(Ref<Episode> subEpisode, int32_t segment) override;
  void Clear() override;

 private:
  HOST_ONLY BundleRequest request_;
};

}  // namespace Orrin::Battle
