#pragma once
// BattleComponentHub: the root of a battle layout. The scene's managers join it when they are created, and the
// battle player and the participants call the hub, which calls the same operation on every manager in the order
// they joined. When it starts it fits the scene to the screen: the canvas scalers' match mode, then the rows of
// masks and actor nodes, shifted by the HUD canvas's spare height.

#include <cstdint>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/canvas/canvas.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class BattleActorManager;
class BattleComponent;
class BattleFloatTextManager;
class BattleFxManager;
class BattleHudManager;
class BattleInput;
class BattleJumpoutManager;
class BattlePlayer;
class BattleTalkingBubbleManager;
class BattleWeaponManager;
class Role;

class BattleComponentHub : public Engine::Component {
  ORRIN_CLASS(BattleComponentHub, Component);

 public:
  /// Screens wider than this (width over height) get the expand mode and the plain camera size.
  static constexpr float kReferenceAspect = 0.5625f;
  /// The camera's orthographic size at the reference aspect and wider.
  static constexpr float kReferenceCameraSize = 6.4f;
  /// What a notched screen takes off the upper rows, in world units.
  static constexpr float kNotchOffset = 0.5f;
  /// The HUD canvas's offset is in canvas units; rows move by a hundredth of it.
  static constexpr float kCanvasUnitsPerWorldUnit = 100.0f;

  BattleComponentHub();
  ~BattleComponentHub() override;

  Ref<Engine::Camera> battleCamera;
  Ref<BattleInput> input;
  Ref<BattleActorManager> actorManager;
  Ref<BattleFloatTextManager> textManager;
  /// Required: the rows are shifted by what its canvas reports.
  Ref<BattleHudManager> hudManager;
  Ref<BattleTalkingBubbleManager> bubbleManager;
  Ref<BattleJumpoutManager> jumpoutManager;
  Ref<BattleFxManager> fxManager;
  Ref<BattleWeaponManager> weaponManager;
  /// The battle player that loaded this layout.
  NOT_STORED Ref<BattlePlayer> player;
  /// The managers, in the order they joined; never emptied.
  NOT_STORED List<Ref<BattleComponent>> components;
  /// The canvas scalers of the HUD, float-text and bubble managers, which add them when they are created.
  NOT_STORED List<Ref<Engine::CanvasScaler>> scalers;
  /// The mode last given to the scalers.
  NOT_STORED Engine::ScreenMatchMode screenMatchMode = Engine::ScreenMatchMode::MatchWidthOrHeight;

  /// Fits the scene to the screen once; a later change of the screen size is not followed.
  void OnStart() override;

  /// Expand on screens wider than 9:16, otherwise match width or height, on every registered scaler.
  void UpdateScaler();
  /// Shifts the rows under the child "Mask".
  void MaskMatchingScreen(float _offsetY);
  /// Shifts the rows under the child "Node".
  void ActorNodeMatchingScreen(float _offsetY);
  /// Moves each direct child of `rootTransform` with a positive height up by `_offsetY` hundredths (less the
  /// notch), and every other child down by as much.
  void MatchingScreen(const Ref<Engine::Transform>& rootTransform, float _offsetY);

  /// Every loading task has loaded: the managers' `InitializeAfterLoad`, then the camera size for this screen.
  void IniatilaizeAfterLoad();
  void Clear();
  void Reset();
  void LayoutLoaded();
  void NotifyDead(const Ref<Role>& role);
  void NotifyBattleBegin();
  void NotifyBattleEnd();

 private:
  /// Calls `operation` on every manager, in the order they joined; an exception ends the walk and reaches the caller.
  template <class F>
  void ForEachComponent(F&& operation);
  HOST_ONLY void MatchChildRows(const char* childName, float offsetY);
};

}  // namespace Orrin::Battle
