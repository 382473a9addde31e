// The sequence: creation, the start routine, the version descriptions and the choice of road.

#include "updater/assets_updator.h"

#include "base/base_loader.h"
#include "base/file_ed.h"
#include "base/log_debug.h"
#include "base/log_help.h"
#include "base/string_ex.h"
#include "core/date_time.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/java/java.h"
#include "engine/math/random.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/mirror_racer.h"
#include "net/server_info.h"
#include "net/tcp_socket_client.h"
#include "platform/game_config.h"
#include "platform/tarn_sdk.h"
#include "resources/asset_loader.h"
#include "script/utility.h"
#include "updater/small_tools.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

using Base::AssetBundleManager;
using Base::JsonModule;

namespace {

/// The frame rate of the first scene, which runs with vertical sync off.
constexpr int32_t kTargetFrameRate = 300;
/// The most log entries the file logger buffers.
constexpr int32_t kLogCacheCount = 3000;
/// Seconds between two reads of the packaged description while it cannot be read.
constexpr float kLocalRetrySeconds = 2.0f;
/// The racer's per-request time-out in seconds.
constexpr int32_t kRaceTimeoutSeconds = 20;
/// Ticks of 100 ns in 3 minutes: how often the cache-buster changes.
constexpr int64_t kCacheBusterTicks = 1'800'000'000;
constexpr const char* kRaceKey = "update.json";
constexpr std::string_view kResourceSegment = "/resource/";
constexpr std::string_view kFilesTxt = "/files.txt";

/// The updater's handler as the tracking delegates hold it: one free function, so that a later start finds it there
/// and does not add it twice.
void ForwardTrackEvent(std::string eventName, std::string properties) {
  AssetsUpdator::TrackEventHandler(eventName, properties);
}

/// Adds the updater's handler to a tracking delegate, beside any a script has added.
void JoinTracking(Base::TrackEventHandler& delegate) {
  const Base::TrackEventHandler::Handler handler(&ForwardTrackEvent);
  if (!delegate.Contains(handler)) delegate.Add(handler);
}

/// A flag of a description as it goes into `local_config`: the value as the description holds it, a text as text and
/// a boolean as a boolean, or the text "false" when absent. Only the text "true" sets a flag, so a JSON `true` must
/// not become that text here.
Any FlagOf(const Json& description, std::string_view key) {
  const Json* value = description.Find(key);
  if (!value) return Any("false");
  switch (value->GetType()) {
    case Json::Type::String: return Any(value->AsString());
    case Json::Type::Bool: return Any(value->AsBool());
    case Json::Type::Integer: return Any(value->AsInteger());
    case Json::Type::Double: return Any(value->AsDouble());
    default: return Any(value->Write());  // null, a list or an object: kept as its JSON form
  }
}

/// The body as ASCII: bytes past 127 become "?".
std::string AsciiOf(const Bytes& bytes) {
  std::string text;
  if (!bytes) return text;
  text.reserve(bytes.Size());
  for (size_t i = 0; i < bytes.Size(); ++i) {
    const uint8_t byte = bytes[i];
    text += byte < 0x80 ? static_cast<char>(byte) : '?';
  }
  return text;
}

/// The texts of a JSON list; null when the value is no list.
List<std::string> TextsOf(const Json& value) {
  if (!value.IsArray()) return nullptr;
  List<std::string> texts;
  for (const Json& item : value.Items()) texts.Add(TextOf(item));
  return texts;
}

/// Why a packaged description cannot be used, or nothing.
std::optional<std::string> DescriptionFault(const std::optional<Json>& description) {
  if (!description) return "it is no JSON text";
  if (!description->IsObject()) return "it is no JSON object";
  if (!(*description)["version"].IsInteger()) return "it has no integer \"version\"";
  if (!(*description)["files_url"].IsString()) return "it has no \"files_url\"";
  return std::nullopt;
}

std::optional<Json> ParseJson(const std::string& text, std::string* error = nullptr) {
  try {
    return Json::Parse(text);
  } catch (const std::exception& failure) {
    if (error) *error = failure.what();
    return std::nullopt;
  }
}

}  // namespace

AssetsUpdator::AssetsUpdator() : m_QueueToUnpack(std::make_shared<UnpackQueue>()) {}

// --- Class-wide state -------------------------------------------------------------------------------------------

bool AssetsUpdator::GetIsReady() { return ms_IsReady; }

AssetsUpdator::Status AssetsUpdator::GetCurrStatus() { return currStatus; }

void AssetsUpdator::SetCurrStatus(Status value) {
  currStatus = value;
  OnStatusChanged.Raise(value);
}

