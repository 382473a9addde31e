// The bundle manager's loading: references on a bundle and its dependencies, the openers of the three kinds of
// source, the per-frame pump that advances bundles in flight, the waiting requests and their callbacks, the sweep
// that restarts stalled bundles, and the queries.

#include <algorithm>

#include "base/log_help.h"
#include "base/scene_object_pool.h"
#include "base/switches.h"
#include "core/files.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/hash128.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/bg_download_file_mgr.h"

namespace Orrin::Base {

namespace {

/// The tap code of the hidden debug dump, one digit per step.
const std::vector<int32_t> kDebugTapCode = {3, 2, 2, 3, 1, 3, 2, 2};
// Logged by both methods that need the manifest, LoadDependencies and CheckLoadDependencies; each
// of them then returns without any work done.
constexpr char kManifestMissing[] = "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()";

// Takes the text between the first dot and the second, or up to the end when there is only one:
// "ui.hd" and "ui.hd.x" both give "hd". A name without a dot gives "", which RemapVariantName then
// looks up like any other variant.
std::string VariantOf(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return "";
  const size_t next = name.find('.', dot + 1);
  return name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
}

// Without a dot, find gives npos and substr returns the whole name, so a plain name is its own
// base.
std::string BaseOf(const std::string& name) { return name.substr(0, name.find('.')); }

/// What a request of `kind` receives of the memo: the first asset of a list for one asset, a list of one for all.
Ref<Object> AssetForKind(const Ref<Object>& asset, int32_t kind) {
  const auto all = Cast<ListBase>(asset);
  if (kind == LoadConfig::SINGLE && all) {
    // An empty list answers a single request with null, so the callback can receive no asset even
    // though the load itself finished.
    return all->Count() > 0 ? all->GetAny(0).AsObject() : Ref<Object>();
  }
  // A null asset is left as null and not wrapped, so a request for all assets never gets a list
  // whose one entry is null.
  if (kind == LoadConfig::ALL && asset && !all) {
    List<Ref<Engine::EngineObject>> one;
    one.Add(Cast<Engine::EngineObject>(asset));
    return one.AsObject();
  }
  return asset;
}

/// Why a finished fetch gives nothing to use: the server's or the network's error, a body cut short, or bytes that
/// differ in size or CRC-32 from the remote row (a proxy's error page or a damaged copy); none when it is sound.
std::optional<std::string> FetchFailure(const Ref<WWW>& fetch, const std::string& name) {
  // The tests run from the cheapest to the dearest: the transfer's own error, its progress, the
  // size and last the CRC-32 over the whole body.
  if (std::optional<std::string> error = fetch->Geterror()) return error;
  // An empty string is still a failure: the caller tests whether the optional is set, not whether
  // it has text. RetryFetchLater adds the progress to it, which makes the reason readable.
  if (fetch->Getprogress() < 1.0f) return std::string();
  const Ref<hashCheck> remote = AssetBundleManager::hashRemote;
  // Without a remote catalogue there is nothing to compare with, so a complete transfer is
  // accepted as it is.
  if (!remote) return std::nullopt;
  // The remote row of an enciphered bundle stands under the name with ".zip", and the bytes are
  // still as served here, so size and CRC-32 are those of the enciphered file.
  const std::string key = AssetBundleManager::GetEncryAssetBundleName(name);
  const Bytes bytes = fetch->Getbytes();
  // A missing body counts as 0 bytes, and so fails against any row that states a size above 0.
  const int64_t size = bytes ? static_cast<int64_t>(bytes.Size()) : 0;
  if (size != remote->GetSize(key)) return Format(" size {0} is not the remote {1}", size, remote->GetSize(key));
  const uint32_t crc = bytes ? Engine::Crc32(bytes.Span()) : 0;
  if (crc != static_cast<uint32_t>(remote->GetCheckSum(key))) {
    return Format(" CRC-32 {0} is not the remote {1}", crc, remote->GetCheckSum(key));
  }
  return std::nullopt;
}

}  // namespace

// A function-local static, built on the first call, so static code that runs early cannot meet a
// state that is not yet constructed. The language guards only this construction against threads,
// not later use of the state.
AssetBundleManager::State& AssetBundleManager::S() {
  static State state;
  return state;
}

AssetBundleManager::AssetBundleManager() = default;

void AssetBundleManager::OnCreate() {
  HOOK(OnCreate);
  // Held weakly, so the shared state does not keep the component alive after the scene object is
  // gone.
  S().instance = Weak<AssetBundleManager>(this);
  // The dump's detector exists only from here on, which is why _Update tests the pointer before
  // asking it.
  secret = New<DebugSecret>(List<int32_t>(kDebugTapCode));
  CheckCallback =
      Callback<void(std::string, Any)>(Ref<AssetBundleManager>(this), &AssetBundleManager::instCheckCallback);
}

void AssetBundleManager::OnUpdate() {
  HOOK(OnUpdate);
  // UPDATE_NUM sets how many whole pump passes run in a frame. A bundle needs several passes to go
  // from bytes to callback, so 2 shortens that way, while 0 stops loading and callbacks
  // altogether.
  for (int32_t pass = 0; pass < UPDATE_NUM; ++pass) _Update();
}

void AssetBundleManager::instCheckCallback(const std::string& assetBundleName, const Any& go) {
  HOOK(instCheckCallback, assetBundleName, go);
  if (const auto* dependencies = RecordedDependencies(S(), assetBundleName)) {
    for (const std::string& dependency : *dependencies) GetLoadState(dependency);
  }
}

// --- References -------------------------------------------------------------------------------------------------

bool AssetBundleManager::LoadAssetBundle(const std::string& assetBundleName, bool isLoadingAssetBundleManifest) {
  // The main bundle is asked for first and its dependencies second; true means that nothing is
  // left to wait for. On false the caller has to wait for the pump, though the references are
  // already taken.
  HOOK_STATIC(LoadAssetBundle, assetBundleName, isLoadingAssetBundleManifest);
  // Callers such as LoadAssetAsync have already remapped the name. Doing it again is harmless: the
  // chosen variant has the same base, so the search ends at the same bundle.
  const std::string name = isLoadingAssetBundleManifest ? assetBundleName : RemapVariantName(assetBundleName);
  const bool opened = LoadAssetBundleInternal(name, isLoadingAssetBundleManifest);
  // The manifest bundle stops here, because the list of dependencies is read from the manifest
  // object it is about to deliver.
  if (isLoadingAssetBundleManifest) return opened;
  // Called in a statement of its own and not inside the &&: a short circuit would skip the
  // dependencies of a bundle that is not yet open, and they would neither load nor get their
  // references.
  const bool dependenciesOpen = LoadDependencies(name);
  return opened && dependenciesOpen;
}

// The first call for a bundle records its dependencies, links them back to it as their owner and
// notes which are open already. Each call, the first included, then takes one reference on each
// dependency.
bool AssetBundleManager::LoadDependencies(const std::string& assetBundleName) {
  HOOK_STATIC(LoadDependencies, assetBundleName);
  State& state = S();
  if (!state.m_AssetBundleManifest) {
    LogError(kManifestMissing);
    return false;
  }
  // The bookkeeping is done once per bundle. Repeating it would list the bundle twice among the
  // owners of each dependency, and FinishLoaded would then credit the same opening twice.
  if (!state.m_Dependencies.contains(assetBundleName)) {
    std::vector<std::string> dependencies = state.m_AssetBundleManifest->AllDependencies(assetBundleName).ToVector();
    if (!dependencies.empty()) {
      // This counter is what CheckBundleToCallBack compares with the number of dependencies before
      // it loads an asset. A bundle without dependencies gets none and is not held back.
      auto& dependencyState = state.m_abDependenciesStateDic[assetBundleName];
      if (!dependencyState)
        dependencyState = New<CountDictionary<std::string>>(static_cast<int32_t>(dependencies.size()));
      for (const std::string& dependency : dependencies) {
        auto& owners = state.m_DependencyToOwnerDic[dependency];
        if (owners.capacity() == 0) owners.reserve(8);
        owners.push_back(assetBundleName);
        // A dependency that is open already will not pass through FinishLoaded for this owner, so
        // it is credited here. Otherwise the owner's count would stay one short and its requests
        // would go on waiting.
        const auto record = state.m_LoadedAssetBundles.find(dependency);
        if (record != state.m_LoadedAssetBundles.end() && record->second->m_AssetBundle)
          dependencyState->Add(dependency, true);
      }
    }
    // An empty list is stored as well, so a bundle without dependencies does not ask the manifest
    // again. The move has to come after the loop above, which still reads the list.
    state.m_Dependencies.emplace(assetBundleName, std::move(dependencies));
  }
  bool all = true;
  // A copy, so the loop does not depend on the map's entry while the openers run.
  const std::vector<std::string> dependencies = state.m_Dependencies[assetBundleName];
  // The call stands to the left of &&, so it runs even after an earlier dependency returned false.
  // The other way round, the loop would skip the rest after the first one that is not open, and
  // their references would be missing.
  for (const std::string& dependency : dependencies) all = LoadAssetBundleInternal(dependency, false) && all;
  return all;
}

// Picks, among the bundles that share the base name, the one whose variant comes first in
// m_Variants. With m_Variants {"hd", "sd"} and bundles "ui.sd" and "ui.hd", a request for "ui.sd"
// meets rank 1, then rank 0, and returns "ui.hd".
std::string AssetBundleManager::RemapVariantName(const std::string& assetBundleName) {
  HOOK_STATIC(RemapVariantName, assetBundleName);
  State& state = S();
  if (!state.m_AssetBundleManifest || state.m_Variants.Count() == 0) return assetBundleName;
  const List<std::string> withVariant = state.m_AssetBundleManifest->BundlesWithVariant();
  // Only a name that the manifest itself lists as a variant is remapped; the bare "ui" is returned
  // unchanged even when "ui.hd" exists.
  if (!withVariant.Contains(assetBundleName)) return assetBundleName;
  const std::string base = BaseOf(assetBundleName);
  int best = -1;
  int bestRank = INT32_MAX;
  for (int i = 0; i < withVariant.Count(); ++i) {
    if (BaseOf(withVariant[i]) != base) continue;
    const int rank = state.m_Variants.IndexOf(VariantOf(withVariant[i]));
    // A variant that is not in m_Variants has a negative index and cannot win. The strict
    // comparison keeps the first bundle found when two have the same rank.
    if (rank >= 0 && rank < bestRank) {
      bestRank = rank;
      best = i;
    }
  }
  // When none of the bundle's variants is active, the name asked for is used as it stands.
  return best < 0 ? assetBundleName : withVariant[best];
}

bool AssetBundleManager::LoadAssetBundleInternal(const std::string& assetBundleName) {
  HOOK_STATIC(LoadAssetBundleInternal, assetBundleName);
  return LoadAssetBundleInternal(assetBundleName, false);
}

// Counts the request on the bundle's record and starts a load when none is under way. True means
// that the bundle was open already; a load started here always answers false and is completed by
// the pump.
bool AssetBundleManager::LoadAssetBundleInternal(const std::string& assetBundleName,
                                                 bool isLoadingAssetBundleManifest) {
  HOOK_STATIC(LoadAssetBundleInternal, assetBundleName, isLoadingAssetBundleManifest);
  // An empty name gets no record and no reference, so callers must be ready for GetLoadState to
  // find nothing afterwards.
  if (assetBundleName.empty()) return false;
  State& state = S();
  Ref<LoadedAssetBundle> la;
  if (const auto found = state.m_LoadedAssetBundles.find(assetBundleName); found != state.m_LoadedAssetBundles.end()) {
    la = found->second;
    la->m_ReferencedCount += 1;
    if (la->m_AssetBundle) return true;
    // A count above 1 means that someone else already holds the unopened bundle, so its load is
    // left to run. A count of exactly 1 means that it had dropped to 0 before this call, and the
    // load is started afresh below.
    if (la->m_ReferencedCount > 1) return false;
  }
  if (Engine::Runtime::IsEditor() && AssetLoader::PrintAB())
    LogWarning(Format("BaseLoad_Load_AB:{0}", assetBundleName));
  // The catalogue row is looked up under the file name, with ".zip" for the enciphered sets, while
  // the cache key below keeps the plain bundle name that the records use.
  const std::string fileName = GetEncryAssetBundleName(assetBundleName);
  const Engine::Hash128 hash = hashRemote ? Engine::Hash128::Parse((*hashRemote)[fileName]) : Engine::Hash128();
  const Engine::CachedBundle key(assetBundleName, hash);
  if (la) {
    // A record that is used again gets a fresh key, since the remote hash may differ from the one
    // it was made with.
    la->m_cachedAssetBundle = key;
  } else {
    la = New<LoadedAssetBundle>(key, isLoadingAssetBundleManifest);
    // Entered before StartLoad, so the record can be found by name while the opener runs. Nothing
    // here raises the count of a new record, so its first reference has to come from the
    // constructor.
    state.m_LoadedAssetBundles[assetBundleName] = la;
  }
  StartLoad(la, GetHashCheck(assetBundleName), isLoadingAssetBundleManifest);
  return false;
}

void AssetBundleManager::StartLoad(const Ref<LoadedAssetBundle>& la, const Ref<hashCheck>& source, bool isManifest) {
  const std::string& name = la->m_cachedAssetBundle.name;
  // The record stays in m_LoadedAssetBundles with its reference, but it is not put on the loading
  // list.
  if (!source) {
    LogError(name + " can not load");
    return;
  }
  const bool enciphered = IsEncryptType(name);
  if (enciphered) {
    // Says where the enciphered file lies. For the remote source it is the path in the persistent
    // folder, where the pump saves the fetched bytes before the reader deciphers them.
    const Ref<hashCheck> pathSource = source == hashStreamingAssets || source == hashCaching ? source : hashPersistent;
    std::string path = pathSource && pathSource->pathFunc ? pathSource->pathFunc(name) : "";
    // Set before the fetch starts as well: in CheckBundleToLoad, a finished fetch whose record has
    // a reader request hands its bytes to that request instead of opening them directly.
    la->m_WWW = ReadRequest(source, name, path, true);
    // A local copy is read from the path and the method ends here. A remote one goes on to the
    // source's opener, which fetches the bytes first. With isLocal set, the path is read whatever
    // the source is.
    if (isLocal || source != hashRemote) {
      // Put on the loading list too, so that the pump advances a single-asset request or a dependency.
      PushLoading(la);
      if (m_EncryptResourceWorker) m_EncryptResourceWorker->RequestLoad(la->m_WWW);
      return;
    }
  }
  if (!source->loadFunc) {
    LogError(Format("{0} can not load: its source {1} has no opener", name, source->name));
    return;
  }
  source->loadFunc(source, name, la, isManifest, enciphered);
}

// --- Openers ----------------------------------------------------------------------------------------------------

void AssetBundleManager::OpenLocal(Ref<hashCheck> source, std::string name, Ref<LoadedAssetBundle> la, bool isManifest,
                                   bool encrypted) {
  // The engine opens the file itself and checks the CRC, so there is no reader request. The pump
  // sees only m_AssetBundleRequest and waits for it to finish.
  const std::string path = source->pathFunc ? source->pathFunc(name) : "";
  la->m_AssetBundleRequest = LoadFromFileAsync(la, path, EngineCrc(source, name), 0);
  PushLoading(la);
}

void AssetBundleManager::OpenPackaged(Ref<hashCheck> source, std::string name, Ref<LoadedAssetBundle> la,
                                      bool isManifest, bool encrypted) {
  // Unlike OpenLocal, this has the reader fetch the bytes with the row's CRC-32, and the pump then
  // opens the bundle from memory. The request is marked as not enciphered.
  const std::string path = source->pathFunc ? source->pathFunc(name) : "";
  la->m_WWW = ReadRequest(source, name, path, false);
  PushLoading(la);
  if (m_EncryptResourceWorker) m_EncryptResourceWorker->RequestLoad(la->m_WWW);
}

// --- Checks -----------------------------------------------------------------------------------------------------

Ref<hashCheck> AssetBundleManager::RowsOf(const std::string& name) {
  const Ref<hashCheck> source = GetHashCheck(name);
  // GetHashCheck gives null when no source has a matching row. The remote catalogue that stands in
  // may be null too, which EngineCrc turns into 0.
  return source ? source : hashRemote;
}

uint32_t AssetBundleManager::EngineCrc(const Ref<hashCheck>& rows, const std::string& name) {
  // The row is looked up under the file name, ".zip" included. A 0 is passed on with a warning and
  // does not stop the load.
  const auto crc = rows ? static_cast<uint32_t>(rows->GetEngineCrc(GetEncryAssetBundleName(name))) : 0u;
  if (crc == 0) LogWarning("crc==0 " + name);
  return crc;
}

Ref<EncryptResourceLoader> AssetBundleManager::ReadRequest(const Ref<hashCheck>& rows, const std::string& name,
                                                           const std::string& path, bool encrypted) {
  Ref<EncryptResourceLoader> request = New<EncryptResourceLoader>(name, path, encrypted);
  // Without rows, checkSum keeps the value the request was made with.
  if (rows) request->checkSum = static_cast<uint32_t>(rows->GetCheckSum(GetEncryAssetBundleName(name)));
  return request;
}

// The damaged copy is not passed in: it is taken to be the one GetHashCheck names now. Call this
// once per failure and before the rows change. If a packaged and a stored copy both match, a
// second call for the same failure would delete the stored one unread.
void AssetBundleManager::ForgetLocalCopy(const std::string& name, const std::string& why) {
  const Ref<hashCheck> source = GetHashCheck(name);
  if (!source) return;
  const std::string fileName = GetEncryAssetBundleName(name);
  if (source == hashStreamingAssets) {
    LogError(Format("damaged bundle: the packaged {0} ({1}); it is loaded from the next source", name, why));
    // The package is read-only and its catalogue never saved: the row goes for this run. Where the package's
    // catalogue stands in for the remote one there is no other source, and the row stays.
    if (source != hashRemote) source->Remove(fileName);
    return;
  }
  // Bytes fetched from a mirror are stored nowhere until they pass: their retry moves to the next mirror.
  if (source == hashRemote) return;
  const std::string path = source->pathFunc ? source->pathFunc(name) : "";
  LogError(
      Format("damaged bundle: the stored {0} ({1}); {2} is deleted and the next source is tried", name, why, path));
  // A file that cannot be deleted must not end the method, because the row still has to go.
  try {
    if (!path.empty()) DeleteFile(path);
  } catch (const std::exception& failure) {
    LogError(Format("damaged bundle: {0} cannot be deleted: {1}", path, failure.what()));
  }
  // Removed even when the delete failed: with the row in place, GetHashCheck would choose the same
  // bad file again.
  source->Remove(fileName);
}

bool AssetBundleManager::ReloadFromNextCopy(const Ref<LoadedAssetBundle>& la, const std::string& why) {
  const std::string name = la->m_cachedAssetBundle.name;
  // Must come before GetHashCheck below, which would otherwise return the copy that has just
  // failed.
  ForgetLocalCopy(name, why);
  la->ClearLoadState();
  la->m_AssetBundleRequest = nullptr;
  // LoadFromFileAsync and LoadFromMemoryAsync hand back the request kept under this name, so the
  // failed one is removed before another copy is opened.
  S().abBundleDic.erase(name);
  const Ref<hashCheck> next = GetHashCheck(name);
  // A retry of an enciphered bundle always fetches it, so a stored copy behind a packaged one is taken here.
  if (!next || next == hashRemote) return false;
  // Puts a new node at the front of the loading list. The caller must then leave the record alone,
  // since clearing its load state would cancel the load just started.
  StartLoad(la, next, la->m_IsLoadingAssetBundleManifest);
  return true;
}

// The order matters: the old request goes first, so that the retry can open a new one, then the
// bad copy's row, so that the retry does not choose that copy again, and only then is the retry
// started.
void AssetBundleManager::RetryEmptyOpen(const Ref<LoadedAssetBundle>& la) {
  const std::string& name = la->m_cachedAssetBundle.name;
  S().abBundleDic.erase(name);
  la->m_AssetBundleRequest = nullptr;
  LogError("m_AssetBundle create null:" + name);
  ForgetLocalCopy(name, "it does not open");
  ReWWW(la, "ab_init_failed", nullptr);
}

// No test for duplicates, so a record can stand on the list twice. CheckBundleToLoad has to cope
// with a second node whose work the first has already done. Adding at the front keeps a node
// pushed during the pump's walk behind its iterator.
void AssetBundleManager::PushLoading(const Ref<LoadedAssetBundle>& la) { S().m_BundleToLoading.push_front(la); }

bool AssetBundleManager::IsLoading(const Ref<LoadedAssetBundle>& la) {
  // A linear search that compares references, not names.
  const auto& loading = S().m_BundleToLoading;
  return std::find(loading.begin(), loading.end(), la) != loading.end();
}

// --- Requests ---------------------------------------------------------------------------------------------------

void AssetBundleManager::LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                                        const ClassInfo* type, Callback<void(Any)> callback) {
  HOOK_STATIC(LoadAssetAsync, assetBundleName, assetName, type, callback);
  LoadAssetAsync(assetBundleName, assetName, type, std::move(callback), false);
}

