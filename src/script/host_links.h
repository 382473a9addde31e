#pragma once
// What the script host asks of the services below it: the resource loader's readiness, its bundle loads and
// tracking, the encrypted-bundle reader's decryptor slot and the download cache's paths; the scene-object pools'
// set-up, log lines and traceback slot; the key store's bundle stride. One narrow seam, so that each call has one
// place to change.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/ref.h"

namespace Engine {
class Bundle;
class EngineObject;
}  // namespace Engine

namespace Orrin::Script::Links {

/// Plain bytes of an enciphered bundle, given its bytes and its name.
using Decryptor = std::function<Bytes(const Bytes& content, const std::string& assetBundleName)>;

/// The asset loader has set up the bundle manager.
bool LoaderIsReady();
/// Loads every asset of a bundle and later calls `done` once, on the main thread, with them, or with nothing when
/// the bundle cannot be had. The bundle keeps one reference until `UnloadBundle`.
void LoadAllAssets(const std::string& bundle, std::function<void(std::optional<List<Ref<Engine::EngineObject>>>)> done);
/// Loads one asset of a bundle and later calls `done` with it, or with null.
void LoadAsset(const std::string& bundle, const std::string& asset,
               std::function<void(Ref<Engine::EngineObject>)> done);
/// Loads a scene out of a bundle and calls `done` when it is loaded.
void LoadLevel(const std::string& bundle, const std::string& level, bool isAdditive, std::function<void()> done);
/// Gives back the reference a load took.
void UnloadBundle(const std::string& bundle, bool unloadAllLoadedObjects);
/// Records the tracking event `name` with the property "log_begin".
void TrackEvent(const std::string& name, int32_t logBegin);
/// Replaces the encrypted-bundle reader's decryptor.
void InstallDecryptor(Decryptor decryptor);
/// The decryptor installed last from here, or an empty one.
Decryptor InstalledDecryptor();
/// The bundle's file in the new download cache (which may not exist).
std::string NewCachingPath(const std::string& bundle);
/// The bundle is available locally under the current catalogues.
bool IsLocalFile(const std::string& bundle);
/// The engine CRC that the package's catalogue (`packaged`) or the download cache's states for the bundle, which
/// its copy there must have to open; 0 when that catalogue has no row for it.
uint32_t CatalogueCrc(const std::string& bundle, bool packaged);

/// Creates and tears down the scene-object pools.
void InitializePools();
void DestroyPools();
/// Installs the function that log lines call for the scripts' traceback.
void InstallTraceBack(Callback<std::string()> traceBack);
/// The function installed last.
Callback<std::string()> InstalledTraceBack();
/// Log lines that end in "||" and the scripts' traceback.
void PrintError(const std::string& text);
void PrintWarning(const std::string& text);
void PrintLog(const std::string& text);

/// The stride of the byte inversion that protects packaged bundles, and the inversion itself (its own inverse).
int32_t BundleStride();
void Unscramble(Bytes& content, int32_t length, int32_t stride);

}  // namespace Orrin::Script::Links
