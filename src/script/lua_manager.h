#pragma once
// LuaManager: starts the scripts in the second scene, and is where host classes find the script machine.
//
// Once the asset loader is ready it reads every text asset of the script bundle into memory, releases the bundle,
// adds a `require` loader that hands each chunk out once, runs the module "init", installs the scripts' traceback
// into the log lines, and looks up the globals `ClickBackBtn`, `FixedUpdate`, `Update` and `LateUpdate` that the
// frame loop calls. They are looked up once: a script that reassigns them later does not change what the host
// calls. While the chunks load the start-up bar runs from 0 % to 20 % over four seconds.
//
// Start-up has no time-out: a loader that never gets ready or a bundle without text keeps it waiting, with the
// reason logged. An error in "init" ends start-up there, and the frame functions are never called.

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/canvas/text.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Orrin::Bridge {
class LuaMachine;
}
namespace Orrin::Common {
class ResKey;
}

namespace Orrin::Script {

class LuaManager : public Engine::Component {
  ORRIN_CLASS(LuaManager, Engine::Component);

 public:
  static constexpr const char* LuaScriptAssetBundleName = "luascript";
  /// The folder of the script sources in the content tools.
  static constexpr const char* LuaScriptPath = "Assets/Lua";
  /// The bar's share of the whole start-up, and its size at 100 %.
  static constexpr float kStartupShare = 0.2f;
  static constexpr float kBarWidth = 458.0f;
  static constexpr float kBarHeight = 19.0f;

  LuaManager() = default;

  /// The live manager, or none.
  PROPERTY static Ref<LuaManager> GetInstance();

  /// The script machine, set during start-up (see script/lua_environment.h).
  HOST_ONLY Bridge::LuaMachine* luaEnv = nullptr;
  /// Chunks not yet handed to the machine, by module name.
  Map<std::string, Bytes> m_ScriptTextBytes;
  /// A slot for the scripts; the host neither reads nor writes it.
  static inline Callback<void(int32_t)> m_luaDestroy;
  Callback<void(bool)> ClickBackBtn;
  Callback<void(float)> FixedUpdateFunc;
  Callback<void(float)> UpdateFunc;
  Callback<void()> LateUpdateFunc;
  float decryptorStartTime = 0.0f;
  float decryptorDuration = 4.0f;
  /// The bar value last shown; -1 until loading starts.
  float decryptorPercent = -1.0f;

  /// Sizes the start-up bar to the canvas and shows it; missing objects leave it alone.
  void InitProgressUI();
  /// Sets the bar to `percent` (0 to 1) of its full width, and the label to the whole percent.
  void SetDecryptorPercent(float percent);
  /// Moves the bar on; true once at least one chunk has arrived.
  bool OnWaitUntilDecrytorComplete();
  float GetDecryptorPercent();
  /// The chunk of a module, taken out of the table so that it is handed out once; none when it is not there.
  std::optional<Bytes> ScriptLoader(const std::string& fileName);
  /// Adds the chunks of a key store, replacing (with an error logged) those of the same name.
  void AddRKLoader(const Ref<Common::ResKey>& resKey);
  /// Accepted and ignored.
  static void RegisterDestroy(Callback<void(int32_t)> callback);
  void RegisterFileChange(Callback<void(std::string)> handle);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  Ref<Engine::RectTransform> progressTrans;
  Ref<Engine::Text> progressTxt;
};

}  // namespace Orrin::Script
