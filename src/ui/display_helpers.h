#pragma once
// Small components that adapt screens and scenes to the device and the scene's state: effects shrunk on screens
// narrower than 9:16, one sorting order for every renderer of an effect, the log handed to a script, layout
// rebuilt until a rectangle has a width, a background camera shown only while no main camera is, and a UI camera
// switched on while a container holds more active children than a threshold.

#include <cstdint>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/list.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/assets/scenes.h"
#include "engine/canvas/ui_event.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

/// Shrinks the particle effects below it on screens narrower than 9:16, once, at start.
class UIParticleScale : public Engine::Component {
  ORRIN_CLASS(UIParticleScale, Engine::Component);

 public:
  struct ScaleData {
    ORRIN_VALUE(ScaleData);

    Orrin::Ref<Engine::Transform> transform;
    Engine::Vector3 beginScale = Engine::Vector3::One();
  };

  /// Width over height of a 9:16 screen.
  static constexpr float kNarrowestAspect = 0.5625f;

  UIParticleScale() = default;

  Orrin::List<ScaleData> scaleDatas;

  void OnCreate() override;
  void OnStart() override;
};

namespace UI {

/// Rebuilds its rectangle's layout every frame.
class LayoutRebuildImmediate : public Engine::Component {
  ORRIN_CLASS(LayoutRebuildImmediate, Engine::Component);

 public:
  LayoutRebuildImmediate() = default;

  bool bNeedsUpdate = true;

  /// Rebuilds `rect` at the end of each frame until it has a width.
  NO_HOOK Engine::Routine UpdateLayout(Orrin::Ref<Engine::RectTransform> rect);

  void OnUpdate() override;
};

}  // namespace UI

namespace Orrin::UI {

/// One sorting order for every renderer of an effect, or each renderer's own order raised by it.
class ParticalOrder : public Engine::Component {
  ORRIN_CLASS(ParticalOrder, Engine::Component);

 public:
  ParticalOrder() = default;

  int32_t order = 0;
  bool useIncrement = false;
  /// The renderers' own orders, taken the first time there are any.
  List<int32_t> m_originalOrder;

  void ApplyOrder();
  void SetOrder(int32_t nOrder);
  void SetUseIncrement(bool bValue);
};

/// Hands every logged message to a script, on the main thread.
class LogMessageReceiver : public Engine::Component {
  ORRIN_CLASS(LogMessageReceiver, Engine::Component);

 public:
  using OnLogMessageReceive = Callback<void(std::string, std::string, LogType)>;

  LogMessageReceiver() = default;

  OnLogMessageReceive onRecive;

  void OnLogCallback(const std::string& condition, const std::string& stackTrace, LogType type);

  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  struct Message {
    std::string condition, stackTrace;
    LogType type;
  };
  /// What other threads logged, for the next frame.
  HOST_ONLY Mutex queueMutex_;
  HOST_ONLY std::vector<Message> queue_;
  HOST_ONLY LogListener listener_;
  /// The handler is running: what it logs is not handed back to it.
  bool delivering_ = false;
};

/// Shows a background camera while no main camera is active, once the first scene change has happened.
class BackGroundCameraChecker : public Engine::Component {
  ORRIN_CLASS(BackGroundCameraChecker, Engine::Component);

 public:
  BackGroundCameraChecker() = default;

  Ref<Engine::Camera> m_SolidCamera;
  bool m_SolidCameraAcitve = false;
  Ref<Engine::Camera> m_MainCamera;
  bool m_bStart = false;
  Engine::SceneLoader::ActiveSceneChanged m_activeChanged;

  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
};

/// Switches a UI camera on while a `ChildCountChecker` reports extra children.
class CanvasWithMeshChecker : public Engine::Component {
  ORRIN_CLASS(CanvasWithMeshChecker, Engine::Component);

 public:
  CanvasWithMeshChecker() = default;

  Ref<Engine::SceneObject> m_UICameraObject;

  void OnHasExtraChild(bool hasChild);
};

/// Tells its listeners when the number of active children crosses a threshold.
class ChildCountChecker : public Engine::Component {
  ORRIN_CLASS(ChildCountChecker, Engine::Component);

 public:
  class HasExtraChild : public Engine::UiEventBool {
    ORRIN_CLASS(HasExtraChild, Engine::UiEventBool);

   public:
    HasExtraChild() = default;
  };

  ChildCountChecker();

  Ref<HasExtraChild> m_OnHasExtraChild;
  int32_t m_PreChildCount = 0;
  int32_t m_ChildCheckCount = 1;

  /// The active children, counted only up to one past the threshold.
  int32_t GetActiveChildCount();

  void OnStart() override;
  void OnLateUpdate() override;
};

}  // namespace Orrin::UI
