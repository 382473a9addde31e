/*
 * Sways an actor slot over time and sets the layer masks, mask scale, background objects and
 * entrance trigger of its view. The layer setters only store `showLayer` and `maskedLayer`, and
 * the last one called wins.
 */
#include "battle/presentation/ui_actor_node.h"

#include <cmath>

#include "battle/presentation/card.h"
#include "engine/physics/physics.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

namespace {

constexpr int32_t kAllLayers = -1;
constexpr int32_t kNoLayers = 0;

/// The mask of the named layers; an unnamed layer adds nothing.
int32_t MaskOf(std::initializer_list<const char*> names) {
  int32_t mask = 0;
  for (const char* name : names)
    if (int32_t layer = Engine::LayerMask::NameToLayer(name); layer >= 0)
      mask |= static_cast<int32_t>(1u << static_cast<uint32_t>(layer));
  return mask;
}

}  // namespace

void UIActorNode::OnUpdate() {
  HOOK(OnUpdate);
  if (!card || !allowRotate) return;
  // At the default speed of pi/2 a full swing takes 4 seconds; at 1 second the sine is 1 and the
  // angles are (2, 5, 1).
  float wave = std::sin(Engine::Time::Scaled() * speed);
  GetTransform()->SetEulerAngles({maxAngleX * wave, maxAngleY * wave, maxAngleZ * wave});
}

void UIActorNode::SetMaskScale(Engine::Vector2 scale) {
  HOOK(SetMaskScale, scale);
  if (Mask) Mask->GetTransform()->SetLocalScale({scale.x, scale.y, 1.0f});
}

void UIActorNode::SetBackgroudActive(bool enable) {
  HOOK(SetBackgroudActive, enable);
  if (enable) {
    showLayer = kAllLayers;
    maskedLayer = kAllLayers;
    allowRotate = true;
  } else {
    showLayer = MaskOf({"BattleActorModel", "BattleActorEffect"});
    maskedLayer = kNoLayers;
    allowRotate = false;
    // `OnUpdate` stops turning the slot once `allowRotate` is false, so without this it would stay
    // tilted at its last angle.
    GetTransform()->SetRotation(Engine::Quaternion::Identity());
  }
}

void UIActorNode::SetMaskEnable(bool enable) {
  HOOK(SetMaskEnable, enable);
  maskedLayer = enable ? kAllLayers : kNoLayers;
}

void UIActorNode::SetEffectEnable(bool enable) {
  HOOK(SetEffectEnable, enable);
  // Replaces the whole mask, including one set by `SetBackgroudActive`.
  showLayer = enable ? kAllLayers : MaskOf({"BattleActorModel", "BattleActorModelBg"});
}

void UIActorNode::AttackTrigger(bool play) {
  HOOK(AttackTrigger, play);
  if (play) StartRoutine(PlayEntrance());
}

Engine::Routine UIActorNode::PlayEntrance() {
  HOOK_ROUTINE(PlayEntrance);
  co_await Engine::NextFrame();
  // The card is tested after the wait, since it may have gone during that frame.
  if (card && card->animator) card->animator->SetTrigger(kEntranceTrigger);
}

void UIActorNode::SetBackgroundActive(int32_t index) {
  HOOK(SetBackgroundActive, index);
  if (Backgrounds.IsNull()) return;
  if (index < 0) {
    for (const Ref<Engine::SceneObject>& background : Backgrounds)
      if (background) background->SetActive(false);
  } else if (index < Backgrounds.Count() && Backgrounds[index]) {
    // To show one variant alone, call with -1 first and then with its index. An index past the end
    // does nothing.
    Backgrounds[index]->SetActive(true);
  }
}

void UIActorNode::RealesTexure() { HOOK(RealesTexure); }

}  // namespace Orrin::Battle
