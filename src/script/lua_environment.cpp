/*
 * Holds the one Lua machine that game scripts share and the component that ticks it. `LuaEnv`
 * makes the machine on first request, even before a component exists, and `OnCreate` registers the
 * first component as the instance.
 */
#include "script/lua_environment.h"

#include "bridge/lua_machine.h"
#include "core/log.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Script {

namespace {

struct Environment {
  std::unique_ptr<Bridge::LuaMachine> machine;
  Weak<LuaEnvironment> instance;
  bool isDestroyed = false;
};

Environment& Shared() {
  static Environment* environment = new Environment();  // never torn down: references may outlive main()
  return *environment;
}

}  // namespace

Bridge::LuaMachine* LuaEnvironment::LuaEnv() {
  Environment& shared = Shared();
  if (shared.machine) return shared.machine.get();
  // The flag only prevents making a new machine; one that exists is still handed out after the
  // component's end.
  if (shared.isDestroyed) return nullptr;
  shared.machine = std::make_unique<Bridge::LuaMachine>();
  return shared.machine.get();
}

Ref<LuaEnvironment> LuaEnvironment::GetInstance() {
  HOOK_STATIC(GetInstance);
  return Shared().instance.Lock();
}

void LuaEnvironment::OnCreate() {
  HOOK(OnCreate);
  Environment& shared = Shared();
  if (Ref<LuaEnvironment> registered = shared.instance.Lock()) {
    Ref<Engine::SceneObject> node = registered->Owner();
    LogError("已经存在LuaEnvironment组件，节点名:" + (node ? node->Name() : std::string()));
    Engine::EngineObject::Destroy(Ref<LuaEnvironment>(this));
  } else {
    shared.instance = Weak<LuaEnvironment>(Ref<LuaEnvironment>(this));
  }
  if (Ref<Engine::SceneObject> owner = Owner()) owner->KeepAlive();
}

void LuaEnvironment::OnUpdate() {
  HOOK(OnUpdate);
  // Reads the pointer directly, since `LuaEnv` would create a machine just to tick it.
  if (Bridge::LuaMachine* machine = Shared().machine.get()) machine->Tick();
}

void LuaEnvironment::OnDestroy() {
  HOOK(OnDestroy);
  Environment& shared = Shared();
  // A refused duplicate is destroyed too, and must not unregister the first component.
  if (shared.instance.Lock().Address() != this) return;
  shared.instance = Weak<LuaEnvironment>();
  shared.isDestroyed = true;
}

}  // namespace Orrin::Script
