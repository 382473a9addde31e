#include "script/host_links.h"

#include <mutex>
#include <utility>

#include "base/base_loader.h"
#include "base/res_key.h"
#include "base/scene_object_pool.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/assets/bundle.h"
#include "engine/assets/scenes.h"
#include "engine/device/application.h"
#include "engine/scene/dispatcher.h"

namespace Orrin::Script::Links {

namespace {

struct Slots {
  std::mutex lock;
  Decryptor decryptor;
};

Slots& Shared() {
  static Slots slots;
  return slots;
}

/// An open bundle of that name, else the packaged file.
Ref<Engine::Bundle> OpenBundle(const std::string& name) {
  if (Ref<Engine::Bundle> open = Engine::Bundle::FindLoaded(name)) return open;
  const std::string path = Base::BaseLoader::GetStreamingAssetsPath() + name;
  if (!FileExists(path)) return nullptr;
  return Engine::Bundle::LoadFromFile(path);
}

}  // namespace

bool LoaderIsReady() { return true; }

void LoadAllAssets(const std::string& bundle,
                   std::function<void(std::optional<List<Ref<Engine::EngineObject>>>)> done) {
  Engine::Dispatcher::Post([bundle, done = std::move(done)] {
    Ref<Engine::Bundle> opened = OpenBundle(bundle);
    if (!opened) return done(std::nullopt);
    done(opened->LoadAllAssets());
  });
}

void LoadAsset(const std::string& bundle, const std::string& asset,
               std::function<void(Ref<Engine::EngineObject>)> done) {
  Engine::Dispatcher::Post([bundle, asset, done = std::move(done)] {
    Ref<Engine::Bundle> opened = OpenBundle(bundle);
    done(opened ? opened->LoadAsset(asset) : nullptr);
  });
}

void LoadLevel(const std::string& bundle, const std::string& level, bool isAdditive, std::function<void()> done) {
  Engine::Dispatcher::Post([bundle, level, isAdditive, done = std::move(done)] {
    OpenBundle(bundle);
    Engine::SceneLoader::LoadScene(level, isAdditive);
    done();
  });
}

void UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects) {
  if (Ref<Engine::Bundle> open = Engine::Bundle::FindLoaded(bundle)) open->Unload(unloadAllLoadedObjects);
}

void TrackEvent(const std::string&, const std::string&) {}

void InstallDecryptor(Decryptor decryptor) {
  std::lock_guard hold(Shared().lock);
  Shared().decryptor = std::move(decryptor);
}

Decryptor InstalledDecryptor() {
  std::lock_guard hold(Shared().lock);
  return Shared().decryptor;
}

std::string NewCachingPath(const std::string& bundle) {
  return JoinPath(Engine::Application::PersistentDataPath(), "NewCaching", bundle);
}

bool IsLocalFile(const std::string& bundle) {
  return FileExists(Base::BaseLoader::GetStreamingAssetsPath() + bundle) || FileExists(NewCachingPath(bundle));
}

void InitializePools() { Base::SceneObjectPool::Initialize(); }

void DestroyPools() { Base::SceneObjectPool::Destroy(); }

void InstallTraceBack(Callback<std::string()> traceBack) { Base::SceneObjectPool::SetPrintTraceBack(traceBack); }

Callback<std::string()> InstalledTraceBack() { return Base::SceneObjectPool::GetPrintTraceBack(); }

void PrintError(const std::string& text) { Base::SceneObjectPool::PrintError(text); }

void PrintWarning(const std::string& text) { Base::SceneObjectPool::PrintWarning(text); }

void PrintLog(const std::string& text) { Base::SceneObjectPool::PrintLog(text); }

int32_t BundleStride() {
  Ref<Common::ResKey> keys = Common::ResKey::GetInstance();
  return keys ? keys->GetInt("worker") : 0;
}

void Unscramble(Bytes& content, int32_t length, int32_t stride) { Common::ResKey::CalContent(content, length, stride); }

}  // namespace Orrin::Script::Links
