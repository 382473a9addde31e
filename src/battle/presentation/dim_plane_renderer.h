#pragma once
// The dim plane: a translucent sprite in front of the battle that darkens it while a skill spotlights some
// participants. `DimPlaneRenderer` fades it in and out, and moves registered renderer groups (effects that belong
// to a participant) onto a sorting layer above the plane while their participant is lit, and back afterwards.
// Everything is gated by `Config.EnableDimEffect`: with it off, requests, callbacks, registrations and `Clear` do
// nothing. The fade state is shared by the whole process, so one battle uses the plane at a time.

#include <cstdint>
#include <string>

#include "core/callback.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::Battle {

class BattlePlayer;
class DimPlaneRenderer;

/// The plane's settings, on the plane object.
class DimPlaneConfig : public Engine::Component {
  ORRIN_CLASS(DimPlaneConfig, Component);

 public:
  DimPlaneConfig() = default;

  Engine::Color initColor{0.0f, 0.0f, 0.0f, 0.0f};
  /// The plane's alpha when dimmed, and when clear.
  float maxAlpha = 0.75f;
  float minAlpha = 0.0f;
  float fadeDuration = 0.2f;
  /// The fixed step a fade moves by each frame, whatever the frame's real length.
  float deltaTime = 1.0f / 60.0f;
};

/// The fade state shared by every dim plane.
class DimPlaneInfo : public Object {
  ORRIN_CLASS(DimPlaneInfo, Object);

 public:
  DimPlaneInfo() = default;

  /// Fade time elapsed.
  float costTime = 0.0f;
  float duration = 0.2f;
  float deltaTime = 1.0f / 60.0f;
  float targetAlpha = 0.0f;
  /// The alpha the fade started from.
  float orgAlpha = 0.0f;
  /// The running fade; a fade runs only while this is alive.
  Ref<Engine::RoutineHandle> animationRoutine;
  /// The requested state.
  bool bEnabled = false;
  Ref<DimPlaneConfig> dimPlaneConfig;
};

class DimPlaneRenderer : public Engine::Component {
  ORRIN_CLASS(DimPlaneRenderer, Component);

 public:
  /// A group of renderers that belongs to one participant and is lit with it.
  class DimRendererInfo : public Object {
    ORRIN_CLASS(DimRendererInfo, Object);

   public:
    DimRendererInfo() = default;

    uint32_t roleId = 0;
    Ref<Engine::SceneObject> rootObj;
    /// The sorting layer of the group while its participant is lit.
    std::string dimSortingLayerName = "Default";
    Weak<DimPlaneRenderer> dimPlaneRenderer;
    /// Each renderer's own sorting layer, captured with `renderers` on first evaluation (null until then).
    List<std::string> sortingLayerNameSet = nullptr;
    /// The active renderers under `rootObj`, captured once.
    List<Ref<Engine::Renderer>> renderers = nullptr;
    /// The group stands on the lit layer.
    bool isLight = false;

    /// Puts the group on the lit layer or back on its own, by whether its participant is lit (or stays lit while
    /// the plane fades); `forceDim` sends it back in any case.
    void ResetSortingLayer(bool forceDim, const Ref<BattlePlayer>& player);
    /// Gives every renderer its captured layer back and counts the group unlit; what was captured stays. For a
    /// group leaving the registry, whose renderers would otherwise keep the lit layer into their next use.
    void RestoreSortingLayers();
  };

  /// The name of the plane's object under the battle player.
  static constexpr const char* kPlaneName = "DimPlane";

  DimPlaneRenderer() = default;

  /// The battle player that runs the fades; null after `Clear`.
  Weak<BattlePlayer> player;
  /// The plane's renderer, found on first use.
  NOT_STORED Ref<Engine::Renderer> dimPlaneRenderer;
  static inline Ref<DimPlaneInfo> dimPlaneInfo;
  /// Run once when the current fade completes.
  NOT_STORED List<Callback<void()>> animationCompleteAction;
  NOT_STORED Map<Ref<Engine::SceneObject>, Ref<DimRendererInfo>> dimRendererSet;

  void SetBattlePlayer(const Ref<BattlePlayer>& player);
  /// Fades the plane in or out (at once with `bImmediately`); `fadeCallback` runs when a fade completes. False when
  /// the switch is off or there is no plane.
  bool SetDimPlaneActive(bool bEnabled, bool bImmediately, Callback<void()> fadeCallback);
  /// The requested state.
  bool IsDim();
  /// A fade routine is running.
  bool IsFading();
  /// Adds a callback unless an equal one is there.
  void AddAnimationCompleteAction(Callback<void()> callback);
  void RemoveAnimationCompleteAction(Callback<void()> callback);
  /// Registers a group under its root, replacing an earlier one, and evaluates it.
  void AddDimObject(const Ref<DimRendererInfo>& dimRendererInfo);
  /// Drops the group of `obj` and evaluates it once more (a group whose participant is still lit stays lit; see
  /// `DimRendererInfo::RestoreSortingLayers`).
  void RemoveDimObject(const Ref<Engine::SceneObject>& obj);
  /// Evaluates every group; `foceDim` sends them all back to their own layers.
  void ResetSortingLayer(bool foceDim);
  /// The plane's renderer: the one of the battle player's child "DimPlane".
  Ref<Engine::Renderer> GetDimPlaneRenderer();
  /// Hides the plane, drops callbacks, stops the fade, forgets the player and the groups, and starts the shared
  /// state afresh.
  void Clear();

 private:
  /// Shared state, made on first use.
  HOST_ONLY static DimPlaneInfo& Info();
  Engine::Routine UpdateDimPlane(Ref<Engine::SpriteRenderer> spriteRenderer);
  /// Ends a fade: the plane's final state, the completion callbacks, and the groups' layers.
  void FinishFade();
};

}  // namespace Orrin::Battle