int32_t AssetsUpdator::GetURL_LENGTH() { return AssetBundleManager::URL_LENGTH; }

void AssetsUpdator::SetURL_LENGTH(int32_t value) { AssetBundleManager::URL_LENGTH = value; }

bool AssetsUpdator::GetisCn() { return CN_LANGS.Contains(Engine::Device::Language()); }

int32_t AssetsUpdator::GetTimeout(int32_t i) { return AssetBundleManager::GetTimeout(i); }

int32_t AssetsUpdator::GetFileVer(const std::string& files_url) {
  int32_t version = -1;
  const size_t start = files_url.find(kResourceSegment);
  if (start != std::string::npos && files_url.size() >= kFilesTxt.size()) {
    const size_t from = start + kResourceSegment.size();
    const size_t to = files_url.size() - kFilesTxt.size();
    if (to > from) {
      const std::string digits = files_url.substr(from, to - from);
      if (const auto parsed = TryParse<int32_t>(digits)) version = *parsed;
    }
  }
  ObjEx::Print(Any(), List<Any>{"GetFileVer", files_url, version});
  return version;
}

std::string AssetsUpdator::GetUrlByPlatform(const std::string& url, int64_t version) {
  const std::string withPlatform = Replace(url, "$platform", Base::BaseLoader::GetPlatformFolderForAssetBundles());
  return Replace(withPlatform, "$version", ToText(version));
}

std::optional<Json> AssetsUpdator::ReadLocalUpdateInfo(const std::string& basePersistentPath) {
  const std::string path = basePersistentPath + AssetBundleManager::UPDATE_CONFIG;
  try {
    if (!FileExists(path)) return std::nullopt;
    Json description = Json::Parse(ReadAllText(path));
    if (!description.IsObject()) return std::nullopt;
    return description;
  } catch (const std::exception& failure) {
    LogError("ReadLocalUpdateInfo " + path + ": " + failure.what());
    return std::nullopt;
  }
}

std::string AssetsUpdator::ReadLocalFile(const std::string& path) {
  try {
    return Common::FileEd::ReadAllText(path).value_or("");
  } catch (const std::exception& failure) {
    LogError("ReadLocalFile " + path + ": " + failure.what());
    return "";
  }
}

void AssetsUpdator::RaiseError(ErrCode code, const std::string& message) { OnError.Raise(code, message); }

void AssetsUpdator::TrackEvent(const std::string& ev, const Map<std::string, Any>& dic, JsonModule jsonModule) {
  AssetBundleManager::TrackEvent(ev, dic, jsonModule);
}

void AssetsUpdator::StartEvent(const std::string& action, const std::string& msg) {
  if (Ref<Platform::ITarnSDK> sdk = Platform::TarnSDK::GetInstance()) sdk->StartEvent(action, msg);
}

void AssetsUpdator::TrackEventHandler(const std::string& eventName, const std::string& properties) {
  if (Ref<Platform::ITarnSDK> sdk = Platform::TarnSDK::GetInstance()) sdk->TrackEvent(eventName, properties);
}

void AssetsUpdator::Log(const std::string& text) { LogHelpBase::LogMessage(Any(text)); }

void AssetsUpdator::LogWarning(const std::string& text) { LogHelpBase::LogMessage(Any(text)); }

void AssetsUpdator::LogError(const std::string& text) { LogHelpBase::LogError(Any(text)); }

void AssetsUpdator::LogFormat(const std::string& format, List<Any> args) { Log(Base::StringEx::Format(format, args)); }

void AssetsUpdator::LogWarningFormat(const std::string& format, List<Any> args) {
  LogWarning(Base::StringEx::Format(format, args));
}

void AssetsUpdator::LogErrorFormat(const std::string& format, List<Any> args) {
  LogError(Base::StringEx::Format(format, args));
}

Ref<Engine::WebRequest> AssetsUpdator::WWWFromServer(const std::string& path) {
  return Engine::WebRequest::Get(UrlStr(path));
}

Ref<Engine::WebRequest> AssetsUpdator::RequestFromServerPure(const std::string& path, int32_t tiemout) {
  Ref<Engine::WebRequest> request = Engine::WebRequest::Get(UrlStr(path));
  request->SetTimeout(tiemout);
  return request;
}

std::string AssetsUpdator::UrlStr(const std::string& path) { return Base::IP::Url2IPv6(path); }