// Takes the references first and then chooses between two ways to answer: an asset already in the
// memo is queued for the next CheckListToCallBack, and anything else waits under the bundle's
// name. The callback is never run inside this call.
void AssetBundleManager::LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                                        const ClassInfo* type, Callback<void(Any)> callback, bool isManifest) {
  HOOK_STATIC(LoadAssetAsync, assetBundleName, assetName, type, callback, isManifest);
  // Callers wait under the name the record has, so a variant is chosen once, here.
  const std::string name = isManifest ? assetBundleName : RemapVariantName(assetBundleName);
  State& state = S();
  // Done even when the memo can answer, so that each request has taken the references which its
  // later release gives back.
  const bool loaded = LoadAssetBundle(name, isManifest);
  // The short way is for a single asset only. A memo that holds a list goes through the waiting
  // requests, where AssetForKind picks the first entry.
  if (const auto memo = state.inMemAssetDic.find(name);
      memo != state.inMemAssetDic.end() && Cast<Engine::EngineObject>(memo->second)) {
    state.m_ListToCallback.push_back(New<CallBackConfig>(std::move(callback), Any(memo->second)));
    return;
  }
  state.m_abCallbackDic[name].push_back(New<LoadConfig>(std::move(callback), LoadConfig::SINGLE));
  // A bundle that is already open will not pass through FinishLoaded for this request, so its name
  // is queued here. A duplicate does no harm: CheckBundleToCallBack removes a name that has nobody
  // waiting.
  if (loaded) state.m_BundleToCallback.push_back(name);
}

