/*
 * Passes the engine's frame calls on, first to the script function that LuaManager holds and then
 * to the ObjectManager made in OnCreate. The script manager is fetched anew in each frame call,
 * because start-up fills in its functions later and a script may destroy it. OnCreate also fixes
 * the bundle key and installs Decryptor for the bundle reader, which runs on another thread. The
 * pause listeners are static, so they outlast the component.
 */
#include "script/main_loop.h"

#include "base/file_ed.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/scene/time.h"
#include "script/host_links.h"
#include "script/lua_manager.h"
#include "script/object_manager.h"
#include "script/setting_keys.h"

namespace Orrin::Script {

namespace {

/// Characters 8 to 23 of a bundle name's digest text are its vector.
constexpr size_t kVectorStart = 8;
// CBC takes one AES block, 16 bytes, as its vector; 8 + 16 = 24 stays within the 32 characters of
// an MD5 text.
constexpr size_t kVectorLength = 16;

Ref<MainLoop>& CurrentInstance() {
  static Ref<MainLoop> instance;
  return instance;
}

}  // namespace

std::string MainLoop::GetAssetBundleEncryptKey() {
  HOOK_STATIC(GetAssetBundleEncryptKey);
  // Computed on the first call and then kept, so a later change of the setting has no effect in
  // this process.
  static const std::string key =
      Common::AlgorithmUtils::HashUtf8MD5(Engine::Settings::GetString(SettingKeys::kBundleKey));
  return key;
}

Ref<MainLoop> MainLoop::GetInstance() {
  HOOK_STATIC(GetInstance);
  return CurrentInstance();
}

Bytes MainLoop::Decryptor(const Bytes& content, const std::string& assetBundleName) {
  HOOK(Decryptor, content, assetBundleName);
  const std::string digest = Common::AlgorithmUtils::HashUtf8MD5(assetBundleName);
  return Common::Aes::Decryptor(content, GetAssetBundleEncryptKey(), digest.substr(kVectorStart, kVectorLength));
}

void MainLoop::RegisterApplicationPauseHandler(ApplicationPauseHandler handler) {
  HOOK_STATIC(RegisterApplicationPauseHandler, handler);
  OnApplicationPauseHandler.Add(std::move(handler));
}

void MainLoop::UnRegisterApplicationPauseHandler(ApplicationPauseHandler handler) {
  HOOK_STATIC(UnRegisterApplicationPauseHandler, handler);
  OnApplicationPauseHandler.Remove(handler);
}

void MainLoop::OnCreate() {
  HOOK(OnCreate);
  CurrentInstance() = Ref<MainLoop>(this);
  m_ObjectManager = New<ObjectManager>();
  GetAssetBundleEncryptKey();  // fixed here, on the main thread, before the reader's thread can ask for it
  // The decryptor keeps its component's memory, so it goes on working after the component is destroyed.
  Links::InstallDecryptor([self = Ref<MainLoop>(this)](const Bytes& content, const std::string& name) {
    return self.Get()->Decryptor(content, name);
  });
  Links::InitializePools();
  // The first frame's delta counts from here; left at 0, it would span all the time since
  // start-up.
  m_LastUpdateTime = Engine::Time::Real();
}

void MainLoop::OnUpdate() {
  HOOK(OnUpdate);
  const float now = Engine::Time::Real();
  // With 0.02 s since the last frame and a time scale of 0.5, delta is 0.01.
  const float delta = (now - m_LastUpdateTime) * Engine::Time::TimeScale();
  Ref<LuaManager> manager = LuaManager::GetInstance();
  if (manager && manager->UpdateFunc) {
    // The call goes through a copy, because the script may destroy the manager, whose OnDestroy
    // empties the member while the function is still running.
    Callback<void(float)> update = manager->UpdateFunc;
    update(delta);
  }
  if (m_ObjectManager) m_ObjectManager->Update(delta);
  // Stored after the calls: when one of them throws, this line is skipped and the next delta
  // covers both frames.
  m_LastUpdateTime = now;
  if (Engine::Input::KeyWentDown(Engine::Key::Escape)) {
    const float pressed = Engine::Time::Real();
    // Fetched again, since the update above may have destroyed or replaced the manager.
    manager = LuaManager::GetInstance();
    if (manager && manager->ClickBackBtn) {
      Callback<void(bool)> back = manager->ClickBackBtn;
      back(pressed - lastEscape < kDoubleBackSeconds);
    }
    // Taken after the handler, so its running time does not count towards the gap: a press at 10.0
    // whose handler ends at 10.1 makes a press at 10.5 a double one, 0.4 s later. The initial -1
    // keeps a first press from counting as double.
    lastEscape = Engine::Time::Real();
  }
}

void MainLoop::OnFixedUpdate() {
  HOOK(OnFixedUpdate);
  const float step = Engine::Time::FixedStep();
  Ref<LuaManager> manager = LuaManager::GetInstance();
  if (manager && manager->FixedUpdateFunc) {
    Callback<void(float)> fixed = manager->FixedUpdateFunc;
    fixed(step);
  }
  if (m_ObjectManager) m_ObjectManager->FixedUpdate(step);
}

void MainLoop::OnLateUpdate() {
  HOOK(OnLateUpdate);
  Ref<LuaManager> manager = LuaManager::GetInstance();
  if (manager && manager->LateUpdateFunc) {
    Callback<void()> late = manager->LateUpdateFunc;
    late();
  }
  if (m_ObjectManager) m_ObjectManager->LateUpdate();
}

void MainLoop::OnPause(bool paused) {
  HOOK(OnPause, paused);
  if (OnApplicationPauseHandler.Count() > 0) OnApplicationPauseHandler.Raise(paused);
}

void MainLoop::OnDestroy() {
  HOOK(OnDestroy);
  // The objects are disposed before the pools go. The manager's later passes do nothing once it is
  // destroyed.
  if (m_ObjectManager) m_ObjectManager->Destroy();
  Links::DestroyPools();
}

}  // namespace Orrin::Script