void AssetsUpdator::PrintDns(const std::string& url) {
  const std::string host = HostOf(url);
  Log(host);
  Engine::WorkPool::Run([url, host] {
    try {
      const std::vector<std::string> addresses = ResolveAll(host);
      Engine::Dispatcher::Post([url, host, addresses] {
        Log("dns:" + url + "|" + host);
        for (const std::string& address : addresses) Log("dns:" + host + "|" + address);
      });
    } catch (const std::exception& failure) {
      const std::string line = std::string("PrintDns ") + host + ": " + failure.what();
      Engine::Dispatcher::Post([line] { LogError(line); });
    }
  });
}

std::string AssetsUpdator::PersistentFolder() {
  return Replace(Base::BaseLoader::GetBasePersistentUrl(), "file://", "");
}

std::string AssetsUpdator::PackagedFolder() { return Base::BaseLoader::GetStreamingAssetsPath(); }

int64_t AssetsUpdator::CacheBuster(int64_t utcTicks) { return utcTicks / kCacheBusterTicks; }

int32_t AssetsUpdator::GetunpackedZip() { return unpackedZip_->load(); }

// --- Creation and start -----------------------------------------------------------------------------------------

void AssetsUpdator::OnCreate() {
  // Removed first so that a second first scene does not install the logger twice.
  if (Ref<Base::LogDebug> logger = Base::LogDebug::GetInstance()) {
    const LogListener listener(logger, &Base::LogDebug::HandleLog);
    RemoveLogListener(listener);
    AddLogListener(listener);
    logger->SetEnableLogFile(true);
    logger->SetMAX_CACHED_COUNT(kLogCacheCount);
  }
  StartRoutine(loadStreamingAssetsBg());

  std::string configText;
  Json config;
  try {
    configText = Platform::GameConfig::ReadResource("game_config");
    config = Json::Parse(configText);
  } catch (const std::exception& failure) {
    LogError(std::string("game_config: ") + failure.what());
  }
  if (const Json* channel = config.Find("CHANNEL_ID")) {
    ChannelStr = TextOf(*channel);
  } else {
    LogError("game_config has no CHANNEL_ID");
  }
  if (const Json* luaApk = config.Find("ENABLE_LUA_APK")) enableLuaApk = luaApk->AsBool();
  Log("enbale lua apk:" + ToText(enableLuaApk));
  AssetBundleManager::s_IsEnableHttpsocket2Rewww = config["ENABLE_HTTPSOCKET_2_REWWW"].AsBool(false);
  Log("enbale httpsocket2ReWWW:" + ToText(AssetBundleManager::s_IsEnableHttpsocket2Rewww));

  ms_IsReady = false;
  readyFlag_.store(false);
  Engine::Random::Seed(static_cast<uint32_t>(DateTime::Now().Millisecond()));
  Engine::Time::SetSyncCount(0);
  Engine::Time::SetTargetFrameRate(kTargetFrameRate);

  Log(configText);
  Log(Engine::Application::Version());

  if (first) {
    Log("AssetsUpdator first start in this process");
    first = false;
    if (!Script::Utility::OnBeginSample) Script::Utility::OnBeginSample = [](std::string) {};
    if (!Script::Utility::OnEndSample) Script::Utility::OnEndSample = [] {};
    Log("AssetsUpdator profiling hooks set");
  }
}

void AssetsUpdator::OnStart() { StartRoutine(StartSequence()); }

void AssetsUpdator::OnDestroy() {
  StopUnpackWorker();
  ms_IsReady = false;
  readyFlag_.store(false);
}

Engine::Routine AssetsUpdator::StartSequence() {
  ::Orrin::LogInfo("AssetsUpdator Start");
  JoinTracking(AssetBundleManager::trackEvent);
  JoinTracking(Base::AssetLoader::trackEvent);
  startTime = Engine::Time::Real();
  loopTimes = 0.0f;

  if (Ref<Platform::ITarnSDK> sdk = Platform::TarnSDK::GetInstance()) {
    const int32_t memory = Engine::Device::SystemMemoryMegabytes();
    const double lastRole = Engine::Preferences::HasKey("last_role_id")
                                ? static_cast<double>(Engine::Preferences::GetFloat("last_role_id", -1.0f))
                                : -1.0;
    TrackEvent("asset_updator_start", Map<std::string, Any>{{"system_memory_size", memory}, {"last_role_id", lastRole}},
               JsonModule::LightJson);
    StartEvent("updateBegin", "ver=" + DateTime::Now().ToString());
    Json super = Json::MakeObject();
    super.Set("system_memory_size", memory);
    sdk->SetSuperProperties(super.Write());
  }

  saver_ = StartRoutine(CheckUpdateFileTxt());

  while (true) {
    if (UpdateConfig) {
      Engine::Routine choose = UpdateRes();
      co_await std::move(choose);
      Log("Starting update");
      StopAllRoutines();
      co_return;
    }
    Engine::Routine load = Load();
    co_await std::move(load);
    loopTimes += 1.0f;
    if (UpdateConfig) continue;
    co_await Engine::Seconds(kLocalRetrySeconds);
    AssetBundleManager::NEXT_DNS();
  }
}

