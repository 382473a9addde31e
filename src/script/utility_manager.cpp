/*
 * Keeps one manager registered in a weak slot and lets the engine's callbacks drive it. `OnCreate`
 * claims the slot, builds the frame-rate meter and attaches the file logger; `OnDestroy` undoes
 * the logging, but only for the manager that holds the slot. The meter is reached by name through
 * reflection, so this code runs without it when its class is not registered. Components are kept
 * by exact class and then by address, beside a switch per class that `EnableComponentType` sets
 * and `OnEnabledComponent` reads.
 */
#include "script/utility_manager.h"

#include <vector>

#include "base/log_debug.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

using namespace Orrin;

namespace {

/// The frame-rate meter's class, which lives with the platform services above this folder.
constexpr const char* kMeterClass = "Utility.FPSUtility";

// The slot is weak so that it does not keep the manager alive; `GetInstance` gives null before one
// is created and after it is gone.
Weak<UtilityManager>& Registered() {
  static Weak<UtilityManager> instance;
  return instance;
}

/// The logger's listener for the engine's log messages; equal each time it is made, so it is installed once.
LogListener LoggerListener() {
  Ref<Base::LogDebug> logger = Base::LogDebug::GetInstance();
  if (!logger) return nullptr;
  return LogListener(logger, &Base::LogDebug::HandleLog);
}

Any CallMeter(const Ref<Object>& meter, std::string_view method) {
  // Without a meter the result is an empty value, which spares `OnStart` a test.
  if (!meter) return {};
  return Reflect::Call(meter, method).result;
}

}  // namespace

void UtilityManager::ComponentInfo::SetComponent(Ref<Engine::Component> replacement) {
  HOOK(SetComponent, replacement);
  component = std::move(replacement);
}

void UtilityManager::ComponentInfo::SetEnabled(bool bEnabled) {
  HOOK(SetEnabled, bEnabled);
  if (component && component->IsEnabled() != bEnabled) component->SetEnabled(bEnabled);
}

Ref<UtilityManager> UtilityManager::GetInstance() {
  HOOK_STATIC(GetInstance);
  return Registered().Lock();
}

uint32_t UtilityManager::GetCurrentFps() {
  HOOK(GetCurrentFps);
  return fpsUtility ? static_cast<uint32_t>(Reflect::Get(fpsUtility, "currentFps").AsInteger()) : 0;
}

void UtilityManager::RegisterLowMemory(Callback<void()> action) {
  HOOK_STATIC(RegisterLowMemory, action);
  // Removing first means that registering the same action twice leaves it in the list once, not
  // called twice.
  Engine::Runtime::RemoveLowMemoryListener(action);
  Engine::Runtime::AddLowMemoryListener(action);
}

void UtilityManager::UnregisterLowMemory(Callback<void()> action) {
  HOOK_STATIC(UnregisterLowMemory, action);
  Engine::Runtime::RemoveLowMemoryListener(action);
}

void UtilityManager::RegisterFPSListener(Callback<void()> handler) {
  HOOK(RegisterFPSListener, handler);
  updateFPSChanged.Add(std::move(handler));
}

void UtilityManager::UnRegisterFPSListener(Callback<void()> handler) {
  HOOK(UnRegisterFPSListener, handler);
  updateFPSChanged.Remove(handler);
}

void UtilityManager::AddComponent(const Ref<Engine::Component>& component) {
  HOOK(AddComponent, component);
  Ref<ComponentSetInfo>& set = componentSet[&component->GetClass()];
  if (!set) set = New<ComponentSetInfo>();
  // Keyed by address, so adding a component again reuses its entry. Adding does not apply the
  // set's switch: a component that joins a switched-off set keeps its state.
  Ref<ComponentInfo>& info = set->componentSet[component.Address()];
  if (info)
    info->SetComponent(component);
  else
    info = New<ComponentInfo>(component);
}

void UtilityManager::RemoveComponent(const Ref<Engine::Component>& component) {
  HOOK(RemoveComponent, component);
  if (!component.Get()) return;
  auto set = componentSet.find(&component.Get()->GetClass());
  // The set stays even when its last component goes, so the type's switch is remembered for later
  // ones.
  if (set != componentSet.end()) set->second->componentSet.erase(component.Address());
}