void AssetBundleManager::LoadAssetBundleLoadAllAssetsAsync(const std::string& assetBundleName,
                                                           Callback<void(Any)> callback) {
  HOOK_STATIC(LoadAssetBundleLoadAllAssetsAsync, assetBundleName, callback);
  const std::string name = RemapVariantName(assetBundleName);
  State& state = S();
  // Registered before the load is started, so the request is already waiting whenever the bundle
  // is reported open.
  state.m_abCallbackDic[name].push_back(New<LoadConfig>(std::move(callback), LoadConfig::ALL));
  if (LoadAssetBundle(name, false)) {
    // The memo may hold a single asset from an earlier request. Without it, the next pass loads
    // from the bundle again.
    state.inMemAssetDic.erase(name);
    state.m_BundleToCallback.push_back(name);
    return;
  }
  if (const Ref<LoadedAssetBundle> la = GetLoadState(name)) {
    // The opener may have pushed the record already, in which case it now stands on the list
    // twice. The pump drops the extra node once the record is open or idle.
    PushLoading(la);
  } else {
    // Reached for an empty name, for which LoadAssetBundleInternal makes no record.
    LogError("LoadAssetBundleLoadAllAssetsAsync error no GetLoadState:" + name);
  }
}

Ref<AssetBundleLoadOperation> AssetBundleManager::LoadLevelAsync(const std::string& assetBundleName,
                                                                 const std::string& levelName, bool isAdditive) {
  HOOK_STATIC(LoadLevelAsync, assetBundleName, levelName, isAdditive);
  const std::string name = RemapVariantName(assetBundleName);
  State& state = S();
  // Makes an empty waiting list when there is none. CheckBundleToCallBack treats an empty list as
  // nobody waiting, so the name is dropped there and the level is driven by its operation alone.
  state.m_abCallbackDic[name];
  LoadAssetBundle(name, false);
  Ref<AssetBundleLoadOperation> operation = New<AssetBundleLoadLevelOperation>(name, levelName, isAdditive);
  // Kept here so that CheckBundleToLoad calls its Update in each pass until it reports that it has
  // ended.
  state.m_InProgressOperations.push_back(operation);
  return operation;
}