// --- The version descriptions -----------------------------------------------------------------------------------

Engine::Routine AssetsUpdator::Load() {
  Log("Updator:StartCheckLoad");
  const std::string url = PackagedFolder() + AssetBundleManager::UPDATE_CONFIG;
  Ref<Engine::WebRequest> request = WWWFromServer(url);
  Ref<Engine::WaitObject> sent = request->Send();
  SetCurrStatus(Status::LoadingLocalVersionInfo);
  co_await sent;

  if (request->Result() != Engine::WebRequestResult::Success) {
    LogError("Load:" + url + ",error:" + request->Error());
    RaiseError(ErrCode::ELoadStreamAssetsVersion, request->Error());
    request->Dispose();
    co_return;
  }
  std::string parseError;
  const std::optional<Json> packaged = ParseJson(AsciiOf(request->GetDownloadHandler()->GetData()), &parseError);
  request->Dispose();
  // A description the sequence cannot work with is treated like one that cannot be read: reported and retried.
  if (const std::optional<std::string> fault = DescriptionFault(packaged)) {
    const std::string message = "Load:" + url + ",error:" + *fault + (parseError.empty() ? "" : ": " + parseError);
    LogError(message);
    RaiseError(ErrCode::ELoadStreamAssetsVersion, message);
    co_return;
  }
  assetsUpdateInfo = *packaged;
  ApkUpdateConfig = assetsUpdateInfo;
  local_config.Set("GetStreamingAssetsPath_filesVer", GetFileVer(assetsUpdateInfo["files_url"].AsString()));
  local_config.Set("wholepackage", FlagOf(assetsUpdateInfo, "wholepackage"));
  Log("Updator:streaming_update_json");

  std::string mirror = GetUrlByPlatform(assetsUpdateInfo["update_url"].AsString(), 0);
  List<std::string> mirrors = TextsOf(assetsUpdateInfo["update_urls"]);
  assetsVersion = assetsUpdateInfo["version"].AsInteger();

  const std::string persistentFolder = PersistentFolder();
  const std::optional<Json> persistent = ReadLocalUpdateInfo(persistentFolder);
  if (persistent && (*persistent)["version"].AsInteger(INT64_MIN) > assetsVersion) {
    mirror = GetUrlByPlatform((*persistent)["update_url"].AsString(), 0);
    mirrors = TextsOf((*persistent)["update_urls"]);
    assetsVersion = (*persistent)["version"].AsInteger();
  }
  Log("local update.json:" + (persistent ? *persistent : assetsUpdateInfo).Write());
  Log("Updator:basePersistentPath_update_json");
  try {
    if (!DirectoryExists(persistentFolder)) CreateDirectories(persistentFolder);
  } catch (const std::exception& failure) {
    LogError("Load: cannot create " + persistentFolder + ": " + failure.what());
  }

  const std::string buster = "?r=" + ToText(CacheBuster(utcNow().Ticks()));
  List<std::string> race;
  if (mirrors) {
    for (const std::string& entry : mirrors) race.Add(entry + buster);
  } else {
    race.Add(mirror + buster);
  }

  Ref<BraskHttp> racer = New<BraskHttp>();
  racer->timeout = kRaceTimeoutSeconds;
  racer->callback = &AssetsUpdator::AcceptRemoteDescription;
  racer->SetUrls(kRaceKey, race);
  racer->Start();
  TrackEvent("update_config_start", Map<std::string, Any>{}, JsonModule::FullJson);

  co_await Engine::Until([] { return UpdateConfig.has_value(); });
}

