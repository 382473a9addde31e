#pragma once
// LuaBehaviourInEditor: runs a script for content tools (such as the protocol generator) in script machines of its
// own, apart from the game's. Each enabling makes a fresh machine; the script runs in an environment table that
// falls back on the globals and finds "self", the injected objects and, for the protocol generator, the paths it
// works on. Modules are the ".txt" files under "Assets/Lua" (relative to the working folder).

#include <cstdint>
#include <string>

#include "bridge/lua_ref.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

class NO_HOOKS LuaBehaviourInEditor : public Engine::Component {
  ORRIN_CLASS(LuaBehaviourInEditor, Engine::Component);

 public:
  enum class UseType : int32_t { NETGENERATOR = 0, OTHER = 1 };

  /// A scene object that the script finds under `name`.
  class Injection : public Orrin::Object {
    ORRIN_CLASS(Injection, Orrin::Object);

   public:
    Injection() = default;
    std::string name;
    Orrin::Ref<Engine::SceneObject> value;
  };

  /// The environment's housekeeping runs at most once per this many seconds of game time.
  static constexpr float GCInterval = 1.0f;
  /// The folder searched for modules.
  static constexpr const char* kModuleFolder = "Assets/Lua";

  LuaBehaviourInEditor() = default;

  UseType useType = UseType::OTHER;
  std::string rootPath = "协议所在路径";
  std::string microServiceType = "None";
  bool startWhenPlay = false;
  Orrin::Ref<Engine::TextAsset> luaScript;
  std::string Script;
  Orrin::List<Orrin::Ref<Injection>> injections;
  Orrin::List<std::string> loaders{kModuleFolder};
  static inline float lastGCTime = 0.0f;
  std::string chunk = "LuaBehaviour";

  /// Runs `script` in a fresh environment, after logging it, and returns what it returns.
  HOST_ONLY Orrin::Bridge::LuaResults ExeScript(const std::string& script);
  HOST_ONLY Orrin::Bridge::LuaResults Exe();

  /// The ".proto" files of the protocol folder and its subfolders.
  static Orrin::List<std::string> GET_PROTO_PATH();
  /// The micro-service names declared in the protocol folder's "lua.proto", then "None".
  static Orrin::List<std::string> GET_MicroServiceType();

  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  /// A fresh machine and environment, the script's text run in it, and its functions read; "awake" is called.
  HOST_ONLY void SetUp();

  HOST_ONLY Orrin::Bridge::LuaRef luaStart;
  HOST_ONLY Orrin::Bridge::LuaRef luaUpdate;
  HOST_ONLY Orrin::Bridge::LuaRef luaOnDestroy;
  HOST_ONLY Orrin::Bridge::LuaRef scriptEnv;
};