// --- The pump ---------------------------------------------------------------------------------------------------

void AssetBundleManager::_Update() {
  HOOK(_Update);
  // The order lets work move on within one pass: bundles finished here are looked at by
  // CheckBundleToCallBack right after, and a memo answer requested by one of those callbacks is
  // delivered by CheckListToCallBack.
  CheckBundleToLoad();
  CheckBundleToCallBack();
  CheckListToCallBack();
  CheckRemoveBundle();
  CheckFakeBundle();
  // Written only when a row has changed, so many saved bundles in one pass cost one write.
  if (hashLocal && hashLocal->GetIsDirty()) UpdateFileTxt();
  if (secret && secret->Check()) {
    secret->Reset();
    DumpState();
  }
}

void AssetBundleManager::CheckBundleToLoad() {
  HOOK(CheckBundleToLoad);
  State& state = S();
  // A member used as scratch space: it gathers the records that are done or given up in this pass,
  // for FinishLoaded after the loop.
  m_BundleToRemove.clear();
  auto& loading = state.m_BundleToLoading;
  // Steps each record by at most one stage per pass: fetch, hand-over to the reader, open request,
  // open bundle. Nodes may be pushed at the front during the walk, so the list must be one whose
  // iterators survive that.
  for (auto node = loading.begin(); node != loading.end();) {
    // A counted reference and not a reference into the node, so the record stays valid after its
    // node is erased.
    const Ref<LoadedAssetBundle> la = *node;
    const Ref<EncryptResourceLoader> rq = la->m_WWW;
    const std::string& name = la->m_cachedAssetBundle.name;
    // Read once at the start. An open request made further down is therefore first looked at in
    // the next pass.
    const Ref<Engine::BundleRequest> op = la->m_AssetBundleRequest;
    if (la->IsIdle()) {
      // Idle with an open request: the file it opened gave no bundle. Dropped as idle, the record would have the
      // sweep open the same file again for ever.
      if (op) {
        RetryEmptyOpen(la);
        ++node;
        continue;
      }
      la->ClearLoadState();
      node = loading.erase(node);
      continue;
    }
    // Comes before the fetch and reader stages, so a node whose record was opened in an earlier
    // pass, or through a second node, is taken off the list here.
    if (la->m_AssetBundle) {
      node = loading.erase(node);
      m_BundleToRemove.push_back(la);
      continue;
    }
    std::optional<std::string> error = rq ? rq->GetError() : std::nullopt;
    // A read that ended without bytes before any open started failed as surely as one that reported an error.
    if (rq && !error && !la->m_AssetBundleRequest && rq->GetIsDone()) {
      const Bytes bytes = rq->GetBytes();
      if (!bytes || bytes.IsEmpty()) error = "the bundle's bytes could not be read";
    }
    if (error) {
      state.m_DownloadingErrors[rq->GetAssetBundlePath()] = *error;
      LogError("Downloading " + name + *error);
      // The JSON is built only when someone listens.
      if (trackEvent.Count() > 0) {
        Json properties = Json::MakeObject();
        properties.Set("asset_name", name);
        properties.Set("error_msg", *error);
        FireTrack("asset_load_error", properties.Write());
      }
      // Erased before the reload, which may push a new node for the same record; that one must
      // stay.
      node = loading.erase(node);
      // FinishLoaded clears the load state of what it is given, so a record that has just started
      // on another copy must not be added here.
      if (!ReloadFromNextCopy(la, *error)) m_BundleToRemove.push_back(la);
      continue;
    }
    if (const Ref<WWW> f = la->m_cWWW; f && f->GetisDone()) {
      if (const std::optional<std::string> failure = FetchFailure(f, name)) {
        // No reader request means a plain bundle. Its failed fetch stays on the record, so that
        // later passes see it again and can wait for the deadline.
        if (!rq) {
          RetryFetchLater(la, f, *failure);
        } else {
          // An enciphered fetch that failed gives the reader nothing, so that no damaged copy is stored or opened;
          // the sweep restarts the idle record.
          if (f->Getprogress() < 1.0f) {
            LogError("cWWW is done,but progress below 1 :" + f->Geturl());
          } else {
            LogHelpBase::LogError("CheckSaveFile fail url:" + f->Geturl() + ",assetBundleName:" + name +
                                  " error:" + *failure);
          }
          // Cleared now, so that a second node of the record is not told the same failure.
          la->ClearLoadState();
          m_BundleToRemove.push_back(la);
        }
        ++node;
        continue;
      }
      const Bytes bytes = f->Getbytes();
      if (rq) {
        rq->SetBytes(bytes);
        f->Dispose();
        // Cleared so that the next pass skips the fetch branch and waits for the reader instead.
        la->m_cWWW = nullptr;
        // Saved as served before the reader replaces the bytes with the deciphered ones.
        CheckSaveFile(rq->GetAssetBundlePath(), bytes, name);
        if (m_EncryptResourceWorker) m_EncryptResourceWorker->RequestLoad(rq);
        ++node;
        continue;
      }
      // A plain fetch takes several passes: this one starts the open, later ones wait for it, and
      // the last takes the bundle. The fetch is kept until then, because its bytes are still
      // needed for saving.
      if (!op) {
        la->m_AssetBundleRequest = LoadFromMemoryAsync(la, bytes, EngineCrc(hashRemote, name));
        ++node;
        continue;
      }
      if (op->IsDone()) {
        la->m_AssetBundle = op->GetBundle();
        m_BundleToRemove.push_back(la);
        if (la->m_AssetBundle) {
          // Saved only after the engine has opened it, so a plain bundle that passes the CRC-32
          // but does not open is not stored.
          if (hashPersistent && hashPersistent->pathFunc) CheckSaveFile(hashPersistent->pathFunc(name), bytes, name);
        } else {
          LogError("cWWW is done,but assetBundle is null :" + f->Geturl());
        }
        f->Dispose();
        la->m_cWWW = nullptr;
      }
    } else if (f) {
      // The transfer is still running, and nothing below can move before its bytes are there.
      ++node;
      continue;
    }
    if (rq && rq->GetIsDone()) {
      if (!op) {
        la->m_AssetBundleRequest = LoadFromMemoryAsync(la, rq->GetBytes(), EngineCrc(RowsOf(name), name));
        // The open request has been given the bytes, so the reader's hold on them is dropped. The
        // test above for a read without bytes does not mistake this for a failure, because it
        // first asks whether an open request exists.
        rq->SetBytes(nullptr);
      } else if (op->IsDone()) {
        la->m_AssetBundle = op->GetBundle();
        // The order of the test matters: the reload is tried only when the open gave no bundle,
        // and the record goes to FinishLoaded only if no other copy was started, since its new
        // load state would be cleared there.
        if (la->m_AssetBundle || !ReloadFromNextCopy(la, "it does not open")) m_BundleToRemove.push_back(la);
      }
      ++node;
      continue;
    }
    // The stage of a file that the engine opens directly. The bundle is only stored here; the node
    // stays, and the test of m_AssetBundle near the top passes it to FinishLoaded in the next
    // pass.
    if (op && op->IsDone()) {
      la->m_AssetBundle = op->GetBundle();
      if (!la->m_AssetBundle) RetryEmptyOpen(la);
    }
    ++node;
  }
  FinishLoaded(m_BundleToRemove);
  m_BundleToRemove.clear();
  auto& operations = state.m_InProgressOperations;
  // The index moves on only past an operation that is still running; after an erase the next one
  // has taken its place.
  for (size_t i = 0; i < operations.size();) {
    const Ref<AssetBundleLoadOperation> operation = operations[i];
    if (operation->Update()) {
      ++i;
    } else {
      // Searched for again instead of erased by index, because Update may have changed the list.
      operations.erase(std::find(operations.begin(), operations.end(), operation));
    }
  }
}

