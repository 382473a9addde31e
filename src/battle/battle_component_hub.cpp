/*
 * Passes the battle's lifecycle calls on to the managers and fits the layout to the screen. The
 * calls go through `ForEachComponent`, and `IniatilaizeAfterLoad` also sizes the camera
 * afterwards. `OnStart` does the fitting: `UpdateScaler` picks the canvas mode, the HUD manager
 * then reports an offset, and `MatchingScreen` applies it to the rows under two children. The
 * screen's aspect, compared with one reference, decides both the canvas mode and the camera size.
 */
#include "battle/battle_component_hub.h"

#include "base/utility_tool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_component.h"
#include "battle/battle_input.h"
#include "battle/battle_jumpout_manager.h"
#include "battle/battle_player.h"
#include "battle/battle_weapon_manager.h"
#include "battle/presentation/battle_float_text_manager.h"
#include "battle/presentation/battle_fx_manager.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/canvas/event_system.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

namespace {
constexpr const char* kBubbleCanvasChild = "CanvasTalkingBubble";
constexpr const char* kMaskChild = "Mask";
constexpr const char* kNodeChild = "Node";

// Width over height of the screen, as 32-bit floats of the pixel sizes.
float ScreenAspect() {
  // Both sizes are converted before dividing, because a whole-number division would give 0 for any
  // portrait screen.
  return static_cast<float>(Engine::Input::ScreenWidth()) / static_cast<float>(Engine::Input::ScreenHeight());
}
}  // namespace

BattleComponentHub::BattleComponentHub() = default;
BattleComponentHub::~BattleComponentHub() = default;

template <class F>
void BattleComponentHub::ForEachComponent(F&& operation) {
  // By index, holding each manager while it runs: one that joins during the walk is reached at its end.
  for (int32_t i = 0; i < components.Count(); ++i)
    if (const Ref<BattleComponent> manager = components[i]) operation(*manager);
}

void BattleComponentHub::OnStart() {
  HOOK(OnStart);
  UpdateScaler();
  if (Ref<Engine::SceneObject> bubbles = Owner()->Find(kBubbleCanvasChild))
    bubbles->AddComponent<Engine::GraphicRaycaster>();
  // Without the HUD manager there is no offset to apply, so the rows keep their layout positions;
  // the scalers have been set by then.
  if (!hudManager) {
    LogError("请正确设置 BattleHudManager");
    return;
  }
  // Masks and actor nodes get the same offset, so rows at equal heights stay level with each
  // other.
  const float offsetY = hudManager->MatchingScreen();
  MaskMatchingScreen(offsetY);
  ActorNodeMatchingScreen(offsetY);
}

void BattleComponentHub::UpdateScaler() {
  HOOK(UpdateScaler);
  // The comparison is strict: 1080 by 1920 is exactly 0.5625 and gets MatchWidthOrHeight, while
  // 1536 by 2048 is 0.75 and gets Expand.
  const Engine::ScreenMatchMode mode =
      ScreenAspect() > kReferenceAspect ? Engine::ScreenMatchMode::Expand : Engine::ScreenMatchMode::MatchWidthOrHeight;
  for (int32_t i = 0; i < scalers.Count(); ++i)
    if (const Ref<Engine::CanvasScaler> scaler = scalers[i]) scaler->screenMatchMode = mode;
  screenMatchMode = mode;
}

void BattleComponentHub::MatchChildRows(const char* childName, float offsetY) {
  Ref<Engine::SceneObject> rows = Owner()->Find(childName);
  if (!rows) {
    LogError(std::string("未能找到 ") + childName + " 节点");
    return;
  }
  MatchingScreen(rows->GetTransform(), offsetY);
}

void BattleComponentHub::MaskMatchingScreen(float _offsetY) {
  HOOK(MaskMatchingScreen, _offsetY);
  MatchChildRows(kMaskChild, _offsetY);
}

void BattleComponentHub::ActorNodeMatchingScreen(float _offsetY) {
  HOOK(ActorNodeMatchingScreen, _offsetY);
  MatchChildRows(kNodeChild, _offsetY);
}

void BattleComponentHub::MatchingScreen(const Ref<Engine::Transform>& rootTransform, float _offsetY) {
  HOOK(MatchingScreen, rootTransform, _offsetY);
  // The notch test is a replaceable callback that may be unset, which counts as no notch.
  const Callback<bool()> hasNotch = Base::UtilityTool::HasNotchScreen;
  const float notch = hasNotch && hasNotch() ? kNotchOffset : 0.0f;
  const float shift = _offsetY / kCanvasUnitsPerWorldUnit;
  Ref<Engine::SceneObject> root = rootTransform->Owner();
  for (int32_t i = 0; i < root->ChildCount(); ++i) {
    Ref<Engine::Transform> row = root->GetChild(i)->GetTransform();
    Engine::Vector3 at = row->LocalPosition();
    // With an offset of 120 the shift is 1.2. On a notched screen a row at 3 goes to 3 + 1.2 - 0.5
    // = 3.7, and one at -2 goes to -3.2; a row at exactly 0 counts as lower and goes to -1.2. The
    // move starts from the current position, so a second call would shift the rows again.
    at.y = at.y > 0.0f ? at.y + shift - notch : at.y - shift;
    row->SetLocalPosition(at);
  }
}

void BattleComponentHub::IniatilaizeAfterLoad() {
  HOOK(IniatilaizeAfterLoad);
  ForEachComponent([](BattleComponent& manager) { manager.InitializeAfterLoad(); });
  const float aspect = ScreenAspect();
  // Orthographic size is half the visible height, so narrower screens need a larger one to keep
  // the same width in view. At 1080 by 2400 the aspect is 0.45 and the size 0.5625 / 0.45 * 6.4 =
  // 8; the width is 16 * 0.45 = 7.2, the same as 12.8 * 0.5625 at the reference.
  const float size =
      aspect > kReferenceAspect ? kReferenceCameraSize : kReferenceAspect / aspect * kReferenceCameraSize;
  if (battleCamera) battleCamera->orthographicSize = size;
}

void BattleComponentHub::Clear() {
  HOOK(Clear);
  ForEachComponent([](BattleComponent& manager) { manager.Clear(); });
}

void BattleComponentHub::Reset() {
  HOOK(Reset);
  ForEachComponent([](BattleComponent& manager) { manager.Reset(); });
}

void BattleComponentHub::LayoutLoaded() {
  HOOK(LayoutLoaded);
  ForEachComponent([](BattleComponent& manager) { manager.LayoutLoaded(); });
}

void BattleComponentHub::NotifyDead(const Ref<Role>& role) {
  HOOK(NotifyDead, role);
  ForEachComponent([&](BattleComponent& manager) { manager.NotifyDead(role); });
}

void BattleComponentHub::NotifyBattleBegin() {
  HOOK(NotifyBattleBegin);
  ForEachComponent([](BattleComponent& manager) { manager.NotifyBattleBegin(); });
}

void BattleComponentHub::NotifyBattleEnd() {
  HOOK(NotifyBattleEnd);
  ForEachComponent([](BattleComponent& manager) { manager.NotifyBattleEnd(); });
}

}  // namespace Orrin::Battle
