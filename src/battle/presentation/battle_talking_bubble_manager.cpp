#include "battle/presentation/battle_talking_bubble_manager.h"

#include "base/scene_object_pool.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_event.h"
#include "engine/canvas/canvas.h"
#include "engine/render/camera.h"

namespace Orrin::Battle {

namespace {

/// The camera of the battle scene the manager belongs to.
Ref<Engine::Camera> BattleCameraOf(const BattleComponent& manager) {
  return manager.hub ? manager.hub->battleCamera : nullptr;
}

/// Parents a bubble under the manager at scale 1 and moves it over a world position, as the battle camera sees it.
void Place(const BattleTalkingBubbleManager& manager, const Ref<Engine::SceneObject>& bubble,
           Engine::Vector3 position) {
  bubble->SetParent(manager.Owner(), false);
  bubble->GetTransform()->SetLocalScale(Engine::Vector3::One());
  Ref<Engine::RectTransform> rect = Cast<Engine::RectTransform>(bubble->GetTransform());
  Ref<Engine::RectTransform> area = Cast<Engine::RectTransform>(manager.GetTransform());
  Ref<Engine::Camera> camera = BattleCameraOf(manager);
  if (!rect || !area || !camera) return;
  const Engine::Vector2 screen = Engine::RectUtility::WorldToScreenPoint(camera, position);
  Engine::Vector2 local;
  if (Engine::RectUtility::ScreenPointToLocal(area, screen, camera, local)) rect->SetAnchoredPosition(local);
}

}  // namespace

void BattleTalkingBubbleManager::OnCreate() {
  HOOK(OnCreate);
  BattleComponent::OnCreate();
  if (Ref<Engine::CanvasScaler> scaler = Owner()->FindComponent<Engine::CanvasScaler>(); scaler && hub)
    hub->scalers.Add(scaler);
}

void BattleTalkingBubbleManager::Show(const Ref<Engine::SceneObject>& bubble, const std::string& text,
                                      Engine::Vector3 position) {
  HOOK(Show, bubble, text, position);
  if (!bubble || text.empty()) return;
  Ref<Engine::SceneObject> copy = Engine::SceneObject::Copy(bubble, Owner());
  Ref<BattleTalkingBubble> speech = copy->FindComponent<BattleTalkingBubble>();
  if (!speech) {
    Engine::EngineObject::Destroy(copy);
    return;
  }
  speech->manager = Ref<BattleTalkingBubbleManager>(this);
  Place(*this, copy, position);
  speech->Show(text);
}

void BattleTalkingBubbleManager::Show(const Ref<Engine::SceneObject>& bubble, const Ref<BattleBubbleData>& data,
                                      Engine::Vector3 position, int32_t state, const std::string& tip) {
  HOOK(Show, bubble, data, position, state, tip);
  DestroyBattleIntroductionBubble();
  if (!bubble) return;
  Ref<Engine::SceneObject> instance =
      Base::SceneObjectPool::GetTemplatePoolSceneObject(bubble, Base::PoolType::IntroductionBubble, Owner(), false);
  if (!instance) return;
  introductionBubble = instance;
  Ref<BattleIntroductionBubble> introduction = instance->FindComponent<BattleIntroductionBubble>();
  if (introduction) introduction->manager = Ref<BattleTalkingBubbleManager>(this);
  Place(*this, instance, position);
  if (introduction && data) introduction->SetData(data, state, tip);
}

void BattleTalkingBubbleManager::DestroyBattleIntroductionBubble() {
  HOOK(DestroyBattleIntroductionBubble);
  if (!introductionBubble) return;
  if (Ref<BattleIntroductionBubble> introduction = introductionBubble->FindComponent<BattleIntroductionBubble>())
    introduction->Reset();
  Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::IntroductionBubble, introductionBubble);
  introductionBubble = nullptr;
}

void BattleTalkingBubbleManager::LayoutLoaded() {
  HOOK(LayoutLoaded);
  for (const Ref<BattleStaticBubble>& bubble : staticBubbles)
    if (bubble) bubble->Show(BattleEvent::RequireBubbleText(bubble->bubbleId));
}

void BattleTalkingBubbleManager::Clear() {
  HOOK(Clear);
  for (const Ref<BattleTalkingBubble>& bubble : dynamicBubbles) {
    if (!bubble) continue;
    bubble->StopAllRoutines();
    Engine::EngineObject::Destroy(bubble->Owner());
  }
  dynamicBubbles.Clear();
  DestroyBattleIntroductionBubble();
}

void BattleTalkingBubbleManager::Reset() {
  HOOK(Reset);
  for (const Ref<BattleStaticBubble>& bubble : staticBubbles)
    if (bubble && !bubble->Owner()->IsActiveSelf()) bubble->Owner()->SetActive(true);
}

void BattleTalkingBubbleManager::NotifyBattleBegin() {
  HOOK(NotifyBattleBegin);
  ignoreClick = false;
}

void BattleTalkingBubbleManager::NotifyBattleEnd() {
  HOOK(NotifyBattleEnd);
  ignoreClick = true;
}

}  // namespace Orrin::Battle
