/*
 * Opens bundles, keeps the process-wide list of open ones, and hands out the objects their entries
 * decode to. A file goes through ReadAndOpen, OpenLogged and Open, and is then registered; bytes
 * from memory join at OpenLogged. Asynchronous opening runs that same path on a worker and ends in
 * BundleRequest::Finish, while asynchronous asset loads are posted to the Dispatcher. The lock
 * covers only the open list: decoded_, decoding_ and loaded_ have none, so loading assets and
 * unloading belong on one thread, the main one. Unload ends a bundle's use by emptying it.
 */
#include "engine/assets/bundle.h"

#include <algorithm>
#include <mutex>

#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "core/registry.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_decoding.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/runtime.h"

namespace Engine {

namespace {

constexpr std::string_view kFileScheme = "file://";

/// The bundles that are open, in the order they opened. Workers open bundles too, so it has a lock.
struct OpenBundles {
  std::mutex lock;
  std::vector<Ref<Bundle>> open;
};

// The list is made on first call, which the language keeps to one thread, and is never destroyed,
// so a worker still running at exit finds it intact.
OpenBundles& Opened() {
  static OpenBundles* opened = new OpenBundles;  // lives as long as the process
  return *opened;
}

// "icons/sword" gives "sword"; a name without a slash comes back whole. The result views the
// argument's characters, so it must not outlive them.
std::string_view LastPart(std::string_view name) {
  size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string FilePath(const std::string& path) {
  return path.starts_with(kFileScheme) ? path.substr(kFileScheme.size()) : path;
}

// A null object fits no type, and a null type accepts any object that is there.
bool IsOfType(const Ref<EngineObject>& object, const ClassInfo* type) {
  return object && (!type || ClassOf(*object).IsA(*type));
}

}  // namespace

Bundle::~Bundle() = default;

// Throws when the bytes do not parse, before a Bundle exists. The entries hold offsets into the
// bytes rather than pointers, so the bytes can be moved into the bundle after parsing. The result
// is not on the open list until Register is called.
Ref<Bundle> Bundle::Open(Bytes bytes, uint32_t crc) {
  BundleLayout layout = ParseBundle(bytes.Span(), crc);
  Ref<Bundle> bundle(new Bundle);
  bundle->name_ = std::move(layout.name);
  bundle->crc_ = layout.crc;
  bundle->bytes_ = std::move(bytes);
  bundle->entries_ = std::move(layout.entries);
  return bundle;
}

Ref<Bundle> Bundle::OpenLogged(Bytes bytes, uint32_t crc, const std::string& source) {
  try {
    Ref<Bundle> bundle = Open(std::move(bytes), crc);
    // Comes after Open has succeeded, so a bundle that fails to parse never shows up in AllLoaded
    // or FindLoaded.
    bundle->Register();
    return bundle;
  } catch (const Error& error) {
    LogError("cannot open the bundle " + source + ": " + error.what());
    return nullptr;
  }
}

Ref<Bundle> Bundle::ReadAndOpen(const std::string& path, uint32_t crc, uint64_t offset) {
  std::string file = FilePath(path);
  std::optional<Bytes> bytes = TryReadAllBytes(file);
  if (!bytes) {
    LogError("cannot open the bundle \"" + path + "\": the file cannot be read");
    return nullptr;
  }
  if (offset > 0) {
    // An offset equal to the size is refused too, since no byte would be left to parse.
    if (offset >= bytes->Size()) {
      LogError("cannot open the bundle \"" + path + "\": the offset lies beyond its end");
      return nullptr;
    }
    // Everything from the offset to the end of the file is taken as the bundle. ParseBundle wants
    // the body to fill what follows its header exactly, so nothing may come after the bundle in
    // the file.
    bytes = Bytes(bytes->Span().subspan(static_cast<size_t>(offset)));
  }
  return OpenLogged(std::move(*bytes), crc, "\"" + path + "\"");
}

// The list holds a reference of its own, so an open bundle stays alive until Unload, even when its
// opener drops it.
void Bundle::Register() {
  OpenBundles& opened = Opened();
  std::lock_guard hold(opened.lock);
  opened.open.emplace_back(this);
}

Ref<Bundle> Bundle::LoadFromFile(const std::string& path, uint32_t crc, uint64_t offset) {
  return ReadAndOpen(path, crc, offset);
}

Ref<Bundle> Bundle::LoadFromMemory(Bytes bytes, uint32_t crc) {
  if (!bytes) {
    LogError("cannot open a bundle from memory: no bytes were given");
    return nullptr;
  }
  return OpenLogged(std::move(bytes), crc, "from memory");
}

Ref<BundleRequest> Bundle::LoadFromFileAsync(std::string path, uint32_t crc, uint64_t offset) {
  Ref<BundleRequest> request = New<BundleRequest>();
  // The task owns the path and a reference to the request, so both outlast the caller. ReadAndOpen
  // turns failures into null, and Finish runs then too, so whoever polls the request does not wait
  // forever on a damaged file.
  WorkPool::Run([request, path = std::move(path), crc, offset] { request->Finish(ReadAndOpen(path, crc, offset)); });
  return request;
}

Ref<BundleRequest> Bundle::LoadFromMemoryAsync(Bytes bytes, uint32_t crc) {
  Ref<BundleRequest> request = New<BundleRequest>();
  WorkPool::Run([request, bytes = std::move(bytes), crc] { request->Finish(LoadFromMemory(bytes, crc)); });
  return request;
}

// Hands out a copy taken under the lock, so callers can walk it while bundles open and close.
List<Ref<Bundle>> Bundle::AllLoaded() {
  OpenBundles& opened = Opened();
  std::lock_guard hold(opened.lock);
  List<Ref<Bundle>> all;
  for (const Ref<Bundle>& bundle : opened.open) all.Add(bundle);
  return all;
}

Ref<Bundle> Bundle::FindLoaded(std::string_view name) {
  OpenBundles& opened = Opened();
  std::lock_guard hold(opened.lock);
  // Walks from the back, where the latest opened bundle stands.
  for (auto bundle = opened.open.rbegin(); bundle != opened.open.rend(); ++bundle)
    if ((*bundle)->name_ == name) return *bundle;
  return nullptr;
}

void Bundle::UnloadAll(bool unloadLoadedObjects) {
  // Iterates over the copy from AllLoaded because Unload takes the same lock, which is not
  // recursive, and erases from the list itself.
  for (const Ref<Bundle>& bundle : AllLoaded()) bundle->Unload(unloadLoadedObjects);
}

bool Bundle::IsSceneBundle() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const BundleEntryView& entry) { return entry.kind == AssetKind::Scene; });
}

