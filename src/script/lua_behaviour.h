#pragma once
// LuaBehaviour: gives a scene object a behaviour written in Lua.
//
// The module's text is the text asset set on the component, or one loaded out of a bundle (asset name: the text
// after the bundle name's last "/"), or an entry of an asset table (a `ScrollRectItem` template in a bundle). Its
// chunk returns a module table whose `New` makes the script object; the component then calls the object's `Awake`
// with its scene object, the function named by `luaInitFncName` with the strings of `strParams`, and later `Start`
// and `OnDestroy`. Methods may come from metatables. Errors in `Awake` and the named function are logged and the
// steps go on; an error in the text or in `New` leaves the component without a script object.
//
//   return { New = function(module) return setmetatable({}, {__index = module}) end,
//            Awake = function(self, node) ... end, Init = function(self, a, b) ... end,
//            Start = function(self) ... end, OnDestroy = function(self) ... end }

#include <string>

#include "bridge/lua_ref.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"

namespace Engine {
class Bundle;
}

namespace Orrin::Script {

class LuaBehaviour : public Engine::Component {
  ORRIN_CLASS(LuaBehaviour, Engine::Component);

 public:
  /// Follows the text asset's name in the chunk name.
  static constexpr const char* fileExtension = ".txt";

  LuaBehaviour() = default;

  Ref<Engine::TextAsset> luaScript;
  std::string luaScriptAssetBundleName;
  std::string templateDatabase;
  std::string doTextDocName;
  std::string luaInitFncName;
  List<std::string> strParams;
  /// The script object's `Start` and `OnDestroy`, the module table and the object.
  HOST_ONLY Bridge::LuaRef luaStart;
  HOST_ONLY Bridge::LuaRef luaOnDestroy;
  HOST_ONLY Bridge::LuaRef scriptModule;
  HOST_ONLY Bridge::LuaRef scriptObject;

  /// The asset table (a `UI.CanvasExtend.ScrollRectItem`), once loaded.
  PROPERTY Ref<Engine::Component> GetDatabase();

  /// Runs the text and makes the script object.
  void InitScript();
  /// The load callbacks: the asset (or null), the bundle file's path and the bundle, which they release.
  void OnDatabaseLoadComplete(const Ref<Engine::EngineObject>& obj, const std::string& assetPath,
                              const Ref<Engine::Bundle>& assetBundle);
  void OnScriptLoadComplete(const Ref<Engine::EngineObject>& obj, const std::string& assetPath,
                            const Ref<Engine::Bundle>& assetBundle);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 protected:
  NO_HOOK void ReleaseReferences() override;

 private:
  /// Starts the routine that loads `bundle` and hands its asset to `callback`.
  HOST_ONLY void Load(const std::string& bundle,
                      void (LuaBehaviour::*callback)(const Ref<Engine::EngineObject>&, const std::string&,
                                                     const Ref<Engine::Bundle>&));
  /// `InitScript`, then `Start` when the component has started already (a text that arrived late).
  HOST_ONLY void InitLoaded();

  Ref<Engine::Component> database;
  HOST_ONLY bool started_ = false;
};

}  // namespace Orrin::Script
