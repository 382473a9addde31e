/*
 * Turns a Lua text into a script object and carries the component's life over to it. `OnCreate`
 * runs `InitScript` at once when the text is set; otherwise it starts a load whose callback stores
 * the text and goes through `InitLoaded`. `InitScript` fills the module, the object and the two
 * functions that `OnStart` and `OnDestroy` call later. `started_` ties the paths together:
 * whichever of start and load comes second calls the script's `Start`.
 */
#include "script/lua_behaviour.h"

#include "bridge/lua_machine.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/assets/bundle.h"
#include "engine/scene/scene_object.h"
#include "script/lua_environment.h"
#include "script/utility.h"

namespace Orrin::Script {

namespace {

/// The asset table's class, which lives with the widgets above this folder: it is reached through the registry.
constexpr const char* kAssetTableClass = "UI.CanvasExtend.ScrollRectItem";

/// Calls `function` with `self` and each text of `texts` as further arguments.
void CallWithTexts(Bridge::LuaMachine& machine, const Bridge::LuaRef& function, const Bridge::LuaRef& self,
                   const List<std::string>& texts) {
  // The number of texts is known only at run time, so they travel in one table and this chunk
  // spreads them. Texts "a" and "b" give args = {"a", "b", n = 2} and the call f(self, "a", "b");
  // with no texts, n is 0 and the call is f(self).
  static const char* kSpread = "local f, self, args = ... return f(self, table.unpack(args, 1, args.n))";
  Bridge::LuaRef arguments = machine.NewTable();
  int64_t count = 0;
  for (const std::string& text : texts) arguments.Set(++count, text);
  arguments.Set("n", count);
  machine.Compile(kSpread, "LuaBehaviour").Call(function, self, arguments);
}

/// Calls a script object's function, logging an error it raises as an exception.
template <class... A>
void CallLogged(const Bridge::LuaRef& function, const A&... arguments) {
  try {
    function.Call(arguments...);
  } catch (const std::exception& error) {
    LogException(error);
  }
}

/// The function of that name, or nil when it is none.
Bridge::LuaRef FunctionOf(const Bridge::LuaRef& table, const std::string& name) {
  Bridge::LuaRef found = table.Get(name);
  // The empty reference tests false, so callers treat a field holding some other value just like a
  // missing one.
  return found.IsFunction() ? found : Bridge::LuaRef();
}

}  // namespace

Ref<Engine::Component> LuaBehaviour::GetDatabase() {
  HOOK(GetDatabase);
  return database;
}

void LuaBehaviour::InitScript() {
  HOOK(InitScript);
  if (!luaScript) return;
  Bridge::LuaMachine* machine = LuaEnvironment::LuaEnv();
  if (!machine) return;
  // An asset named "Shop" runs as chunk "Shop.txt", the name Lua puts in its error messages.
  const Bridge::LuaResults results = machine->Run(luaScript->Text(), luaScript->Name() + fileExtension);
  // A text that returns nothing leaves the fields as they were, while a first result that is not a
  // table clears the module.
  if (results.empty()) return;
  if (!results[0].IsTable()) {
    scriptModule = {};
    return;
  }
  scriptModule = results[0];
  const Bridge::LuaRef create = FunctionOf(scriptModule, "New");
  if (!create) {
    scriptObject = {};
    return;
  }
  // `New` is called without a catch, so its error goes to the caller of `InitScript` and none of
  // the steps below run.
  scriptObject = create.Call<Bridge::LuaRef>(scriptModule);
  if (!scriptObject) return;
  if (Bridge::LuaRef awake = FunctionOf(scriptObject, "Awake")) CallLogged(awake, scriptObject, Owner());
  if (!luaInitFncName.empty()) {
    if (Bridge::LuaRef init = FunctionOf(scriptObject, luaInitFncName)) {
      try {
        // A null `strParams` becomes an empty list, so the function then gets only the script
        // object.
        CallWithTexts(*machine, init, scriptObject, strParams ? strParams : List<std::string>());
      } catch (const std::exception& error) {
        LogException(error);
      }
    }
  }
  // Looked up after `Awake` and the named function have run, so either of them may still set these
  // two on the object.
  luaStart = FunctionOf(scriptObject, "Start");
  luaOnDestroy = FunctionOf(scriptObject, "OnDestroy");
}

void LuaBehaviour::OnDatabaseLoadComplete(const Ref<Engine::EngineObject>& obj, const std::string& assetPath,
                                          const Ref<Engine::Bundle>& assetBundle) {
  HOOK(OnDatabaseLoadComplete, obj, assetPath, assetBundle);
  // Released ahead of the checks so that no early return leaves the bundle open; `obj` is still
  // used below, hence the false.
  if (assetBundle) assetBundle->Unload(false);
  if (!obj) {
    LogError("OnDatabaseLoadComplete failed:" + assetPath);
    return;
  }
  Ref<Engine::SceneObject> node = Cast<Engine::SceneObject>(obj);
  if (!node) return;
  const ClassInfo* tableClass = Registry::FindClass(kAssetTableClass);
  // An unregistered table class gives null and ends in the same error as an object without the
  // component.
  database = tableClass ? node->FindComponent(tableClass) : nullptr;
  if (!database) {
    LogError("OnDatabaseLoadComplete 未找到资源配置");
    return;
  }
  if (doTextDocName.empty()) {
    LogError("OnDatabaseLoadComplete 未配置初始化接口");
    return;
  }
  // The table's type is not known here, so its `Get` is called by name through reflection, with
  // `doTextDocName` as the key.
  const Any entry = Reflect::Call(database, "Get", std::span<const Any>(std::vector<Any>{Any(doTextDocName)})).result;
  Ref<Engine::TextAsset> text = Cast<Engine::TextAsset>(entry.AsObject());
  if (!text) {
    LogError("OnDatabaseLoadComplete 初始化接口需要为TextDoc");
    return;
  }
  luaScript = text;
  InitLoaded();
}

void LuaBehaviour::OnScriptLoadComplete(const Ref<Engine::EngineObject>& obj, const std::string& assetPath,
                                        const Ref<Engine::Bundle>& assetBundle) {
  HOOK(OnScriptLoadComplete, obj, assetPath, assetBundle);
  luaScript = Cast<Engine::TextAsset>(obj);
  if (assetBundle) assetBundle->Unload(false);
  if (!luaScript) {
    LogError("Can not load asset bundle:" + luaScriptAssetBundleName + ", asset path:" + assetPath);
    return;
  }
  InitLoaded();
}

void LuaBehaviour::InitLoaded() {
  InitScript();
  // A module that arrives after the component started would otherwise never get its Start.
  if (started_ && luaStart) {
    // The local copy keeps the function referenced while it runs, since a script that destroys its
    // component makes `OnDestroy` clear `luaStart`.
    Bridge::LuaRef start = luaStart;
    start.Call(scriptObject);
  }
}

void LuaBehaviour::Load(const std::string& bundle,
                        void (LuaBehaviour::*callback)(const Ref<Engine::EngineObject>&, const std::string&,
                                                       const Ref<Engine::Bundle>&)) {
  // For "ui/shop/main" the last slash is at 7 and the asset is "main"; a name without a slash is
  // used whole.
  const size_t slash = bundle.rfind('/');
  const std::string asset = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  // The load may end frames later, so the callback captures a reference rather than a bare `this`
  // and tests it before the member call.
  Ref<LuaBehaviour> self(this);
  Utility::LoadCallback done = [self, callback](Ref<Engine::EngineObject> obj, std::string path,
                                                Ref<Engine::Bundle> opened) {
    if (self) (self.Get()->*callback)(obj, path, opened);
  };
  StartRoutine(Utility::LoadAssetFileAsync(bundle, asset, std::move(done)));
}

void LuaBehaviour::OnCreate() {
  HOOK(OnCreate);
  LogInfo("driver behaviour Awak");
  if (luaScript) {
    InitScript();
    return;
  }
  // The asset table comes first when both sources are configured, but it needs the entry name as
  // well as the bundle; with neither source complete, nothing is loaded.
  if (!doTextDocName.empty() && !templateDatabase.empty())
    Load(templateDatabase, &LuaBehaviour::OnDatabaseLoadComplete);
  else if (!luaScriptAssetBundleName.empty())
    Load(luaScriptAssetBundleName, &LuaBehaviour::OnScriptLoadComplete);
}

void LuaBehaviour::OnStart() {
  HOOK(OnStart);
  // Set even when there is no `Start` yet, because `InitLoaded` relies on it to make the call for
  // a text that arrives later.
  started_ = true;
  if (luaStart) {
    Bridge::LuaRef start = luaStart;
    start.Call(scriptObject);
  }
}

void LuaBehaviour::OnDestroy() {
  HOOK(OnDestroy);
  if (luaOnDestroy) {
    Bridge::LuaRef destroy = luaOnDestroy;
    destroy.Call(scriptObject);
  }
  // Dropped only after the script's own `OnDestroy`, which still needs its object.
  luaStart = {};
  luaOnDestroy = {};
  scriptModule = {};
  scriptObject = {};
}

// Drops the script references without calling into Lua, then lets the base class release its own.
void LuaBehaviour::ReleaseReferences() {
  luaStart = {};
  luaOnDestroy = {};
  scriptModule = {};
  scriptObject = {};
  Component::ReleaseReferences();
}

}  // namespace Orrin::Script
