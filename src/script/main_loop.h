#pragma once
// MainLoop: the root frame-loop component, where the engine's frame calls reach the scripts.
//
// Once per frame it passes the real time since the previous frame, times the time scale, to the script function
// `Update` and to the script-driven objects; once per fixed step it calls `FixedUpdate` with the step length; after
// the other components' frame calls it calls `LateUpdate`; the back key calls `ClickBackBtn` with true when the
// previous press was less than half a second earlier. The script functions are those that start-up looked up
// (see script/lua_manager.h); until then those calls are skipped. An error in a script function is not caught here:
// the rest of that call's work is skipped for the frame.
//
// When it is created it installs the bundle decryptor, which stays installed for the process, and sets up the
// scene-object pools; it also serves other components as a long-lived host for their routines.

#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/event.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "script/object_manager.h"

namespace Orrin::Script {

class MainLoop : public Engine::Component {
  ORRIN_CLASS(MainLoop, Engine::Component);

 public:
  /// Takes true when the application pauses, false when it resumes.
  using ApplicationPauseHandler = Callback<void(bool)>;

  /// The back key counts as pressed again within this many seconds.
  static constexpr float kDoubleBackSeconds = 0.5f;

  MainLoop() = default;

  /// The key text of the bundle decryptor: the lowercase MD5 text of the bundle key setting.
  PROPERTY static std::string GetAssetBundleEncryptKey();
  /// The component; set by every creation and never cleared.
  PROPERTY static Ref<MainLoop> GetInstance();

  /// Deciphers a packaged bundle: AES-256-CBC under the key text, with characters 8 to 23 of the lowercase MD5
  /// text of the bundle's name as the vector. Runs on the encrypted-bundle reader's thread; a bad key or damaged
  /// data throws.
  Bytes Decryptor(const Bytes& content, const std::string& assetBundleName);

  /// The pause listeners, in the order they were added.
  static inline Event<void(bool)> OnApplicationPauseHandler;

  /// Adds a pause listener; one added twice is called twice.
  static void RegisterApplicationPauseHandler(ApplicationPauseHandler handler);
  /// Removes the last registration of an equal listener.
  static void UnRegisterApplicationPauseHandler(ApplicationPauseHandler handler);

  void OnCreate() override;
  void OnUpdate() override;
  void OnFixedUpdate() override;
  void OnLateUpdate() override;
  void OnPause(bool paused) override;
  void OnDestroy() override;

 private:
  Ref<ObjectManager> m_ObjectManager;
  float m_LastUpdateTime = 0.0f;
  float lastEscape = -1.0f;
};

}  // namespace Orrin::Script
