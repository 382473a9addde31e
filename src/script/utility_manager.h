#pragma once
// UtilityManager: ties the application's notifications to the host. It starts the log file's retention pass and
// hands the engine's log messages to the file logger, tells the logger of focus and pause, slows the frame rate to
// 2 while the application is paused, measures the frame rate over half-second windows and raises `updateFPSChanged`
// for each, lets scripts register low-memory callbacks, and keeps sets of components by type so that a whole type
// can be switched off and on.
//
// LuaValueInfo: a record that scripts may make and fill; the host does not use it.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/callback.h"
#include "core/event.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

class UtilityManager : public Engine::Component {
  ORRIN_CLASS(UtilityManager, Engine::Component);

 public:
  /// A component in a set.
  class ComponentInfo : public Orrin::Object {
    ORRIN_CLASS(ComponentInfo, Orrin::Object);

   public:
    explicit ComponentInfo(Orrin::Ref<Engine::Component> component) : component(std::move(component)) {}
    Orrin::Ref<Engine::Component> component;
    void SetComponent(Orrin::Ref<Engine::Component> replacement);
    /// Switches the component when its state differs.
    void SetEnabled(bool bEnabled);
  };

  /// The components of one type, and whether components of the type may be enabled.
  class ComponentSetInfo : public Orrin::Object {
    ORRIN_CLASS(ComponentSetInfo, Orrin::Object);

   public:
    ComponentSetInfo() = default;
    bool bEnabled = true;
    HOST_ONLY std::unordered_map<const void*, Orrin::Ref<ComponentInfo>> componentSet;
  };

  /// The rate at which a paused application runs, and the one it resumes at when the remembered one is too low.
  static constexpr int32_t kPausedFrameRate = 2;
  static constexpr int32_t kLowestResumedFrameRate = 10;
  static constexpr int32_t kResumedFrameRate = 30;

  UtilityManager() = default;

  Orrin::Event<void()> updateFPSChanged;

  static Orrin::Ref<UtilityManager> GetInstance();
  /// The frame rate of the last measured window.
  PROPERTY uint32_t GetCurrentFps();

  /// Registers `action` on the engine's low-memory notification, once.
  static void RegisterLowMemory(Orrin::Callback<void()> action);
  static void UnregisterLowMemory(Orrin::Callback<void()> action);
  void RegisterFPSListener(Orrin::Callback<void()> handler);
  void UnRegisterFPSListener(Orrin::Callback<void()> handler);

  void AddComponent(const Orrin::Ref<Engine::Component>& component);
  void RemoveComponent(const Orrin::Ref<Engine::Component>& component);
  /// Switches every component of the set of `type`, and whether its components may be enabled.
  void EnableComponentType(const Orrin::ClassInfo* type, bool bEnabled);
  /// Whether `component` may be enabled: false for false, else its type's switch (true without a set).
  bool OnEnabledComponent(const Orrin::Ref<Engine::Component>& component, bool bEnabled);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnFocus(bool hasFocus) override;
  void OnPause(bool pauseStatus) override;
  void OnDestroy() override;

 private:
  HOST_ONLY std::unordered_map<const Orrin::ClassInfo*, Orrin::Ref<ComponentSetInfo>> componentSet;
  /// The frame-rate meter of the platform services, reached through the registry.
  Orrin::Ref<Orrin::Object> fpsUtility;
  uint32_t preFPSCount = 0;
  int32_t lastTargetFrameRate = 60;
};

namespace Orrin::Script {

class LuaValueInfo : public Object {
  ORRIN_CLASS(LuaValueInfo, Object);

 public:
  LuaValueInfo() = default;
  std::string name;
  std::string valueType;
  std::string valueStr;
  bool isValue = false;
};

}  // namespace Orrin::Script
