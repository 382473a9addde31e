// The bundle manager's mirror URLs (one per mirror, chosen per bundle by its retry count), the local catalogue files
// with their backup copies, the check of a download-cache file against the remote row, and the tracking events.

#include <chrono>

#include "base/file_ed.h"
#include "base/log_help.h"
#include "base/utility_tool.h"
#include "core/date_time.h"
#include "core/files.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/assets/bundle_format.h"
#include "engine/device/device.h"
#include "engine/device/preferences.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/time.h"
#include "resources/asset_bundle_manager_state.h"
#include "resources/bg_download_file_mgr.h"

namespace Orrin::Base {

namespace {

// Placeholder inside a mirror URL. Versioned swaps it for the version of the requested file.
constexpr char kFileVersion[] = "$file_ver";
// Appended straight to the path with no dot, so "files.txt" is backed up as "files.txtbackup".
constexpr char kBackup[] = "backup";
// Serves both as the preferences key and as the name of the tracking property.
constexpr char kFirstStamp[] = "utc0_timestamp";
constexpr char kRandomClassify[] = "random_classify";
constexpr int32_t kClassifyRange = 1000;

// The name is appended as it stands, so the URL must already end with its separator.
// "res/$file_ver/" with version 12 and name "a.zip" gives "res/12/a.zip". Before a remote
// catalogue is loaded, "current" takes the version's place.
std::string Versioned(const std::string& url, const std::string& name) {
  const std::string version = AssetBundleManager::hashRemote ? AssetBundleManager::hashRemote->GetVer(name) : "current";
  return Replace(url, kFileVersion, version) + name;
}

/// The JSON of a tracking value.
Json JsonOf(const Any& value) {
  switch (value.Kind()) {
    case AnyKind::Bool: return Json(value.AsBool());
    case AnyKind::Integer: return Json(value.AsInteger());
    case AnyKind::Float: return Json(value.AsFloat());
    case AnyKind::Text: return Json(value.AsText());
    // Maps and lists are converted recursively. Any other object is reduced to its descriptive
    // text, so it does not come back as an object through AnyOf.
    case AnyKind::Object: {
      const Ref<Object> object = value.AsObject();
      if (const auto map = Cast<MapBase>(object)) {
        Json members = Json::MakeObject();
        const auto walk = map->Walk();
        Any key, item;
        // JSON member names must be strings, so a key that is not text is written by its
        // description.
        while (walk->Next(key, item))
          members.Set(key.Kind() == AnyKind::Text ? key.AsText() : key.Describe(), JsonOf(item));
        return members;
      }
      if (const auto list = Cast<ListBase>(object)) {
        Json items = Json::MakeArray();
        for (int i = 0; i < list->Count(); ++i) items.Add(JsonOf(list->GetAny(i)));
        return items;
      }
      return Json(value.Describe());
    }
    default: return Json();
  }
}

// Inverse of JsonOf for plain values, arrays and objects. Integers and doubles stay distinct, and
// other JSON kinds give an empty value.
Any AnyOf(const Json& json) {
  switch (json.GetType()) {
    case Json::Type::Bool: return Any(json.AsBool());
    case Json::Type::Integer: return Any(json.AsInteger());
    case Json::Type::Double: return Any(json.AsDouble());
    case Json::Type::String: return Any(json.AsString());
    case Json::Type::Array: {
      List<Any> items;
      for (const Json& item : json.Items()) items.Add(AnyOf(item));
      return Any(items);
    }
    case Json::Type::Object: {
      Map<std::string, Any> members;
      for (const auto& [key, item] : json.Members()) members.Set(key, AnyOf(item));
      return Any(members);
    }
    default: return Any();
  }
}

}  // namespace

// --- Mirror URLs ------------------------------------------------------------------------------------------------

void AssetBundleManager::InitResUrls(const std::string& res_url, const List<std::string>& args) {
  HOOK_STATIC(InitResUrls, res_url, args);
  // Only the first two addresses shape the mirrors. Each is cut at its last slash, then GetDiffStr
  // supplies the differing parts and their position, which are used to rewrite the resource URL.
  if (args && args.Count() >= 2) {
    URL_LENGTH = args.Count();
    const std::string a = args[0].substr(0, args[0].rfind('/'));
    const std::string b = args[1].substr(0, args[1].rfind('/'));
    std::string sa, sb;
    const int32_t pos = UtilityTool::GetDiffStr(a, b, sa, sb);
    // A position past the resource URL's end cannot be spliced: that gives a single mirror.
    if (!sa.empty() && !sb.empty() && pos >= 0 && static_cast<size_t>(pos) <= res_url.size()) {
      const std::string head = res_url.substr(0, static_cast<size_t>(pos));
      const std::string tail = res_url.substr(static_cast<size_t>(pos));
      // With res_url "cdn1/res/", pos 3, sa "1" and sb "2", the tail "1/res/" starts with sa, so
      // first stays res_url and second becomes "cdn2/res/". With "cdn2/res/" the roles swap, so
      // the list order follows args whichever mirror was passed in. If the tail starts with
      // neither part, both entries are res_url.
      const std::string first = tail.starts_with(sb) ? head + sa + tail.substr(sb.size()) : res_url;
      const std::string second = tail.starts_with(sa) ? head + sb + tail.substr(sa.size()) : res_url;
      resource_urls = List<std::string>{first, second};
      resource_url = resource_urls[DNS_IND % 2];
      LogHelpBase::LogMessage("resource_urls:" + JsonOf(Any(resource_urls)).Write());
      return;
    }
  }
  // The single mirror is still put in a list, so GetResUrlOffset picks it for any retry count.
  resource_url = res_url;
  resource_urls = List<std::string>{res_url};
}

std::optional<std::string> AssetBundleManager::GetResUrl(const std::string& assetbundleName) {
  HOOK_STATIC(GetResUrl, assetbundleName);
  // A loaded catalogue without a row for the name means there is no URL. With no catalogue at all,
  // a URL is still built.
  if (hashRemote && !hashRemote->GetRow(assetbundleName)) return std::nullopt;
  return Versioned(resource_url.value_or(""), assetbundleName);
}

std::optional<std::string> AssetBundleManager::GetResUrlOffset(const std::string& assetbundleName) {
  HOOK_STATIC(GetResUrlOffset, assetbundleName);
  if (hashRemote && !hashRemote->GetRow(assetbundleName)) return std::nullopt;
  if (!resource_urls || resource_urls.Count() == 0) return GetResUrl(assetbundleName);
  const auto& retries = S().cacheRetryTimesDic;
  const auto found = retries.find(assetbundleName);
  const int32_t tries = found == retries.end() ? 0 : found->second;
  const int32_t count = resource_urls.Count();
  // A bundle's own retry count is added to the global index, so one failing bundle changes mirror
  // without moving the others. Three tries with DNS_IND 1 and two mirrors give 4 % 2 = 0. Adding
  // count and taking the remainder again keeps a negative sum in range: -1 gives 1.
  const int32_t index = std::min(((tries + DNS_IND) % count + count) % count, count - 1);
  return Versioned(resource_urls[index], assetbundleName);
}

void AssetBundleManager::NEXT_DNS() {
  HOOK_STATIC(NEXT_DNS);
  if (!DNS_LIST) return;
  DNS_IND += 1;
  // The index wraps at the length of DNS_LIST, which may differ from the number of mirrors. With
  // three entries and two mirrors, index 2 leaves resource_url unchanged.
  if (DNS_LIST.Count() > 0) DNS_IND %= DNS_LIST.Count();
  if (resource_urls && DNS_IND >= 0 && DNS_IND < resource_urls.Count()) resource_url = resource_urls[DNS_IND];
  LogHelpBase::LogMessage(Format("NEXT_DNS:{0},resource_url:{1}", DNS_IND, resource_url.value_or("")));
}

int32_t AssetBundleManager::GetTimeout(int32_t i) {
  HOOK_STATIC(GetTimeout, i);
  const int32_t count = time_list.Count();
  // Indexes past either end wrap round: with three entries, 3 gives the first and -1 the last. An
  // empty list gives 0.
  const int32_t timeout = count > 0 ? time_list[((i % count) + count) % count] : 0;
  LogWarning(Format("GetTimeout:{0} time_list.Length:{1} timeout:{2}", i, count, timeout));
  return timeout;
}

// --- Local catalogue files --------------------------------------------------------------------------------------

std::optional<std::string> AssetBundleManager::ReadLocalFile(const std::string& path) {
  HOOK_STATIC(ReadLocalFile, path);
  // A missing file returns nothing at once. The backup is tried only when the file exists but
  // cannot be read.
  if (!FileExists(path)) return std::nullopt;
  if (auto text = Orrin::Common::FileEd::ReadAllText(path)) return text;
  LogError(Format("ReadLocalFile {0} failed", path));
  // Stops the recursion after one step, since the second call already has the backup's path.
  if (path.ends_with(kBackup)) return std::nullopt;
  return ReadLocalFile(path + kBackup);
}

// The old content is copied aside before the write and the copy is dropped only afterwards, so a
// write that throws leaves the previous version in the backup.
void AssetBundleManager::SaveFileAny(const std::string& path, std::span<const uint8_t> bytes) {
  LogHelpBase::LogMessage("SaveFile:" + path);
  const std::string backup = path + kBackup;
  if (FileExists(path)) {
    try {
      DeleteFile(backup);
      CopyFile(path, backup, IfExists::Replace);
    } catch (const std::exception& failure) {
      // The message is copied because the posted task may run after the exception is gone. A
      // failed backup is only logged and does not stop the save.
      std::string text = failure.what();
      Engine::Dispatcher::Post([text] { LogError(text); });
    }
  }
  CheckDir(path);
  WriteAllBytes(path, bytes);
  DeleteFile(backup);
}

void AssetBundleManager::SaveFile(const std::string& path, const std::string& text,
                                  const std::string& assetbundleName) {
  HOOK_STATIC(SaveFile, path, text, assetbundleName);
  SaveFileAny(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void AssetBundleManager::SaveFile(const std::string& path, const Bytes& bytes, const std::string& assetbundleName) {
  HOOK_STATIC(SaveFile, path, bytes, assetbundleName);
  // Null bytes are saved as an empty file.
  SaveFileAny(path, bytes ? bytes.Span() : std::span<const uint8_t>());
}

void AssetBundleManager::CheckDir(const std::string& path) {
  HOOK_STATIC(CheckDir, path);
  const std::string_view folder = ParentPath(path);
  if (!folder.empty() && !DirectoryExists(folder)) CreateDirectories(folder);
}

void AssetBundleManager::CheckSaveFile(const std::string& path, const Bytes& bytes,
                                       const std::string& assetbundleName) {
  HOOK_STATIC(CheckSaveFile, path, bytes, assetbundleName);
  SaveFile(path, bytes, assetbundleName);
  // The row is recorded after the write, so a save that throws leaves the local catalogue
  // describing the old content. Bundles belonging to the persistent catalogue get no local row.
  if (GetHashCheck(assetbundleName) != hashPersistent) SaveLocalHash(assetbundleName);
}

void AssetBundleManager::SaveLocalHash(const std::string& assetbundleName) {
  HOOK_STATIC(SaveLocalHash, assetbundleName);
  if (!hashLocal || !hashRemote) return;
  const std::string key = GetEncryAssetBundleName(assetbundleName);
  hashLocal->Update(key, hashRemote->GetRow(key));
}

void AssetBundleManager::SaveCachingHash(const std::string& assetbundleName) {
  HOOK_STATIC(SaveCachingHash, assetbundleName);
  // Both catalogues are held in local references, so the null check and the use below see the same
  // objects even if the static members are replaced meanwhile.
  const Ref<hashCheck> remote = hashRemote;
  const Ref<hashCheck> caching = hashCaching;
  if (!remote || !caching) return;
  // Called on download threads: the main thread's memo of enciphered names is not used here.
  const std::string key =
      IsEncryptType(assetbundleName) && !assetbundleName.ends_with(".zip") ? assetbundleName + ".zip" : assetbundleName;
  // An encrypted type is filed under its ".zip" name: "ui" becomes "ui.zip", while "ui.zip" stays
  // as it is.
  caching->Update(key, remote->GetRow(key));
}

void AssetBundleManager::UpdateFileTxt() {
  HOOK_STATIC(UpdateFileTxt);
  if (!hashLocal) return;
  LogHelpBase::LogMessage("UpdateFileTxt");
  const std::string text = hashLocal->ToJsonText(2, true);
  try {
    SaveFile(m_BaseDownloadingPath + "files.txt", text, "files.txt");
  } catch (const std::exception& failure) {
    // Marks the catalogue as still unsaved after a failed write, so its changes are not taken for
    // stored.
    hashLocal->SetIsDirty(true);
    LogError(failure.what());
  }
}

void AssetBundleManager::UpdateCachingFileTxt() {
  HOOK_STATIC(UpdateCachingFileTxt);
  const Ref<hashCheck> caching = hashCaching;
  if (!caching) return;
  try {
    SaveFile(GetHttpDownloadingPath() + HashCachingPath, caching->ToJsonText(0, true), HashCachingPath);
  } catch (const std::exception& failure) {
    caching->SetIsDirty(true);
    LogError(failure.what());
  }
}

// Returns true only when the cached file matches the remote row in both length and checksum. Most
// failures also drop the caching row, so the catalogue stops vouching for the file. Without a
// stream the row is kept.
bool AssetBundleManager::CheckLocalHash(const std::string& abName) {
  HOOK_STATIC(CheckLocalHash, abName);
  if (!hashRemote || !hashCaching || !hashCaching->GetRow(abName)) return false;
  const std::string path = BgDownloadFileMgr::GetNewCachingDataPath(abName);
  // Returns false so that a failing path can drop the row and leave in one statement.
  auto forget = [&] {
    hashCaching->Remove(abName);
    return false;
  };
  // A failed deletion is only logged. The callers drop the row regardless, so a leftover file is
  // no longer counted as cached.
  auto remove = [&](const char* reason) {
    try {
      DeleteFile(path);
    } catch (const std::exception& failure) {
      LogError(reason + std::string(failure.what()));
    }
  };
  try {
    if (!FileExists(path)) return forget();
  } catch (const std::exception& failure) {
    LogWarning(failure.what());
    return forget();
  }
  const Ref<FSMgr> streams = FSMgr::Instance();
  Ref<CacheFileStream> fs;
  try {
    fs = streams->Get(path);
  } catch (const std::exception& failure) {
    LogWarning(std::string("CheckHash FS: ") + failure.what());
    return forget();
  }
  if (!fs) {
    // A file that cannot be opened goes; one lent out stays: a download of this run is writing it and checks or
    // resumes it itself, and deleting it under that download would lose what it wrote, which it would then record.
    try {
      if (!streams->DeleteUnlessLent(path)) LogInfo("CheckHash left to its download:" + path);
    } catch (const std::exception& failure) {
      LogError("CheckHash no fs:" + std::string(failure.what()));
    }
    // The row stays because a running download may yet complete the file. If the file was deleted
    // instead, a later call finds it missing and drops the row then.
    return false;
  }
  const int64_t length = fs->Length();
  const int64_t size = hashRemote->GetSize(abName);
  // Comparing lengths first spares reading the whole file when it is plainly incomplete or
  // outdated.
  if (length != size) {
    // The stream goes back before the deletion, so it is not still out on a file being removed.
    streams->Return(path, fs);
    LogError(Format("CheckHash:{0} check len error- {1} | {2}", abName, length, size));
    remove("CheckHash bDiff:");
    return forget();
  }
  // Read through one small buffer: a bundle can be far larger than a frame should hold in memory.
  uint32_t crc = 0;
  bool read = true;
  try {
    // This buffer is shared state of the manager, so the loop must not overlap with another user
    // of it.
    Bytes& buffer = S().buff;
    // The stream may arrive positioned elsewhere, and the checksum has to cover the file from its
    // first byte.
    fs->Seek(0);
    for (int32_t got; (got = fs->Read(buffer, 0, static_cast<int32_t>(buffer.Size()))) > 0;) {
      // Passing the previous result back in makes the chunks add up to the checksum of the whole
      // file. Only the bytes just read count: with a 4096-byte buffer, a 10000-byte file ends in a
      // chunk of 1808, and the rest of the buffer still holds old data.
      crc = Engine::Crc32(buffer.Span().first(static_cast<size_t>(got)), crc);
    }
  } catch (const std::exception& failure) {
    LogWarning(std::string("CheckHash FS: ") + failure.what());
    // A flag instead of an immediate return, so the stream is handed back below on this path too.
    // A read failure drops the row but leaves the file.
    read = false;
  }
  streams->Return(path, fs);
  if (!read) return forget();
  const int64_t remote = hashRemote->GetCheckSum(abName);
  // The comparison is unsigned and 64 bits wide, so the catalogue must hold the checksum as a
  // value from 0 to 4294967295. A negative one turns into a huge number and cannot match.
  if (crc == static_cast<uint64_t>(remote)) {
    // The content may be unchanged while the remote row is newer, so the caching row is refreshed
    // from it.
    hashCaching->Update(abName, hashRemote->GetRow(abName));
    return true;
  }
  LogError(Format("CheckHash:{0} check crc error- {1} | {2}", abName, remote, crc));
  remove("CheckHash bDiff:");
  return forget();
}

// --- Tracking ---------------------------------------------------------------------------------------------------

void AssetBundleManager::TrackEvent(const std::string& ev, const Map<std::string, Any>& dic, JsonModule jsonModule) {
  HOOK_STATIC(TrackEvent, ev, dic, jsonModule);
  Map<std::string, Any> properties = dic;
  // A null map is tracked without properties, so the start time and the user properties are left
  // out as well.
  if (properties) {
    properties.Set("since_start_time", static_cast<double>(Engine::Time::Real()));
    Map<std::string, Any>& user = S().userUniformProperties;
    // Filled once and then kept in memory, so later events need not read the preferences again.
    if (user.Count() == 0) {
      user.Set(kFirstStamp, GetFirstTimeStamp());
      user.Set("random_ver", GetUserRandomClassify());
    }
    // Applied last, so a user property replaces an event property of the same name.
    for (const auto& [key, value] : user) properties.Set(key, value);
  }
  const std::string json = ToJson(properties ? Any(properties) : Any(), jsonModule);
  LogWarning("ABTrackEvent:" + ev + json);
  FireTrack(ev, json);
}

std::string AssetBundleManager::ToJson(const Any& obj) {
  HOOK_STATIC(ToJson, obj);
  return ToJson(obj, JsonModule::FullJson);
}

std::string AssetBundleManager::ToJson(const Any& obj, JsonModule jsonModule) {
  HOOK_STATIC(ToJson, obj, jsonModule);
  // Both modes convert the value in the same way and differ only in how the result is written. An
  // unknown mode is logged and written in full, so the event is not lost.
  switch (jsonModule) {
    case JsonModule::LightJson: return JsonOf(obj).Write();
    case JsonModule::FullJson: return JsonOf(obj).Write(2);
  }
  LogError(Format("不支持的 Json 库:{0}, the full writer is used", static_cast<int32_t>(jsonModule)));
  return JsonOf(obj).Write(2);
}

Any AssetBundleManager::ToObj(const std::string& s) {
  HOOK_STATIC(ToObj, s);
  return AnyOf(Json::Parse(s));
}

int64_t AssetBundleManager::GetTimeStamp() {
  HOOK_STATIC(GetTimeStamp);
  // Whole seconds since the Unix epoch, taken from the device clock, so the value can jump when
  // that clock is changed.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t AssetBundleManager::GetFirstTimeStamp() {
  HOOK_STATIC(GetFirstTimeStamp);
  const std::string stored = Engine::Preferences::GetString(kFirstStamp);
  if (!stored.empty()) {
    // Text that does not parse is treated like a missing stamp and overwritten with the current
    // time.
    if (const auto parsed = TryParse<int64_t>(stored)) return *parsed;
  }
  const int64_t now = GetTimeStamp();
  Engine::Preferences::SetString(kFirstStamp, ToText(now));
  return now;
}

int32_t AssetBundleManager::GetUserRandomClassify() {
  HOOK_STATIC(GetUserRandomClassify);
  int32_t classify = Engine::Preferences::GetInt(kRandomClassify, -1);
  // -1 stands for "not stored yet" and cannot clash with a real class, which lies between 0 and
  // 999 for a stamp after the epoch.
  if (classify == -1) {
    // Derived from the first stamp, so it needs no random source: 1700000123 gives 123. Storing it
    // keeps the user in the same class even if the stamp is later replaced.
    classify = static_cast<int32_t>(GetFirstTimeStamp() % kClassifyRange);
    Engine::Preferences::SetInt(kRandomClassify, classify);
  }
  return classify;
}

void AssetBundleManager::SetUserUniformProperty(const std::string& key, const Any& value) {
  HOOK_STATIC(SetUserUniformProperty, key, value);
  // The value goes out with later events until it is replaced under the same key.
  S().userUniformProperties.Set(key, value);
}

}  // namespace Orrin::Base