void AssetBundleManager::RetryFetchLater(const Ref<LoadedAssetBundle>& la, const Ref<WWW>& fetch,
                                         const std::string& failure) {
  // Called again in each pass while the failed fetch is on the record. A failure first seen at
  // 10.0 s sets the deadline to 13.0 and is logged once; passes up to 13.0 do nothing, and the
  // first one after it starts the retry.
  auto& deadlines = S().ExpireTimeDic;
  const float now = Engine::Time::Real();
  const auto deadline = deadlines.find(la->serial);
  if (deadline == deadlines.end()) {
    deadlines[la->serial] = now + DELAY_RECALL_TIME;
    LogError("Downloading " + fetch->Geturl() + failure);
  } else if (now > deadline->second) {
    ReWWW(la, failure + ToText(fetch->Getprogress()), nullptr);
  }
}

// Tells those who wait that a bundle is open: each owner is credited with the dependency and
// queued for a check, then the bundle itself is queued. A record without a bundle only has its
// load state cleared, which leaves it to the sweep.
void AssetBundleManager::FinishLoaded(const std::vector<Ref<LoadedAssetBundle>>& finished) {
  State& state = S();
  for (const Ref<LoadedAssetBundle>& la : finished) {
    const std::string& name = la->m_cachedAssetBundle.name;
    if (la->m_AssetBundle) {
      if (const auto owners = state.m_DependencyToOwnerDic.find(name); owners != state.m_DependencyToOwnerDic.end()) {
        // The owners are copied, so a change to the map's entry cannot upset the loop.
        for (const std::string& owner : std::vector(owners->second)) {
          if (const auto dependencyState = state.m_abDependenciesStateDic.find(owner);
              dependencyState != state.m_abDependenciesStateDic.end()) {
            dependencyState->second->Add(name, true);
          }
          // Queued for each owner, even one that still lacks other dependencies:
          // CheckBundleToCallBack drops it again, and the last dependency to open queues it for
          // good.
          TriggerCheckLoaded(owner);
        }
      }
      TriggerCheckLoaded(name);
    }
    la->ClearLoadState();
  }
}