void UtilityManager::EnableComponentType(const ClassInfo* type, bool bEnabled) {
  HOOK(EnableComponentType, type, bEnabled);
  auto set = componentSet.find(type);
  // A type without a set is ignored and nothing is remembered: its first component will start a
  // set that is switched on.
  if (set == componentSet.end()) return;
  // Stored before the components are switched, so that a callback asking `OnEnabledComponent`
  // already sees the new value.
  set->second->bEnabled = bEnabled;
  // Switching a component runs its enable or disable callback, which may add or remove components of the set.
  std::vector<Ref<ComponentInfo>> members;
  members.reserve(set->second->componentSet.size());
  for (const auto& [key, info] : set->second->componentSet) members.push_back(info);
  for (const Ref<ComponentInfo>& info : members) info->SetEnabled(bEnabled);
}

bool UtilityManager::OnEnabledComponent(const Ref<Engine::Component>& component, bool bEnabled) {
  HOOK(OnEnabledComponent, component, bEnabled);
  if (!bEnabled) return false;
  auto set = componentSet.find(&component->GetClass());
  return set == componentSet.end() || set->second->bEnabled;
}

void UtilityManager::OnCreate() {
  HOOK(OnCreate);
  if (Ref<UtilityManager> registered = Registered().Lock()) {
    Ref<Engine::SceneObject> node = registered->Owner();
    LogError("已经存在UtilityManager组件，节点名:" + (node ? node->Name() : std::string()));
    Engine::EngineObject::Destroy(Ref<UtilityManager>(this));
  } else {
    Registered() = Weak<UtilityManager>(Ref<UtilityManager>(this));
  }
  if (const ClassInfo* meter = Registry::FindClass(kMeterClass)) fpsUtility = Reflect::Construct(*meter);
  if (Ref<Base::LogDebug> logger = Base::LogDebug::GetInstance()) {
    logger->DeleteOldLogFiles();
    const LogListener listener = LoggerListener();
    // This also runs for a duplicate manager; removing before adding keeps the listener single.
    RemoveLogListener(listener);
    AddLogListener(listener);
  }
}

void UtilityManager::OnStart() {
  HOOK(OnStart);
  CallMeter(fpsUtility, "Start");
}

void UtilityManager::OnUpdate() {
  HOOK(OnUpdate);
  if (!fpsUtility) return;
  CallMeter(fpsUtility, "Update");
  const auto count = static_cast<uint32_t>(CallMeter(fpsUtility, "GetFpsCount").AsInteger());
  // Listeners hear only of a changed count. `preFPSCount` starts at 0, so a first count of 0
  // raises nothing.
  if (count == preFPSCount) return;
  preFPSCount = count;
  if (updateFPSChanged.Count() > 0) updateFPSChanged.Raise();
}

void UtilityManager::OnFocus(bool hasFocus) {
  HOOK(OnFocus, hasFocus);
  // Losing focus is reported to the logger as a pause, hence the negation.
  if (Ref<Base::LogDebug> logger = Base::LogDebug::GetInstance()) logger->OnApplicationPause(!hasFocus);
}

void UtilityManager::OnPause(bool pauseStatus) {
  HOOK(OnPause, pauseStatus);
  if (pauseStatus) {
    // The rate must be read before the next line overwrites it.
    lastTargetFrameRate = Engine::Time::TargetFrameRate();
    Engine::Time::SetTargetFrameRate(kPausedFrameRate);
  } else {
    // A remembered 60 is restored, but 10 or less resumes at 30. That also covers two pauses in a
    // row, where the second one remembers the paused rate of 2.
    Engine::Time::SetTargetFrameRate(lastTargetFrameRate > kLowestResumedFrameRate ? lastTargetFrameRate
                                                                                   : kResumedFrameRate);
  }
  if (Ref<Base::LogDebug> logger = Base::LogDebug::GetInstance()) logger->OnApplicationPause(pauseStatus);
}

void UtilityManager::OnDestroy() {
  HOOK(OnDestroy);
  // Only the registered manager ends file logging: a rejected duplicate leaves the logger alone.
  if (Registered().Lock().Address() != this) return;
  Registered() = Weak<UtilityManager>();
  // The listener is detached before the logger is destroyed, so that no engine message reaches a
  // logger already shut down.
  RemoveLogListener(LoggerListener());
  if (Ref<Base::LogDebug> logger = Base::LogDebug::GetInstance()) logger->Destroy();
}