void AssetsUpdator::AcceptRemoteDescription(const Any& racerValue) {
  const Ref<BraskHttp> racer = Cast<BraskHttp>(racerValue.AsObject());
  if (!racer) return;
  bool accepted = false;
  for (const auto& [key, handler] : racer->GetCache()) {
    if (!handler) continue;
    const std::string text = handler->Gettext();
    Base::StringEx::print(Any(), List<Any>{"json", text});
    std::string error;
    const std::optional<Json> description = ParseJson(text, &error);
    if (!description) {
      LogErrorFormat("update.json Read failed! error: [{0}]", List<Any>{error});
      continue;
    }
    if (!description->IsObject()) continue;
    // The catalogue road needs the catalogue's URL; a description without one is no better than junk.
    if (!(*description)["files_url"].IsString()) {
      LogErrorFormat("update.json Read failed! error: [no files_url in {0}]", List<Any>{handler->url});
      continue;
    }
    UpdateConfig = *description;
    AssetBundleManager::serverUpdateJson = text;
    const std::string answered = handler->url;
    Engine::Dispatcher::Post([answered] {
      TrackEvent("update_config_finish", Map<std::string, Any>{{"url", answered}}, JsonModule::FullJson);
    });
    const std::string filesUrl = (*description)["files_url"].AsString();
    local_config.Set("remote_filesVer", GetFileVer(filesUrl));
    local_config.Set("use_inner_files", FlagOf(*description, "use_inner_files"));
    ObjEx::Print(Any(), List<Any>{"files_ver", filesUrl});
    accepted = true;
    break;
  }
  racer->finish = accepted;
}

// --- The road ---------------------------------------------------------------------------------------------------

Engine::Routine AssetsUpdator::UpdateRes() {
  Log("UpdateRes");
  const Json remote = *UpdateConfig;
  const int64_t remoteReview = remote["reviewing_version"].AsInteger(-1);
  // Always the packaged description, also when the persistent copy is newer.
  const int64_t localReview = ApkUpdateConfig ? (*ApkUpdateConfig)["reviewing_version"].AsInteger(-1) : -1;

  if (remoteReview == -1 || remoteReview != localReview) {
    s_IsReviewing = false;
    AssetBundleManager::s_IsReviewing = false;
    Engine::Routine catalogues = PrepareHashCheck(remote["files_url"].AsString());
    co_await std::move(catalogues);
    Log("Updator:PrepareHashCheck");
    Engine::Routine package = UpdateApk(remote, PersistentFolder());
    co_await std::move(package);
    if (shouldInstallApk) co_return;
    Engine::Routine complete = OnUpdateCompleted();
    co_await std::move(complete);
    co_return;
  }

  Log("***REVIEWING APP***");
  s_IsReviewing = true;
  AssetBundleManager::s_IsReviewing = true;
  if (const Json* serverUrl = remote.Find("reviewing_server_info_url")) {
    Engine::Routine servers = UpdateServerInfo(TextOf(*serverUrl));
    co_await std::move(servers);
    if (Script::ServerInfo::GetInstance()->IsValid()) {
      Log("update remote version res complete");
      Engine::Routine complete = OnUpdateCompleted();
      co_await std::move(complete);
      co_return;
    }
  }
  RaiseError(ErrCode::EUpdateServerInfo, "Failed to update server info");
}

Engine::Routine AssetsUpdator::OnUpdateCompleted() {
  Log("OnUpdateCompleted:");
  TrackEvent(
      "asset_updator_end",
      Map<std::string, Any>{{"consume", ToText(Engine::Time::Real() - startTime)}, {"loop_times", ToText(loopTimes)}},
      JsonModule::FullJson);
  StartEvent("updateEnd", "ver=" + DateTime::Now().ToString());
  OnCompleted.Raise();
  Log("Updator:CompleteCallback");
  ms_IsReady = true;
  readyFlag_.store(true);
  co_await Engine::NextFrame();
}

Engine::Routine AssetsUpdator::loadStreamingAssetsBg() {
  // Without a package (a script run's empty scene) there is no streaming folder: its bare name would be taken for
  // a host, and the request would go out to the network.
  if (Engine::Application::PackagePath().empty()) {
    ::Orrin::LogInfo("loadStreamingAssetsBg: no package, so no start picture");
    co_return;
  }
  std::string folder = Engine::Application::StreamingAssetsPath();
  if (folder.empty()) folder = Engine::Application::PackagePath() + "/StreamingAssets/";
  const std::string path = JoinPath(folder, "updatehero1.png");
  ::Orrin::LogInfo("loadStreamingAssetsBg: " + path);
  Ref<Engine::WebRequest> request = Engine::WebRequest::Get(path);
  Ref<Engine::WaitObject> sent = request->Send();
  co_await sent;
  if (request->Result() != Engine::WebRequestResult::Success) {
    ::Orrin::LogError(request->Error());
    request->Dispose();
    co_return;
  }
  const Bytes png = request->GetDownloadHandler()->GetData();
  request->Dispose();
  ShowLoginPicture(png);
}

}  // namespace Orrin::HotUpdate