void AssetBundleManager::TriggerCheckLoaded(const std::string& assetBundleName) {
  HOOK_STATIC(TriggerCheckLoaded, assetBundleName);
  auto& names = S().m_BundleToCallback;
  // A name is added only when it is not queued yet, so many dependencies opening in one pass give
  // their owner one check.
  if (std::find(names.begin(), names.end(), assetBundleName) == names.end()) names.push_back(assetBundleName);
}

// The counterpart of the credit given in FinishLoaded: each owner drops the closed bundle from its
// record of open dependencies. The owner links stay, so opening the bundle again credits the same
// owners.
void AssetBundleManager::TriggerUnLoaded(const std::string& abname) {
  HOOK_STATIC(TriggerUnLoaded, abname);
  State& state = S();
  const auto owners = state.m_DependencyToOwnerDic.find(abname);
  if (owners == state.m_DependencyToOwnerDic.end()) return;
  for (const std::string& owner : owners->second) {
    if (const auto dependencyState = state.m_abDependenciesStateDic.find(owner);
        dependencyState != state.m_abDependenciesStateDic.end()) {
      dependencyState->second->Remove(abname);
    }
  }
}

void AssetBundleManager::CheckBundleToCallBack() {
  HOOK(CheckBundleToCallBack);
  State& state = S();
  auto& names = state.m_BundleToCallback;
  // Runs from the end, so that removing the current name does not shift those still to be visited.
  for (size_t at = names.size(); at-- > 0;) {
    // Callbacks run inside this loop and may shorten the list, so the index is tested again before
    // use.
    if (at >= names.size()) continue;
    // A copy, because the entry can move or vanish while callbacks run.
    const std::string name = names[at];
    auto remove = [&] {
      // Erases only if the name is still at this place, so a change made meanwhile cannot cost
      // another bundle its entry.
      if (at < names.size() && names[at] == name) names.erase(names.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const auto waiting = state.m_abCallbackDic.find(name);
    if (waiting == state.m_abCallbackDic.end() || waiting->second.empty() ||
        waiting->second.front()->loadType == LoadConfig::LEVEL) {
      remove();
      continue;
    }
    const Ref<LoadConfig> first = waiting->second.front();
    const Ref<LoadedAssetBundle> la = GetLoadState(name);
    Ref<Object> asset;
    if (const auto memo = state.inMemAssetDic.find(name); memo != state.inMemAssetDic.end()) asset = memo->second;
    // One asset in the memo cannot answer a request for every asset: that request loads them all.
    if (asset && first->loadType == LoadConfig::ALL && !Cast<ListBase>(asset)) asset = nullptr;
    if (!asset) {
      const auto* dependencies = RecordedDependencies(state, name);
      const auto dependencyState = state.m_abDependenciesStateDic.find(name);
      if (dependencies && !dependencies->empty() && dependencyState != state.m_abDependenciesStateDic.end() &&
          dependencyState->second->initCount < static_cast<int32_t>(dependencies->size())) {
        remove();
        continue;
      }
      // The name stays queued while there is no record or LoadAsset returns false, so the same
      // question is asked again in the next pass.
      if (!la || !la->LoadAsset(first)) continue;
      const Any loaded = first->GetAsset(la->m_LoadAssetRequest);
      asset = loaded.IsNull() ? Ref<Object>() : loaded.AsObject();
      state.inMemAssetDic[name] = asset;
      // The load ended without an asset. The name is dropped and no callback runs; the requests
      // stay in m_abCallbackDic until something queues the name again.
      if (!asset) {
        LogInfo(ToText(Engine::Time::Real()) + Format("trigger loaded error:{0}", name));
        remove();
        continue;
      }
    }
    // Taken out first, so that a request made by one of the callbacks waits on a list of its own.
    std::vector<Ref<LoadConfig>> requests = std::move(waiting->second);
    state.m_abCallbackDic.erase(waiting);
    remove();
    // The bundle was released while its requests waited. They have been taken out already, so they
    // end here without a call.
    if (!la || la->m_ReferencedCount <= 0) continue;
    // Requests for every asset that came after one for a single asset wait for a load of all, in a later pass.
    const bool isList = static_cast<bool>(Cast<ListBase>(asset));
    std::vector<Ref<LoadConfig>> wider;
    // With one asset at hand and requests SINGLE, ALL, SINGLE, the two single ones are answered
    // now and ALL is moved to the other list. With a list at hand, all three are answered.
    std::erase_if(requests, [&](const Ref<LoadConfig>& request) {
      if (isList || request->loadType != LoadConfig::ALL) return false;
      wider.push_back(request);
      return true;
    });
    if (!wider.empty()) {
      auto& rest = state.m_abCallbackDic[name];
      // Put in front, because the type of the first request decides what is loaded: an ALL there
      // makes the next pass ignore the single asset in the memo.
      rest.insert(rest.begin(), wider.begin(), wider.end());
      TriggerCheckLoaded(name);
    }
    for (const Ref<LoadConfig>& request : requests) {
      // Caught for each request, so one callback that throws does not keep the asset from the
      // others.
      try {
        request->Call(Any(AssetForKind(asset, request->loadType)));
      } catch (const std::exception& failure) {
        const std::string text = SceneObjectPool::PrintError(name + "|" + failure.what());
        Map<std::string, Any> properties;
        properties.Set("asset_name", name);
        properties.Set("err", text);
        TrackEvent("asset_callback_error", properties, JsonModule::FullJson);
      }
    }
  }
}

// Runs until the queue is empty, so an answer queued by one of these callbacks is delivered in the
// same pass. Each entry is taken out before its call, so a callback that throws is not run again.
void AssetBundleManager::CheckListToCallBack() {
  HOOK(CheckListToCallBack);
  auto& ready = S().m_ListToCallback;
  while (!ready.empty()) {
    const Ref<CallBackConfig> config = ready.front();
    ready.pop_front();
    if (!config->callback) continue;
    try {
      config->callback(config->obj);
    } catch (const std::exception& failure) {
      LogError(failure.what());
    }
  }
}

void AssetBundleManager::CheckFakeBundle() {
  HOOK(CheckFakeBundle);
  const float now = Engine::Time::Real();
  // The sweep runs at most once every DELAY_RECALL_TIME seconds of real time, however many passes
  // a frame has.
  if (now - lastCheckFakeTime < DELAY_RECALL_TIME) return;
  lastCheckFakeTime = now;
  State& state = S();
  // Gathered first and retried afterwards, so that nothing a retry does to the records can disturb
  // the walk over them.
  std::vector<Ref<LoadedAssetBundle>> stalled;
  for (const auto& [name, la] : state.m_LoadedAssetBundles) {
    if (!name.empty() && la->MissOperate()) stalled.push_back(la);
  }
  for (const Ref<LoadedAssetBundle>& la : stalled) {
    // A record on the loading list is still in the pump's hands, and a second load beside it is
    // not wanted.
    if (IsLoading(la)) continue;
    // Any old open request is forgotten, or the retry would be handed that one instead of a new
    // one.
    state.abBundleDic.erase(la->m_cachedAssetBundle.name);
    ReWWW(la, "MissOperate", nullptr);
  }
}

// --- Engine open requests ---------------------------------------------------------------------------------------

Ref<Engine::BundleRequest> AssetBundleManager::LoadFromFileAsync(const Ref<LoadedAssetBundle>& la,
                                                                 const std::string& path, uint32_t crc,
                                                                 uint64_t offset) {
  HOOK_STATIC(LoadFromFileAsync, la, path, crc, offset);
  auto& requests = S().abBundleDic;
  const std::string& name = la->m_cachedAssetBundle.name;
  // One open request per bundle name. An existing one is returned whatever path or CRC it was made
  // with, so code that wants a new open must first erase the entry, as the retry paths here do.
  if (const auto existing = requests.find(name); existing != requests.end()) {
    LogError("BundleRequest exist-LoadFromFileAsync:" + name);
    return existing->second;
  }
  Ref<Engine::BundleRequest> request = Engine::Bundle::LoadFromFileAsync(path, crc, offset);
  requests[name] = request;
  return request;
}

Ref<Engine::BundleRequest> AssetBundleManager::LoadFromMemoryAsync(const Ref<LoadedAssetBundle>& la,
                                                                   const Bytes& binary, uint32_t crc) {
  HOOK_STATIC(LoadFromMemoryAsync, la, binary, crc);
  auto& requests = S().abBundleDic;
  const std::string& name = la->m_cachedAssetBundle.name;
  // Shares its table with LoadFromFileAsync, so an open from a file also blocks one from memory
  // under the same name.
  if (const auto existing = requests.find(name); existing != requests.end()) {
    LogError("BundleRequest exist-LoadFromMemoryAsync:" + name);
    return existing->second;
  }
  Ref<Engine::BundleRequest> request = Engine::Bundle::LoadFromMemoryAsync(binary, crc);
  requests[name] = request;
  return request;
}

// --- Queries ----------------------------------------------------------------------------------------------------

Ref<LoadedAssetBundle> AssetBundleManager::GetLoadedAssetBundle(const std::string& assetBundleName,
                                                                std::optional<std::string>& error, bool checkAB) {
  HOOK_STATIC(GetLoadedAssetBundle, assetBundleName, error, checkAB);
  State& state = S();
  // A recorded error wins over the record itself. When there is none, `error` is left as the
  // caller passed it, so it should be empty beforehand.
  if (const auto failed = state.m_DownloadingErrors.find(assetBundleName); failed != state.m_DownloadingErrors.end()) {
    error = failed->second;
    return nullptr;
  }
  const Ref<LoadedAssetBundle> la = GetLoadState(assetBundleName);
  // With checkAB false, a record that is still loading is good enough, here and for the
  // dependencies below.
  if (!la || (checkAB && !la->m_AssetBundle)) return nullptr;
  const auto* dependencies = RecordedDependencies(state, assetBundleName);
  // No dependencies are recorded, so there is nothing more to wait for.
  if (!dependencies) return la;
  for (const std::string& dependency : *dependencies) {
    if (dependency.empty()) continue;
    const Ref<LoadedAssetBundle> record = GetLoadState(dependency);
    if (!record || (checkAB && !record->m_AssetBundle)) return nullptr;
  }
  return la;
}

Ref<LoadedAssetBundle> AssetBundleManager::GetLoadState(const std::string& assetBundleName) {
  HOOK_STATIC(GetLoadState, assetBundleName);
  const auto& records = S().m_LoadedAssetBundles;
  const auto found = records.find(assetBundleName);
  return found == records.end() ? nullptr : found->second;
}

bool AssetBundleManager::IsIdle() {
  HOOK_STATIC(IsIdle);
  // Looks at the loading list only; callbacks and level operations may still be outstanding.
  return S().m_BundleToLoading.empty();
}

int32_t AssetBundleManager::Count() {
  HOOK_STATIC(Count);
  // Counts records and not open bundles: those still loading and those with no references left are
  // included.
  return static_cast<int32_t>(S().m_LoadedAssetBundles.size());
}

int32_t AssetBundleManager::GetResSize(const std::string& assetBundleName) {
  HOOK_STATIC(GetResSize, assetBundleName);
  State& state = S();
  if (const auto memo = state.m_AssetBundleName2Size.find(assetBundleName); memo != state.m_AssetBundleName2Size.end())
    return memo->second;
  // The 0 given before the remote catalogue is there is not remembered, so a later call can still
  // find the real size.
  if (!hashRemote) return 0;
  int32_t size = hashRemote->GetSize(assetBundleName);
  if (const auto* dependencies = RecordedDependencies(state, assetBundleName)) {
    for (const std::string& dependency : *dependencies) size += hashRemote->GetSize(dependency);
  }
  // Later calls return this sum without looking at the dependencies again, so it covers those
  // recorded at the time of the first call.
  state.m_AssetBundleName2Size[assetBundleName] = size;
  return size;
}

Any AssetBundleManager::GetAssets(const std::string& assetBundleName, const Any& asset, const std::string& assetName) {
  HOOK_STATIC(GetAssets, assetBundleName, asset, assetName);
  auto& memo = S().inMemAssetDic;
  // Bundle "ui" with asset "icon" is kept under "ui|icon", and without an asset name under "ui".
  // The latter is the key that LoadAssetAsync and the pump read, so an asset stored there answers
  // later requests for the bundle.
  const std::string key = assetName.empty() ? assetBundleName : Format("{0}|{1}", assetBundleName, assetName);
  // Stores and looks up in one call: a null or a value that is no object changes nothing, and the
  // entry already there is returned.
  if (asset.Kind() == AnyKind::Object && !asset.IsNull()) memo[key] = asset.AsObject();
  const auto found = memo.find(key);
  return found == memo.end() ? Any() : Any(found->second);
}

List<std::string> AssetBundleManager::CheckLoadDependencies(const std::string& assetBundleName) {
  HOOK_STATIC(CheckLoadDependencies, assetBundleName);
  State& state = S();
  state.listDep.Clear();
  if (!state.m_AssetBundleManifest) {
    LogError(kManifestMissing);
    return state.listDep;
  }
  const Ref<LoadedAssetBundle> la = GetLoadState(assetBundleName);
  // A bundle that nobody has requested gives an empty list, even when some of its dependencies are
  // loading.
  if (!la) return state.listDep;
  if (!la->m_AssetBundle) state.listDep.Add(assetBundleName);
  for (const std::string& dependency : state.m_AssetBundleManifest->AllDependencies(assetBundleName)) {
    const Ref<LoadedAssetBundle> record = GetLoadState(dependency);
    if (record && !record->m_AssetBundle) state.listDep.Add(dependency);
  }
  return state.listDep;
}

// --- Simulate mode, events and settings -------------------------------------------------------------------------

void AssetBundleManager::SimulateLoadBundle(const std::string& assetBundleName) {
  HOOK_STATIC(SimulateLoadBundle, assetBundleName);
  auto& records = S().m_LoadedAssetBundles;
  if (const auto found = records.find(assetBundleName); found != records.end()) {
    found->second->m_ReferencedCount += 1;
    return;
  }
  // Simulate mode only keeps count: the record gets an empty hash, and no load is started.
  records[assetBundleName] = New<LoadedAssetBundle>(Engine::CachedBundle(assetBundleName, {}), false);
}

void AssetBundleManager::SimulateUnloadBundle(const std::string& assetBundleName) {
  HOOK_STATIC(SimulateUnloadBundle, assetBundleName);
  if (assetBundleName.empty()) return;
  auto& records = S().m_LoadedAssetBundles;
  const auto found = records.find(assetBundleName);
  if (found == records.end()) {
    SceneObjectPool::PrintError("存在多次释放的隐患：" + assetBundleName);
    return;
  }
  // The test sees the count before it is lowered: at 2 the record stays with 1, and at 1 it goes
  // down to 0 and is erased.
  if (found->second->m_ReferencedCount-- == 1) records.erase(found);
}

void AssetBundleManager::OnEvent(const std::string& mark, const List<Any>& args) {
  HOOK_STATIC(OnEvent, mark, args);
  if (on_event) on_event(mark, args);
}

List<std::string> AssetBundleManager::GetVariants() {
  HOOK_STATIC(GetVariants);
  return S().m_Variants;
}

void AssetBundleManager::SetVariants(const List<std::string>& value) {
  HOOK_STATIC(SetVariants, value);
  // A null list is replaced by an empty one, so RemapVariantName can ask for its count without a
  // test.
  S().m_Variants = value ? value : List<std::string>();
}

void AssetBundleManager::SetAssetBundleManifestObject(const Ref<Engine::BundleManifest>& value) {
  HOOK_STATIC(SetAssetBundleManifestObject, value);
  // Until this is set, RemapVariantName returns names unchanged, and LoadDependencies logs an
  // error and returns false.
  S().m_AssetBundleManifest = value;
}

void AssetBundleManager::FireTrack(const std::string& ev, const std::string& json) { trackEvent.Raise(ev, json); }

// --- The debug dump ---------------------------------------------------------------------------------------------

void AssetBundleManager::DumpState() {
  State& state = S();
  // Returns literals, so the result can share a conditional expression with the "" used below for
  // a name that has no record.
  auto yesNo = [](bool value) { return value ? "True" : "False"; };
  LogInfo(Format("******************m_BundleToLoading{0}", state.m_BundleToLoading.size()));
  for (const Ref<LoadedAssetBundle>& la : state.m_BundleToLoading) {
    LogInfo(Format("Loading-{0},IsResValid:{1},:rc:{2},IsIdle:{3}", la->m_cachedAssetBundle.name,
                   yesNo(la->IsResValid()), la->m_ReferencedCount, yesNo(la->IsIdle())));
  }
  LogInfo(Format("******************m_BundleToCallback{0}", state.m_BundleToCallback.size()));
  for (const std::string& name : state.m_BundleToCallback) {
    const Ref<LoadedAssetBundle> la = GetLoadState(name);
    LogInfo(Format("Callback-{0},IsResValid:{1},:rc:{2},IsIdle:{3}", name, la ? yesNo(la->IsResValid()) : "",
                   la ? ToText(la->m_ReferencedCount) : "", la ? yesNo(la->IsIdle()) : ""));
  }
  for (const auto& [name, requests] : state.m_abCallbackDic) {
    if (!requests.empty()) LogInfo(Format("m_abCallbackDic:{0} cbs:{1}", name, requests.size()));
  }
  FSMgr::GetInstance()->Print();
  std::string records;
  for (const auto& [name, la] : state.m_LoadedAssetBundles) {
    // Records without references are left out: the dump is about bundles somebody still holds.
    if (la->m_ReferencedCount == 0) continue;
    records += Format("la:-{0},rc:{1},IsResValid:{2}\n", name, la->m_ReferencedCount, yesNo(la->IsResValid()));
    if (!la->IsResValid()) continue;
    if (const auto* dependencies = RecordedDependencies(state, name)) {
      for (const std::string& dependency : *dependencies) {
        const Ref<LoadedAssetBundle> record = GetLoadState(dependency);
        // Only dependencies that are not usable are listed, which is why the line below can state
        // "False" outright.
        if (record && record->IsResValid()) continue;
        const int32_t count = record ? record->m_ReferencedCount : 0;
        std::string line = Format("--{0},rc:{1},IsResValid:{2}", dependency, count, "False");
        // Marked in red when the bundle is held but its dependency has no reference at all, or no
        // record.
        if (count < 1) line = "<color=#ff0000>" + line + "</color>";
        records += line + "\n";
      }
    }
  }
  LogInfo(records);
  LogInfo(Format("GetAvailMemory:{0} -- {1}", GetAvailMemory(), state.m_BundleToUnLoad.size()));
  LogInfo("***** dump done ******");
}

}  // namespace Orrin::Base
