#include "script/host_links.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/base_loader.h"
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
  Callback<std::string()> traceBack;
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

void InitializePools() {}

void DestroyPools() {}

void InstallTraceBack(Callback<std::string()> traceBack) {
  std::lock_guard hold(Shared().lock);
  Shared().traceBack = std::move(traceBack);
}

Callback<std::string()> InstalledTraceBack() {
  std::lock_guard hold(Shared().lock);
  return Shared().traceBack;
}

namespace {

std::string WithTraceBack(const std::string& text) {
  Callback<std::string()> traceBack = InstalledTraceBack();
  return text + "||" + (traceBack ? traceBack() : std::string());
}

}  // namespace

void PrintError(const std::string& text) { LogError(WithTraceBack(text)); }

void PrintWarning(const std::string& text) { LogWarning(WithTraceBack(text)); }

void PrintLog(const std::string& text) { LogInfo(WithTraceBack(text)); }

int32_t BundleStride() { return 0; }

void Unscramble(Bytes& content, int32_t length, int32_t stride) {
  if (stride <= 0 || !content) return;
  const int32_t end = std::min<int32_t>(length, static_cast<int32_t>(content.Size()));
  for (int32_t at = 0; at < end; at += stride) content[at] = static_cast<uint8_t>(~content[at]);
}

}  // namespace Orrin::Script::Links