List<std::string> Bundle::AssetNames() const {
  List<std::string> names;
  for (const BundleEntryView& entry : entries_)
    if (entry.kind != AssetKind::Scene) names.Add(entry.name);
  return names;
}

List<std::string> Bundle::ScenePaths() const {
  List<std::string> paths;
  for (const BundleEntryView& entry : entries_)
    if (entry.kind == AssetKind::Scene) paths.Add(entry.name);
  return paths;
}

bool Bundle::Contains(std::string_view name) const { return Find(name) != nullptr; }

// Two passes, so that a full name beats a last part wherever it stands: with "icons/sword" before
// "sword", asking for "sword" gives the second entry. Among equal last parts the first in the
// bundle wins. The pointer is into entries_ and dies when Unload clears them.
const BundleEntryView* Bundle::Find(std::string_view name) const {
  for (const BundleEntryView& entry : entries_)
    if (entry.kind != AssetKind::Scene && entry.name == name) return &entry;
  for (const BundleEntryView& entry : entries_)
    if (entry.kind != AssetKind::Scene && LastPart(entry.name) == name) return &entry;
  return nullptr;
}

// Results are kept under the entry's full name, so "sword" and "icons/sword" lead to one object. A
// failed decode is not kept; the next request tries again.
Ref<EngineObject> Bundle::Decode(const BundleEntryView& entry) {
  auto known = decoded_.find(entry.name);
  if (known != decoded_.end() && known->second) return known->second;
  // The entry is already being decoded further up the call stack; going on would recurse without
  // end.
  if (decoding_.contains(entry.name)) {
    LogError("cannot load \"" + entry.name + "\" of the bundle " + name_ + ": it places itself, through templates");
    return nullptr;
  }
  decoding_.insert(entry.name);
  // Takes the mark off on every way out, exceptions included. A mark left behind would make later
  // loads of this entry fail as if it contained itself.
  struct Done {
    std::unordered_set<std::string>& decoding;
    const std::string& name;
    ~Done() { decoding.erase(name); }
  } done{decoding_, entry.name};
  try {
    Ref<EngineObject> object = DecodeAsset(entry, bytes_.Span().subspan(entry.offset, entry.size), name_);
    if (object) decoded_[entry.name] = object;
    return object;
  } catch (const Error& error) {
    LogError("cannot load \"" + entry.name + "\" of the bundle " + name_ + ": " + error.what());
    return nullptr;
  }
}

