/*
 * Lights or dims the cards and HUD bars of the target participants and switches the dim plane with
 * them. Play picks a handler by operation. The lit ids live in the player's lightTargetsSet, not
 * in the episode, and that set decides who keeps a lit layer when a deferred dimming or a finished
 * fade restores the others. Lighting acts at once, while dimming normally waits for the end of the
 * frame.
 */
#include "battle/episode_dim.h"

#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/card.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {
namespace {

constexpr const char* kLitCardLayer = "HeroLayer1";
constexpr const char* kLitHudLayer = "HudLayer1";
constexpr const char* kHudLayer = "Hud";
constexpr const char* kDefaultLayer = "Default";

}  // namespace

EpisodeDim::EpisodeDim() {
  // The handlers hold the episode weakly: a strong reference from its own field would keep it alive for ever.
  const Weak<EpisodeDim> self(this);
  // Binds one of the handler methods; once the episode is gone, the callback does nothing.
  auto handler = [self](void (EpisodeDim::*operation)(bool)) {
    return Callback<void(bool)>([self, operation](bool immediately) {
      if (Ref<EpisodeDim> episode = self.Lock()) (episode.Get()->*operation)(immediately);
    });
  };
  operationHandler.Set(Operation::Unknown, handler(&EpisodeDim::UnknonwHandler));
  operationHandler.Set(Operation::Dim, handler(&EpisodeDim::SetTargetsDim));
  operationHandler.Set(Operation::Light, handler(&EpisodeDim::SetTargetsLight));
}

void EpisodeDim::SetTargetsLight(bool bImmediately) {
  HOOK(SetTargetsLight, bImmediately);
  // If the plane does not accept the switch, nothing is lit and no id is recorded.
  if (!dimRenderer || !dimRenderer->SetDimPlaneActive(
                          true, false, Callback<void()>(Ref<EpisodeDim>(this), &EpisodeDim::ResetCardSortingLayer)))
    return;
  Ref<BattlePlayer> owner = player.Lock();
  const List<uint32_t> targets = targetIdList;
  if (!targets) return;
  for (uint32_t id : targets) {
    if (owner) owner->lightTargetsSet.Add(id);
    SetHighLightCard(id);
  }
}

// Takes the ids out of the set at once but normally leaves the layers to the end of the frame, so
// a lighting later in the same frame can still keep a card lit.
void EpisodeDim::SetTargetsDim(bool bImmediately) {
  HOOK(SetTargetsDim, bImmediately);
  Ref<BattlePlayer> owner = player.Lock();
  const List<uint32_t> targets = targetIdList;
  if (owner && targets)
    for (uint32_t id : targets) owner->lightTargetsSet.Remove(id);
  // Without a battle scene (cleared, or not active) nothing would run the deferred half: dim now.
  Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  Ref<Engine::SceneObject> scene = hub ? hub->Owner() : nullptr;
  if (bImmediately || !scene || !scene->IsActiveInHierarchy()) {
    if (targets)
      for (uint32_t id : targets) SetDimCard(id);
    return;
  }
  hub->StartRoutine(DelaySetTargetsDim());
}

void EpisodeDim::UnknonwHandler(bool bImmediately) {
  HOOK(UnknonwHandler, bImmediately);
  LogWarning("未正确设置 operation");
}

// Example: targets 3 and 5 are dimmed, then 5 is lit again in the same frame. The set holds 5 when
// this resumes, so the plane is not switched off, and without a running fade only 3 loses its lit
// layer.
Engine::Routine EpisodeDim::DelaySetTargetsDim() {
  HOOK_ROUTINE(DelaySetTargetsDim);
  Ref<EpisodeDim> self(this);  // the routine outlives nothing it needs
  co_await waitForEndOfFrame;
  Ref<BattlePlayer> owner = player.Lock();
  // A missing player counts as nobody lit.
  const bool nobodyLit = !owner || owner->lightTargetsSet.Count() == 0;
  if (nobodyLit && dimRenderer)
    dimRenderer->SetDimPlaneActive(false, false, Callback<void()>(self, &EpisodeDim::ResetCardSortingLayer));
  // A fade that runs finishes the job in its completion callback.
  if (dimRenderer && dimRenderer->IsFading()) co_return;
  const List<uint32_t> targets = targetIdList;
  if (!targets) co_return;
  for (uint32_t id : targets)
    if (!owner || !owner->lightTargetsSet.Contains(id)) SetDimCard(id);
  if (targets.Count() > 0 && dimRenderer) dimRenderer->ResetSortingLayer(false);
}

