/*
 * Runs a fade as a request kept in shared state and one routine that works it off.
 * `SetDimPlaneActive` writes the target, the start alpha and a zeroed clock into `Info()`;
 * `UpdateDimPlane` rereads them on each step until `FinishFade` settles the plane, runs the
 * waiting callbacks and lets the groups go. A battle player has to be set before the first
 * request, because the plane is looked up among its children and the routine is started on it.
 */
#include "battle/presentation/dim_plane_renderer.h"

#include <algorithm>

#include "base/switches.h"
#include "battle/battle_player.h"
#include "core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

namespace {

bool Enabled() { return Base::Config::EnableDimEffect; }

float Lerp(float from, float to, float t) { return from + (to - from) * t; }

void SetAlpha(Engine::SpriteRenderer& sprite, float alpha) {
  Engine::Color color = sprite.color;
  color.a = alpha;
  sprite.color = color;
}

/// Shows the plane: its renderer switched to `enabled`, and its object activated when it is to be seen.
void ShowPlane(Engine::Renderer& plane, bool enabled) {
  if (plane.IsEnabled() != enabled) plane.SetEnabled(enabled);
  Ref<Engine::SceneObject> object = plane.Owner();
  if (enabled && object && !object->IsActiveSelf()) object->SetActive(true);
}

}  // namespace

// ---- registered groups ----

void DimPlaneRenderer::DimRendererInfo::ResetSortingLayer(bool forceDim, const Ref<BattlePlayer>& player) {
  HOOK(ResetSortingLayer, forceDim, player);
  Ref<DimPlaneRenderer> plane = dimPlaneRenderer.Lock();
  if (!Enabled() || !rootObj || !plane || !player) return;
  // Captured before the first layer change, when the names are still the renderers' own. The two
  // lists run in parallel, `sortingLayerNameSet[i]` belonging to `renderers[i]`, so neither may be
  // reordered or filtered alone.
  if (renderers.IsNull()) {
    renderers = rootObj->FindComponents<Engine::Renderer>(Engine::ComponentSearch::SelfAndDescendants, false);
    sortingLayerNameSet = List<std::string>();
    for (const Ref<Engine::Renderer>& renderer : renderers) sortingLayerNameSet.Add(renderer->GetSortingLayerName());
  }
  bool lit = player->lightTargetsSet.Contains(roleId);
  // A lit group whose participant has left the set keeps its layer while the plane fades, so it
  // does not drop behind a plane that is still dark. Once `FinishFade` has dropped the routine's
  // handle, the same test gives false and the group goes back.
  bool stay = !lit && isLight && plane->IsFading();
  bool newLight = !forceDim && (lit || stay);
  if (newLight == isLight) return;
  isLight = newLight;
  for (int32_t i = 0; i < renderers.Count(); ++i) {
    const Ref<Engine::Renderer>& renderer = renderers[i];
    if (renderer) renderer->SetSortingLayerName(isLight ? dimSortingLayerName : sortingLayerNameSet[i]);
  }
}

void DimPlaneRenderer::DimRendererInfo::RestoreSortingLayers() {
  HOOK(RestoreSortingLayers);
  isLight = false;
  if (renderers.IsNull()) return;
  for (int32_t i = 0; i < renderers.Count(); ++i)
    if (renderers[i]) renderers[i]->SetSortingLayerName(sortingLayerNameSet[i]);
}

// ---- the plane ----

DimPlaneInfo& DimPlaneRenderer::Info() {
  if (!dimPlaneInfo) dimPlaneInfo = New<DimPlaneInfo>();
  return *dimPlaneInfo;
}

void DimPlaneRenderer::SetBattlePlayer(const Ref<BattlePlayer>& player) {
  HOOK(SetBattlePlayer, player);
  this->player = player;
}

bool DimPlaneRenderer::IsDim() {
  HOOK(IsDim);
  return Info().bEnabled;
}

bool DimPlaneRenderer::IsFading() {
  HOOK(IsFading);
  // A fade stopped from outside (an immediate request, the battle's stop) leaves its handle behind: only a live
  // routine counts, or no later fade could start.
  return Info().animationRoutine && Info().animationRoutine->IsAlive();
}

