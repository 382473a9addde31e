#pragma once
// The dim episode: a "light" step darkens the battle with the dim plane and lifts the named participants' cards and
// HUD bars above it; a "dim" step takes them out of the spotlight again and fades the plane out once nobody is lit.
// The set of lit participants is the battle player's, shared by every dim episode.

#include <cstdint>

#include "battle/episode.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/routine.h"

namespace Engine {
class Canvas;
}

namespace Orrin::Battle {

class BattleHud;
class Card;
class DimPlaneRenderer;

class EpisodeDim : public Episode {
  ORRIN_CLASS(EpisodeDim, Episode);

 public:
  /// What `Play` does.
  enum class Operation : int32_t {
    Unknown = 0,  // not set: an error
    Dim = 1,      // end the spotlight for the targets
    Light = 2,    // spotlight the targets
  };

  EpisodeDim();

  /// The skill's caster; 0 after `Clear`.
  uint32_t caster = 0;
  /// The participants concerned; the builder's own list, held as it is.
  List<uint32_t> targetIdList;
  Operation operation = Operation::Unknown;
  /// The battle's dim plane, given by the builder.
  Ref<DimPlaneRenderer> dimRenderer;
  /// The handler of each operation, filled at construction.
  Map<Operation, Callback<void(bool)>> operationHandler;
  /// The empty list that `Clear` puts into `targetIdList`.
  List<uint32_t> emptyTarget;
  /// Override canvases this episode added to HUD bars; they stay on the bars, `Clear` only forgets them.
  Map<uint32_t, Ref<Engine::Canvas>> hudCanvas;

  /// Fades the plane in and lifts every target above it.
  void SetTargetsLight(bool bImmediately);
  /// Takes the targets out of the light set; their cards go back at once (`bImmediately`, or a battle scene that is
  /// not active) or at the end of the frame, and the plane fades out once nobody is lit.
  void SetTargetsDim(bool bImmediately);
  /// Logs that the operation was not set.
  void UnknonwHandler(bool bImmediately);
  /// The end-of-frame half of dimming.
  Engine::Routine DelaySetTargetsDim();
  /// The dim plane's fade completion: the targets that are no longer lit go back.
  void ResetCardSortingLayer();
  void SetHighLightCard(uint32_t roleId);
  void SetDimCard(uint32_t roleId);
  /// The participant's card and HUD; both null when it is missing or stands on no node.
  void GetCardByRole(uint32_t roleId, OUT Ref<Card>& card, OUT Ref<BattleHud>& hud);
  /// The canvas this episode keeps for `roleId`, else one on the HUD's object, else (with `bCreate`) a new
  /// sorting canvas on "HudLayer1".
  Ref<Engine::Canvas> GetOrCreateHudCanvas(uint32_t roleId, Ref<BattleHud> hud, bool bCreate);
  /// Puts the HUD's canvas on "HudLayer1" (enabled) or back on "Hud"; false when it has none.
  bool SetHudCanvasActive(uint32_t roleId, bool bEnabled, Ref<BattleHud> hud);

  void Load() override;
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  void Play(bool main) override;
  /// Stopping a light step ends its spotlight.
  void Stop() override;
  void Clear() override;

 private:
  /// The wait of the deferred dimming, one for every run of it.
  HOST_ONLY Engine::EndOfFrame waitForEndOfFrame;
};

}  // namespace Orrin::Battle
