#pragma once
// Bundle: a file of named assets and scenes, opened whole into memory.
//
//   Ref<Bundle> ui = Bundle::LoadFromFile(path, crc);           // null, with an error logged, when it cannot open
//   Ref<Texture> icon = Cast<Texture>(ui->LoadAsset("icons/sword"));
//   Ref<BundleRequest> opening = Bundle::LoadFromFileAsync(path, crc);   // poll IsDone(), or co_await it
//   ui->Unload(true);                                            // and destroy what was loaded from it
//
// An asset is found by its full name ("icons/sword") or, failing that, by its last part ("sword"). Each asset is
// loaded once; loading it again gives the same object until the bundle is unloaded. A bundle of scenes lists them
// in `ScenePaths`, and the scene loader finds them there while the bundle is loaded (engine/assets/scenes.h).
//
// Opening reads and checks the whole file on the calling thread, or on a worker for the asynchronous forms; the
// assets themselves are decoded on the main thread, when they are asked for.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/bytes.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/bundle_format.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/routine.h"

namespace Engine {

class BundleRequest;
class AssetRequest;

class Bundle : public Object {
  ORRIN_CLASS(Bundle, Object);

 public:
  ~Bundle() override;

  /// Opens the bundle that starts at `offset` in the file at `path` (a "file://" prefix is allowed). With a `crc`
  /// other than 0 the bundle must have that CRC. Null, with the reason logged, when the file is missing, damaged or
  /// not a bundle.
  static Ref<Bundle> LoadFromFile(const std::string& path, uint32_t crc = 0, uint64_t offset = 0);
  /// Opens a bundle from its bytes, which it keeps.
  static Ref<Bundle> LoadFromMemory(Bytes bytes, uint32_t crc = 0);
  /// The same on a worker thread.
  static Ref<BundleRequest> LoadFromFileAsync(std::string path, uint32_t crc = 0, uint64_t offset = 0);
  static Ref<BundleRequest> LoadFromMemoryAsync(Bytes bytes, uint32_t crc = 0);

  /// The bundles that are open now, in the order they opened.
  static List<Ref<Bundle>> AllLoaded();
  /// The open bundle of that name, the most recently opened when there are several; null when none is.
  static Ref<Bundle> FindLoaded(std::string_view name);
  /// Unloads every open bundle.
  static void UnloadAll(bool unloadLoadedObjects);

  /// The name it was packed under.
  const std::string& Name() const { return name_; }
  /// The CRC that opening it checked.
  uint32_t Crc() const { return crc_; }
  /// True until `Unload`.
  bool IsLoaded() const { return loaded_; }
  /// True when it holds scenes.
  bool IsSceneBundle() const;
  /// The assets' names, in order; scenes are not among them.
  List<std::string> AssetNames() const;
  List<std::string> ScenePaths() const;
  bool Contains(std::string_view name) const;

  /// The asset, decoded on first use; null when there is none of that name (and, with `type`, of that class) or
  /// it cannot be decoded, with the reason logged.
  Ref<EngineObject> LoadAsset(const std::string& name, const ClassInfo* type = nullptr);
  /// Every asset (of `type`, when given), in order.
  List<Ref<EngineObject>> LoadAllAssets(const ClassInfo* type = nullptr);
  /// The same, completed at the start of the next frame.
  Ref<AssetRequest> LoadAssetAsync(std::string name, const ClassInfo* type = nullptr);
  Ref<AssetRequest> LoadAllAssetsAsync(const ClassInfo* type = nullptr);

  /// Closes the bundle. With `unloadLoadedObjects` every object loaded from it is destroyed; otherwise they live
  /// on by themselves.
  void Unload(bool unloadLoadedObjects);

  /// The readable text of a scene, by its path or its name (the path's file name without extension); empty when
  /// the bundle has no such scene.
  HOST_ONLY std::string SceneSource(std::string_view pathOrName) const;

 private:
  Bundle() = default;
  /// Parses `bytes` into a bundle that is not among the open ones; throws `FormatError` when they are no sound
  /// bundle.
  friend class Resources;
  friend class SceneLoader;
  HOST_ONLY static Ref<Bundle> Open(Bytes bytes, uint32_t crc);
  HOST_ONLY static Ref<Bundle> OpenLogged(Bytes bytes, uint32_t crc, const std::string& source);
  HOST_ONLY static Ref<Bundle> ReadAndOpen(const std::string& path, uint32_t crc, uint64_t offset);
  HOST_ONLY const BundleEntryView* Find(std::string_view name) const;
  HOST_ONLY Ref<EngineObject> Decode(const BundleEntryView& entry);
  HOST_ONLY void Register();

  std::string name_;
  uint32_t crc_ = 0;
  bool loaded_ = true;
  HOST_ONLY Bytes bytes_;
  HOST_ONLY std::vector<BundleEntryView> entries_;
  HOST_ONLY std::unordered_map<std::string, Ref<EngineObject>> decoded_;
  /// Entries whose decoding is under way: content that places a template may come back to one of them.
  HOST_ONLY std::unordered_set<std::string> decoding_;
};

/// A bundle being opened on a worker. It is done once the bundle is open or has failed; the routine that awaits
/// it goes on then.
class BundleRequest : public WaitObject {
  ORRIN_CLASS(BundleRequest, WaitObject);

 public:
  BundleRequest() = default;

  bool IsDone() override;
  /// 0 until done, then 1.
  float Progress();
  /// The bundle once done; null before, and when it could not be opened.
  Ref<Bundle> GetBundle();

 private:
  friend class Bundle;
  HOST_ONLY void Finish(Ref<Bundle> bundle);

  HOST_ONLY std::atomic<bool> done_{false};
  HOST_ONLY Ref<Bundle> bundle_;  // written before done_, read after it
};

/// Assets being loaded out of a bundle, done at the start of the next frame.
class AssetRequest : public WaitObject {
  ORRIN_CLASS(AssetRequest, WaitObject);

 public:
  AssetRequest() = default;

  bool IsDone() override { return done_; }
  float Progress() { return done_ ? 1.0f : 0.0f; }
  /// The asset asked for, or the first of all; null before done and when there is none.
  Ref<EngineObject> Asset();
  /// Every asset loaded, for a request of all of them.
  List<Ref<EngineObject>> AllAssets() { return all_; }

 private:
  friend class Bundle;
  bool done_ = false;
  List<Ref<EngineObject>> all_;
};

}  // namespace Engine