void DimPlaneRenderer::AddAnimationCompleteAction(Callback<void()> callback) {
  HOOK(AddAnimationCompleteAction, callback);
  if (!Enabled() || !callback) return;
  for (const Callback<void()>& pending : animationCompleteAction)
    if (pending == callback) return;
  animationCompleteAction.Add(callback);
}

void DimPlaneRenderer::RemoveAnimationCompleteAction(Callback<void()> callback) {
  HOOK(RemoveAnimationCompleteAction, callback);
  if (Enabled()) animationCompleteAction.Remove(callback);
}

void DimPlaneRenderer::AddDimObject(const Ref<DimRendererInfo>& dimRendererInfo) {
  HOOK(AddDimObject, dimRendererInfo);
  if (!Enabled() || !dimRendererInfo) return;
  if (!dimRendererInfo->rootObj) {
    LogError("AddDimObject rootObj不能为空");
    return;
  }
  dimRendererSet.Set(dimRendererInfo->rootObj, dimRendererInfo);
  dimRendererInfo->ResetSortingLayer(false, player.Lock());
}

void DimPlaneRenderer::RemoveDimObject(const Ref<Engine::SceneObject>& obj) {
  HOOK(RemoveDimObject, obj);
  if (!Enabled() || !obj) return;
  const Ref<DimRendererInfo>* found = dimRendererSet.TryGet(obj);
  if (!found) return;
  Ref<DimRendererInfo> removed = *found;
  dimRendererSet.Remove(obj);
  removed->ResetSortingLayer(false, player.Lock());
}

void DimPlaneRenderer::ResetSortingLayer(bool foceDim) {
  HOOK(ResetSortingLayer, foceDim);
  if (!Enabled()) return;
  Ref<BattlePlayer> battle = player.Lock();
  for (const auto& entry : dimRendererSet) entry.value->ResetSortingLayer(foceDim, battle);
}

Ref<Engine::Renderer> DimPlaneRenderer::GetDimPlaneRenderer() {
  HOOK(GetDimPlaneRenderer);
  if (dimPlaneRenderer) return dimPlaneRenderer;
  Ref<BattlePlayer> battle = player.Lock();
  Ref<Engine::SceneObject> plane;
  if (battle)
    for (int32_t i = 0; i < battle->Owner()->ChildCount() && !plane; ++i)
      if (battle->Owner()->GetChild(i)->Name() == kPlaneName) plane = battle->Owner()->GetChild(i);
  if (!plane) {
    LogError(std::string("在子节点中未找到 DimPlane 节点，请手动创建") +
             (battle ? " (" + battle->Owner()->Name() + ")" : ""));
    return nullptr;
  }
  dimPlaneRenderer = plane->FindComponent<Engine::Renderer>();
  return dimPlaneRenderer;
}

bool DimPlaneRenderer::SetDimPlaneActive(bool bEnabled, bool bImmediately, Callback<void()> fadeCallback) {
  HOOK(SetDimPlaneActive, bEnabled, bImmediately, fadeCallback);
  if (!Enabled()) return false;
  DimPlaneInfo& info = Info();
  // Registered ahead of the branch below, so a repeated request that only restarts the running
  // fade still gets its callback when that fade ends.
  AddAnimationCompleteAction(fadeCallback);
  if (bEnabled == info.bEnabled && IsFading()) {
    info.costTime = 0.0f;  // the running fade starts over from where it began
    return true;
  }
  Ref<Engine::Renderer> plane = GetDimPlaneRenderer();
  if (!plane) return false;
  info.bEnabled = bEnabled;
  info.costTime = 0.0f;
  Ref<Engine::SpriteRenderer> sprite = Cast<Engine::SpriteRenderer>(plane);
  // Settings are taken over once for each shared state, and the sprite gets `initColor` only then.
  // `Clear` makes a new `DimPlaneInfo`, so the next request reads the component again.
  if (!info.dimPlaneConfig) {
    Ref<DimPlaneConfig> config = plane->Owner()->FindComponent<DimPlaneConfig>();
    if (!config) {
      LogError("DimPlane节点未能找到 DimPlaneConfig 组件");
      config = New<DimPlaneConfig>();
    }
    info.dimPlaneConfig = config;
    info.duration = config->fadeDuration;
    info.deltaTime = config->deltaTime;
    if (sprite) {
      sprite->color = config->initColor;
      info.orgAlpha = config->initColor.a;
    }
  }
  info.targetAlpha = bEnabled ? info.dimPlaneConfig->maxAlpha : info.dimPlaneConfig->minAlpha;
  Ref<BattlePlayer> battle = player.Lock();
  if (bImmediately) {
    // The handle has to go before `ResetSortingLayer` below: with a fade still counted as running,
    // groups no longer lit would stay on the lit layer.
    if (info.animationRoutine) info.animationRoutine->Stop();
    info.animationRoutine = nullptr;
    ShowPlane(*plane, bEnabled);
    if (sprite) SetAlpha(*sprite, info.targetAlpha);
    ResetSortingLayer(false);
    return true;
  }
  if (!sprite) {
    info.orgAlpha = 0.0f;
    LogError("DimPlane 节点没有 SpriteRenderer 组件，无法渐变");
    return true;
  }
  // A request that turns a running fade round starts no second routine, since the running one
  // picks up the new start, target and clock on its next step. Turned back at alpha 0.3, it goes
  // from 0.3 to `minAlpha` over a full `duration`.
  info.orgAlpha = sprite->color.a;
  if (!IsFading() && info.orgAlpha != info.targetAlpha && battle)
    info.animationRoutine = battle->StartRoutine(UpdateDimPlane(sprite));
  return true;
}