// Completion callback for both directions: after a lighting, targets still in the set keep their
// layers; after a dimming, those no longer in it are restored.
void EpisodeDim::ResetCardSortingLayer() {
  HOOK(ResetCardSortingLayer);
  Ref<BattlePlayer> owner = player.Lock();
  const List<uint32_t> targets = targetIdList;
  if (targets)
    for (uint32_t id : targets)
      if (!owner || !owner->lightTargetsSet.Contains(id)) SetDimCard(id);
  // Takes itself off again, with a callback built from the same object and method as the one
  // registered.
  if (dimRenderer)
    dimRenderer->RemoveAnimationCompleteAction(
        Callback<void()>(Ref<EpisodeDim>(this), &EpisodeDim::ResetCardSortingLayer));
}

void EpisodeDim::SetHighLightCard(uint32_t roleId) {
  HOOK(SetHighLightCard, roleId);
  Ref<Card> card;
  Ref<BattleHud> hud;
  GetCardByRole(roleId, card, hud);
  if (card) card->SetupSortingLayerName(kLitCardLayer);
  if (hud) SetHudCanvasActive(roleId, true, hud);
}

void EpisodeDim::SetDimCard(uint32_t roleId) {
  HOOK(SetDimCard, roleId);
  Ref<Card> card;
  Ref<BattleHud> hud;
  GetCardByRole(roleId, card, hud);
  if (card) {
    card->MarkResetting(CardResetting::SortingLayer);
    card->ResetSortingLayer();
  }
  if (hud) SetHudCanvasActive(roleId, false, hud);
}

void EpisodeDim::GetCardByRole(uint32_t roleId, Ref<Card>& card, Ref<BattleHud>& hud) {
  HOOK(GetCardByRole, roleId, card, hud);
  card = nullptr;
  hud = nullptr;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant = owner ? owner->GetRole(roleId, true) : nullptr;
  if (!participant || !participant->node) return;
  card = participant->node->card;
  hud = participant->node->Hud;
}

Ref<Engine::Canvas> EpisodeDim::GetOrCreateHudCanvas(uint32_t roleId, Ref<BattleHud> hud, bool bCreate) {
  HOOK(GetOrCreateHudCanvas, roleId, hud, bCreate);
  // Looks first at the canvas this episode added, then at one the bar already has; the latter is
  // not stored in hudCanvas.
  if (const Ref<Engine::Canvas>* kept = hudCanvas.TryGet(roleId); kept && *kept) return *kept;
  Ref<Engine::SceneObject> bar = hud ? hud->Owner() : nullptr;
  if (!bar) return nullptr;
  if (Ref<Engine::Canvas> own = bar->FindComponent<Engine::Canvas>()) return own;
  // Dimming passes false here, so a bar without a canvas is not given one just to be dimmed.
  if (!bCreate) return nullptr;
  Ref<Engine::Canvas> canvas = bar->AddComponent<Engine::Canvas>();
  canvas->overrideSorting = true;
  canvas->SetEnabled(false);
  canvas->sortingLayerName = kLitHudLayer;
  hudCanvas.Set(roleId, canvas);
  return canvas;
}

bool EpisodeDim::SetHudCanvasActive(uint32_t roleId, bool bEnabled, Ref<BattleHud> hud) {
  HOOK(SetHudCanvasActive, roleId, bEnabled, hud);
  Ref<Engine::Canvas> canvas = GetOrCreateHudCanvas(roleId, hud, bEnabled);
  if (!canvas) return false;
  // Enabled either way: a canvas on "Hud" still sorts the bar among the others.
  canvas->SetEnabled(true);
  if (bEnabled) {
    if (canvas->sortingLayerName != kLitHudLayer) canvas->sortingLayerName = kLitHudLayer;
  } else if (canvas->sortingLayerName != kDefaultLayer) {
    // Reached only from another layer: a canvas on "Default" stays there when its bar is dimmed.
    canvas->sortingLayerName = kHudLayer;
  }
  return true;
}

void EpisodeDim::Load() {
  HOOK(Load);
  Episode::Load();
}

void EpisodeDim::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
}

void EpisodeDim::Play(bool main) {
  HOOK(Play, main);
  Episode::Play(main);
  // The handler gets false, so a dimming started by Play is deferred whenever the battle scene is
  // active.
  if (const Callback<void(bool)>* handler = operationHandler.TryGet(operation); handler && *handler) (*handler)(false);
}

void EpisodeDim::Stop() {
  HOOK(Stop);
  // Undoes a lighting; a dim step has nothing to take back.
  if (operation != Operation::Dim) SetTargetsDim(false);
}

void EpisodeDim::Clear() {
  HOOK(Clear);
  // Dims at once, because the target list is replaced below and a routine or fade that finished
  // later would no longer find these ids in it.
  if (operation != Operation::Dim || (dimRenderer && dimRenderer->IsFading())) {
    SetTargetsDim(true);
  } else {
    Stop();
  }
  caster = 0;
  operation = Operation::Unknown;
  targetIdList = emptyTarget;
  hudCanvas.Clear();
  Episode::Clear();
}

}  // namespace Orrin::Battle