Ref<EngineObject> Bundle::LoadAsset(const std::string& name, const ClassInfo* type) {
  if (!loaded_) {
    LogError("cannot load \"" + name + "\": the bundle " + name_ + " is unloaded");
    return nullptr;
  }
  const BundleEntryView* entry = Find(name);
  if (!entry) return nullptr;
  Ref<EngineObject> object = Decode(*entry);
  // An object of the wrong class gives null but stays in decoded_, ready for a request with a
  // fitting type.
  return IsOfType(object, type) ? object : nullptr;
}

List<Ref<EngineObject>> Bundle::LoadAllAssets(const ClassInfo* type) {
  List<Ref<EngineObject>> all;
  if (!loaded_) {
    LogError("cannot load the assets of the bundle " + name_ + ": it is unloaded");
    return all;
  }
  for (const BundleEntryView& entry : entries_) {
    if (entry.kind == AssetKind::Scene) continue;
    Ref<EngineObject> object = Decode(entry);
    if (IsOfType(object, type)) all.Add(object);
  }
  return all;
}

Ref<AssetRequest> Bundle::LoadAssetAsync(std::string name, const ClassInfo* type) {
  Ref<AssetRequest> request = New<AssetRequest>();
  // The posted task holds the bundle and the request, so either may be dropped by the caller
  // meanwhile. If the bundle is unloaded first, LoadAsset refuses and the request finishes empty.
  Ref<Bundle> self(this);
  Dispatcher::Post([self, request, name = std::move(name), type] {
    if (Ref<EngineObject> asset = self->LoadAsset(name, type)) request->all_.Add(asset);
    request->done_ = true;
  });
  return request;
}

Ref<AssetRequest> Bundle::LoadAllAssetsAsync(const ClassInfo* type) {
  Ref<AssetRequest> request = New<AssetRequest>();
  Ref<Bundle> self(this);
  Dispatcher::Post([self, request, type] {
    // Filled before done_ is set, so a finished request has its full list.
    request->all_ = self->LoadAllAssets(type);
    request->done_ = true;
  });
  return request;
}

void Bundle::Unload(bool unloadLoadedObjects) {
  if (!loaded_) return;
  // Set before any callback runs: an OnUnload that asks this bundle for an asset is refused, and
  // one that calls Unload again returns at once.
  loaded_ = false;
  {
    OpenBundles& opened = Opened();
    // Held for this block only, so that the OnUnload calls below can use AllLoaded or FindLoaded
    // without locking up.
    std::lock_guard hold(opened.lock);
    std::erase_if(opened.open, [this](const Ref<Bundle>& bundle) { return bundle.Get() == this; });
  }
  // Moved to a local so callbacks cannot disturb the map while it is in use. The clear that
  // follows is needed because a moved-from map has no promised content.
  std::unordered_map<std::string, Ref<EngineObject>> decoded = std::move(decoded_);
  decoded_.clear();
  // Goes by entries_ since the map has no fixed order. Every OnUnload runs before the first object
  // is destroyed, so an asset can still reach the others from it.
  for (const BundleEntryView& entry : entries_) {  // in the bundle's order
    const auto found = decoded.find(entry.name);
    if (found == decoded.end()) continue;
    if (Ref<DataAsset> asset = Cast<DataAsset>(found->second))
      Runtime::Guard("OnUnload", asset.Get(), [&] { asset->OnUnload(); });
  }
  if (unloadLoadedObjects)
    for (const auto& [name, object] : decoded) EngineObject::DestroyNow(object);
  bytes_ = Bytes();
  entries_.clear();
}

// Returns a copy, which stays good after Unload releases the bytes. The first scene that matches
// by path or by name wins: "levels/cave.scene" answers to "cave".
std::string Bundle::SceneSource(std::string_view pathOrName) const {
  for (const BundleEntryView& entry : entries_) {
    if (entry.kind != AssetKind::Scene) continue;
    if (entry.name == pathOrName || FileNameWithoutExtension(entry.name) == pathOrName)
      return std::string(reinterpret_cast<const char*>(bytes_.Data()) + entry.offset, entry.size);
  }
  return {};
}

bool BundleRequest::IsDone() { return done_.load(std::memory_order_acquire); }

float BundleRequest::Progress() { return IsDone() ? 1.0f : 0.0f; }

Ref<Bundle> BundleRequest::GetBundle() { return IsDone() ? bundle_ : nullptr; }

// The release store pairs with the acquire load in IsDone: a thread that sees done_ true also sees
// bundle_ written. Swapping the two lines would let GetBundle read it half written.
void BundleRequest::Finish(Ref<Bundle> bundle) {
  bundle_ = std::move(bundle);
  done_.store(true, std::memory_order_release);
}

Ref<EngineObject> AssetRequest::Asset() { return all_.Count() > 0 ? all_[0] : nullptr; }

}  // namespace Engine
