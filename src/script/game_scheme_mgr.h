#pragma once
// GameSchemeMgr: how the scripts read the game's data tables.
//
//   mgr:Init(function()                 -- loads the bundle "gamescp" and opens "GameScheme.dsr"
//     local t = {}
//     if ExportGameSchemeToLua(3, t) then print(t[3].iRecordLen) end   -- a negative id exports every table
//   end)
//   mgr:InitLangScheme("lang_en", "Lang.dsr", ready)   -- a language data set, read by ExportGameSchemeToLua_Lang
//
// The files of a data-table bundle are read into memory once, the bundle is given back, and the data-table library
// opens its description through a file system over those bytes. Every number reaches the scripts as a float. A
// failed open is logged with the library's reason, and its callback is not called; a failed export returns false,
// logged with the reason.

#include <cstdint>
#include <map>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/reflect.h"
#include "datatables/interfaces.h"
#include "engine/scene/component.h"

struct lua_State;

namespace Orrin::Script {

class GameSchemeMgr : public Engine::Component {
  ORRIN_CLASS(GameSchemeMgr, Engine::Component);

 public:
  /// The files of one bundle held in memory, by asset name (the file name without its last extension), for the
  /// data-table library.
  class AssetBundleFileSystem : public basetools::IExternalFileSystem {
    ORRIN_CLASS(AssetBundleFileSystem, Object);

   public:
    AssetBundleFileSystem() = default;

    /// Loads every asset of the bundle, keeps the bytes of its text assets (a later one of a name replaces an
    /// earlier one), gives the bundle back and calls `callback`. A bundle that cannot be had never calls back.
    void Init(const std::string& bundleName, Callback<void()> callback);
    /// The bytes stored under exactly that name, or null.
    HOST_ONLY basetools::ByteArray ReadAllBytes(const std::string& strFilePath) override;
    bool IsFileExist(const std::string& strFilePath) override;
    /// Always the empty text.
    std::string GetLastError() override;
    /// Stores nothing; true.
    bool WriteAllBytes(const std::string& strFilePath, const Bytes& arrMBS);

   private:
    std::map<std::string, basetools::ByteArray> schemeBytes_;
  };

  /// The library's view of one Lua state: the state that called the export, which may be a coroutine's.
  class LuaInstance final : public basetools::ILuaInstance {
   public:
    explicit LuaInstance(lua_State* L) : L_(L) {}

    int32_t lua_gettop() override;
    void lua_settop(int32_t iTop) override;
    void(lua_newtable)() override;
    void(lua_pop)(int32_t iNum) override;
    /// A metamethod's error leaves nil in place of the key; the status is discarded.
    void lua_gettable(int32_t iTab) override;
    /// A metamethod's error still pops the key and the value; the status is discarded.
    void lua_settable(int32_t iTab) override;
    /// As a float: 3 arrives as 3.0.
    void lua_pushnumber(int32_t i) override;
    void lua_pushnumber(double i) override;
    void lua_pushstring(std::string_view s) override;
    bool(lua_isnil)(int32_t iPos) override;
    bool(lua_istable)(int32_t iPos) override;

   private:
    lua_State* L_;
  };

  static constexpr const char* GameSchemeAssetBundleName = "gamescp";
  /// Not used by the host.
  static constexpr const char* BattleSchemeAssetBundleName = "battlescp";
  static constexpr const char* kGameSchemeDataSet = "GameScheme.dsr";

  GameSchemeMgr() = default;

  /// The data-table library, made on first use with the description key of the settings.
  HOST_ONLY static inline Ref<basetools::IBaseToolsLib> pToolsLib;
  /// The component, once it has started.
  static inline Ref<GameSchemeMgr> Instance;

  HOST_ONLY Ref<basetools::IDataCenterLite> GameSchemeDataCenter;
  HOST_ONLY Ref<AssetBundleFileSystem> gameSchemeFileSystem;
  HOST_ONLY Ref<basetools::IDataCenterLite> langDataCenter;
  HOST_ONLY Ref<AssetBundleFileSystem> langFileSystem;

  /// Sets `Instance` and keeps the object across scenes.
  void OnStart() override;
  /// Loads and opens the game data set once, registers `ExportGameSchemeToLua` and calls `callback`. A second call
  /// returns at once and never calls its callback.
  void Init(Callback<void()> callback);
  /// Loads and opens a language data set, registers `ExportGameSchemeToLua_Lang` and calls `callback` when given.
  /// Each call starts over; the data centre in use is replaced only by one whose open succeeded.
  void InitLangScheme(const std::string& langAssetBundleName, const std::string& langDsrName,
                      Callback<void()> callback);
  /// Sets the globals to the export functions; a failure is logged.
  void RegisterFuncToLua();
  void RegisterFuncToLua_Lang();
  /// A new data centre of the library.
  HOST_ONLY static Ref<basetools::IDataCenterLite> CreateDataCenter();
  /// The scripts' export functions: (file id, table) to a boolean. With fewer than two arguments, no table on top or
  /// an id that is no 32-bit integer they return false without a log line.
  HOST_ONLY static int ExportGameSchemeToLua(lua_State* L);
  HOST_ONLY static int ExportGameSchemeToLua_Lang(lua_State* L);
};

}  // namespace Orrin::Script
