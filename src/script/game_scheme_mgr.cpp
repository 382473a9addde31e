/*
 * Loads data-table bundles into memory, opens data sets over those bytes and lets Lua scripts copy
 * tables out of them. The game and language paths share one route: a bundle load fills an
 * in-memory file system, its callback opens a data centre through that, and only after a
 * successful open is the Lua global set and the caller told. An export then runs the other way:
 * Lua calls a static C function, which finds the component through `Instance` and has the library
 * write into the script's table through a `LuaInstance`. `OnStart` must therefore have run before
 * an export can succeed.
 */
#include "script/game_scheme_mgr.h"

#include <lua.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "bridge/lua_machine.h"
#include "bridge/lua_stack.h"
#include "core/format.h"
#include "core/log.h"
#include "datatables/base_tools_lib.h"
#include "engine/assets/asset.h"
#include "engine/device/settings.h"
#include "engine/scene/scene_object.h"
#include "script/host_links.h"
#include "script/lua_manager.h"
#include "script/setting_keys.h"

namespace Orrin::Script {

// ---- the bundle's files ------------------------------------------------------------------------------------------

void GameSchemeMgr::AssetBundleFileSystem::Init(const std::string& bundleName, Callback<void()> callback) {
  HOOK(Init, bundleName, callback);
  // The load holds this file system, so that a later start-over that replaces the field still finds its bundle
  // given back.
  Links::LoadAllAssets(bundleName, [self = Ref<AssetBundleFileSystem>(this), bundleName,
                                    callback = std::move(callback)](auto assets) {
    if (assets) {
      for (const Ref<Engine::EngineObject>& asset : *assets) {
        const Ref<Engine::TextAsset> text = Cast<Engine::TextAsset>(asset);
        if (!text) continue;
        const Bytes bytes = text->GetBytes();
        const std::uint8_t* data = bytes.Data();
        // The bytes are copied into a vector of their own, so they no longer depend on the asset.
        // The key is the asset name: a file GameScheme.dsr.bytes is stored as "GameScheme.dsr",
        // the name under which the data set is opened.
        self->schemeBytes_[text->Name()] = std::make_shared<const std::vector<std::uint8_t>>(data, data + bytes.Size());
      }
    }
    // Comes after the copying, and `false` asks that objects already loaded from the bundle be
    // left alone.
    Links::UnloadBundle(bundleName, false);
    if (callback) callback();
  });
}

basetools::ByteArray GameSchemeMgr::AssetBundleFileSystem::ReadAllBytes(const std::string& strFilePath) {
  HOOK(ReadAllBytes, strFilePath);
  // The lookup is exact, with no handling of folders or letter case. A hit shares the stored
  // buffer instead of copying it.
  const auto found = schemeBytes_.find(strFilePath);
  return found == schemeBytes_.end() ? nullptr : found->second;
}

bool GameSchemeMgr::AssetBundleFileSystem::IsFileExist(const std::string& strFilePath) {
  HOOK(IsFileExist, strFilePath);
  return schemeBytes_.contains(strFilePath);
}

std::string GameSchemeMgr::AssetBundleFileSystem::GetLastError() {
  HOOK(GetLastError);
  return {};
}

bool GameSchemeMgr::AssetBundleFileSystem::WriteAllBytes(const std::string& strFilePath, const Bytes& arrMBS) {
  HOOK(WriteAllBytes, strFilePath, arrMBS);
  return true;
}

// ---- the Lua stack -----------------------------------------------------------------------------------------------

int32_t GameSchemeMgr::LuaInstance::lua_gettop() { return ::lua_gettop(L_); }
void GameSchemeMgr::LuaInstance::lua_settop(int32_t iTop) { ::lua_settop(L_, iTop); }
// The parentheses around this name and others below keep lua.h's function-like macros of the same
// names from expanding here.
void(GameSchemeMgr::LuaInstance::lua_newtable)() { ::lua_createtable(L_, 0, 0); }
// A negative top counts from the end: popping 2 sets the top to -3, so the third value from the
// top becomes the new top.
void(GameSchemeMgr::LuaInstance::lua_pop)(int32_t iNum) { ::lua_settop(L_, -iNum - 1); }
// The Try calls matter because the library's C++ frames lie between here and the script, and a Lua
// error must not jump across them.
void GameSchemeMgr::LuaInstance::lua_gettable(int32_t iTab) { Bridge::LuaStack(L_).TryGetTable(iTab); }
void GameSchemeMgr::LuaInstance::lua_settable(int32_t iTab) { Bridge::LuaStack(L_).TrySetTable(iTab); }
// A double holds every 32-bit integer exactly, so the conversion loses nothing.
void GameSchemeMgr::LuaInstance::lua_pushnumber(int32_t i) { ::lua_pushnumber(L_, static_cast<double>(i)); }
void GameSchemeMgr::LuaInstance::lua_pushnumber(double i) { ::lua_pushnumber(L_, i); }
// Passing the length keeps embedded zero bytes and needs no terminator, which a string_view does
// not promise.
void GameSchemeMgr::LuaInstance::lua_pushstring(std::string_view s) { ::lua_pushlstring(L_, s.data(), s.size()); }
// An index above the top has the type "none", so it does not count as nil.
bool(GameSchemeMgr::LuaInstance::lua_isnil)(int32_t iPos) { return ::lua_type(L_, iPos) == LUA_TNIL; }
bool(GameSchemeMgr::LuaInstance::lua_istable)(int32_t iPos) { return ::lua_type(L_, iPos) == LUA_TTABLE; }

// ---- the component -----------------------------------------------------------------------------------------------

namespace {

/// Sets a global of the script machine to a Lua C function; false when the globals refused it.
bool RegisterGlobal(const char* name, lua_CFunction function) {
  Ref<LuaManager> manager = LuaManager::GetInstance();
  if (!manager || !manager->luaEnv) return false;
  return manager->luaEnv->WithStack([&](Bridge::LuaStack& stack) {
    stack.PushGlobals();
    stack.PushFunction(function);
    // The function is on top and the globals table just below it, hence -2.
    return stack.TrySetField(-2, name);
  });
}

/// The export of one data centre: (id, table) on the stack, a boolean pushed.
int Export(lua_State* L, const Ref<basetools::IDataCenterLite>& centre, const char* failure) {
  bool ok = false;
  // Fewer than two arguments leave no id below the table: nothing to read.
  if (::lua_gettop(L) >= 2 && ::lua_type(L, -1) == LUA_TTABLE) {
    int isNumber = 0;
    // Lua's conversion also takes numeric strings, so an id given as "3" is read as 3.
    const lua_Number number = ::lua_tonumberx(L, -2, &isNumber);
    // The checks come before the cast, since casting an out-of-range double to `int32_t` is
    // undefined. 2.5 and NaN fail the floor comparison, infinity fails the range, and -1 passes.
    const bool isId = isNumber && std::floor(number) == number && number >= std::numeric_limits<int32_t>::min() &&
                      number <= std::numeric_limits<int32_t>::max();
    if (isId && centre) {
      // No exception may unwind through Lua's frames: the library's own failures are its false result, and anything
      // else is reported the same way.
      try {
        GameSchemeMgr::LuaInstance instance(L);
        ok = centre->ExportDataToLua(instance, -1, static_cast<int32_t>(number));
        if (!ok) LogError(Format(failure, centre->GetLastError()));
      } catch (const std::exception& error) {
        LogError(Format(failure, error.what()));
        ok = false;
      }
    }
  }
  ::lua_pushboolean(L, ok);
  // The number of results: Lua takes the boolean on top and drops the arguments beneath it.
  return 1;
}

}  // namespace

void GameSchemeMgr::OnStart() {
  HOOK(OnStart);
  // The export functions are plain C functions without an object, so they reach the component
  // through this field. A component that starts later takes it over.
  Instance = Ref<GameSchemeMgr>(this);
  Owner()->KeepAlive();
}

void GameSchemeMgr::Init(Callback<void()> callback) {
  HOOK(Init, callback);
  // The field is set before the load ends, so this also turns away calls made while the first load
  // is running, and calls after a failed open.
  if (gameSchemeFileSystem) return;
  gameSchemeFileSystem = New<AssetBundleFileSystem>();
  gameSchemeFileSystem->Init(
      GameSchemeAssetBundleName, [self = Ref<GameSchemeMgr>(this), callback = std::move(callback)]() mutable {
        self->GameSchemeDataCenter = CreateDataCenter();
        if (self->GameSchemeDataCenter->OpenDataSet(kGameSchemeDataSet, "", self->gameSchemeFileSystem)) {
          // Registered before the callback runs, so that the script's callback can export at once.
          // A failed registration is only logged and does not hold the callback back.
          self->RegisterFuncToLua();
          if (callback) callback();
          callback = nullptr;  // the script function's reference goes back to the machine
        } else {
          LogError(Format("打开GameScheme dataset失败，{0}", self->GameSchemeDataCenter->GetLastError()));
        }
      });
}

void GameSchemeMgr::InitLangScheme(const std::string& langAssetBundleName, const std::string& langDsrName,
                                   Callback<void()> callback) {
  HOOK(InitLangScheme, langAssetBundleName, langDsrName, callback);
  langFileSystem = New<AssetBundleFileSystem>();
  langFileSystem->Init(langAssetBundleName,
                       [self = Ref<GameSchemeMgr>(this), langDsrName, callback = std::move(callback)]() mutable {
                         // The file system in the field now, which a later call may already have replaced.
                         Ref<basetools::IDataCenterLite> centre = CreateDataCenter();
                         if (centre->OpenDataSet(langDsrName, "", self->langFileSystem)) {
                           // Only an opened data centre replaces the one in use, so that a failed start-over keeps the
                           // working data.
                           self->langDataCenter = centre;
                           // Repeated calls set the same function again; the switch to new data
                           // comes from the field above, which the export reads on each call.
                           self->RegisterFuncToLua_Lang();
                           if (callback) callback();
                           callback = nullptr;
                         } else {
                           LogError(Format("打开{0} 失败，{1}", langDsrName, centre->GetLastError()));
                         }
                       });
}

void GameSchemeMgr::RegisterFuncToLua() {
  HOOK(RegisterFuncToLua);
  if (!RegisterGlobal("ExportGameSchemeToLua", &GameSchemeMgr::ExportGameSchemeToLua))
    LogError("Failed to register ExportGameSchemeToLua to lua");
}

void GameSchemeMgr::RegisterFuncToLua_Lang() {
  HOOK(RegisterFuncToLua_Lang);
  if (!RegisterGlobal("ExportGameSchemeToLua_Lang", &GameSchemeMgr::ExportGameSchemeToLua_Lang))
    LogError("Failed to register ExportGameSchemeToLua_Lang to lua");
}

Ref<basetools::IDataCenterLite> GameSchemeMgr::CreateDataCenter() {
  HOOK_STATIC(CreateDataCenter);
  // One library serves both data sets. The key is read only when it is made, so a later change of
  // the setting has no effect on it.
  if (!pToolsLib) {
    // A missing setting gives key 0. The cast keeps the bit pattern of a negative one: -1 becomes
    // 4294967295.
    const auto key = static_cast<std::uint32_t>(Engine::Settings::GetInteger(SettingKeys::kTablesScriptKey, 0));
    pToolsLib = basetools::CBaseToolsExporter::CreateBaseToolsLib(key);
  }
  return pToolsLib->CreateDataCenter();
}

int GameSchemeMgr::ExportGameSchemeToLua(lua_State* L) {
  // With no started component the centre is null, and `Export` returns false without logging.
  return Export(L, Instance ? Instance->GameSchemeDataCenter : nullptr, "导出GameScheme失败 {0}");
}

int GameSchemeMgr::ExportGameSchemeToLua_Lang(lua_State* L) {
  return Export(L, Instance ? Instance->langDataCenter : nullptr, "导出LangScheme失败 {0}");
}

}  // namespace Orrin::Script