Engine::Routine DimPlaneRenderer::UpdateDimPlane(Ref<Engine::SpriteRenderer> spriteRenderer) {
  HOOK_ROUTINE(UpdateDimPlane, spriteRenderer);
  Ref<DimPlaneRenderer> self(this);  // the routine runs on the battle player
  co_await Engine::EndOfFrame();
  DimPlaneInfo& info = Info();
  if (dimPlaneRenderer) ShowPlane(*dimPlaneRenderer, true);
  // Lit groups rise before the plane darkens; on the way out they are left to `FinishFade`, when
  // the plane has cleared.
  if (info.bEnabled) ResetSortingLayer(false);
  Engine::Color last = spriteRenderer->color;
  while (last.a != info.targetAlpha) {
    // The time scale applies to the fixed step, so 0 holds the fade and 2 doubles its speed. With
    // the default settings the first step gives 1/60 / 0.2, about 0.083, which puts a fade from 0
    // to 0.75 at about 0.0625; it arrives after about twelve steps.
    info.costTime += info.deltaTime * Engine::Time::TimeScale();
    last = spriteRenderer->color;
    float percent = std::min(1.0f, info.costTime / info.duration);
    SetAlpha(*spriteRenderer, Lerp(info.orgAlpha, info.targetAlpha, percent));
    if (info.costTime >= info.duration) break;
    co_await Engine::NextFrame();
  }
  FinishFade();
}

void DimPlaneRenderer::FinishFade() {
  HOOK(FinishFade);
  DimPlaneInfo& info = Info();
  // Dropped first, so `IsFading` is already false when the callbacks run and one of them can start
  // a new fade.
  info.animationRoutine = nullptr;
  if (dimPlaneRenderer) ShowPlane(*dimPlaneRenderer, info.bEnabled);
  // `due` keeps the old list while the member gets a new one, so a callback added during the calls
  // waits for the next fade instead of changing the list being walked.
  List<Callback<void()>> due = animationCompleteAction;
  animationCompleteAction = List<Callback<void()>>();
  for (const Callback<void()>& callback : due) callback();
  if (!info.bEnabled) ResetSortingLayer(false);
}

void DimPlaneRenderer::Clear() {
  HOOK(Clear);
  if (!Enabled()) return;
  if (dimPlaneRenderer && dimPlaneRenderer->Owner()) dimPlaneRenderer->Owner()->SetActive(false);
  animationCompleteAction.Clear();
  // Has to precede the lines below: the test needs `player`, and a stopped routine no longer
  // writes into the state about to be replaced.
  if (Info().animationRoutine && player.Lock()) Info().animationRoutine->Stop();
  player = nullptr;
  dimPlaneRenderer = nullptr;
  dimPlaneInfo = New<DimPlaneInfo>();
  dimRendererSet.Clear();
}

}  // namespace Orrin::Battle
