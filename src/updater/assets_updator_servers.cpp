// The server list of review mode: fetched by the updater itself into the client's server registry.

#include "core/format.h"
#include "core/log.h"
#include "engine/scene/scene_object.h"
#include "net/network_probes.h"
#include "net/server_info.h"
#include "updater/assets_updator.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

using Base::JsonModule;

namespace {

/// Tries of one fetch per mirror host.
constexpr int32_t kTriesPerMirror = 6;
/// `times` of a tracked try: the sequence's pass in thousands, plus the try.
constexpr float kPassWeight = 1000.0f;
constexpr float kWaitRetrySeconds = 1.0f;

List<std::string> TextList(const Json& value) {
  List<std::string> texts;
  for (const Json& item : value.Items()) texts.Add(item.AsString());
  return texts;
}

bool IsTextList(const Json* value) {
  if (!value || !value->IsArray()) return false;
  for (const Json& item : value->Items()) {
    if (!item.IsString()) return false;
  }
  return true;
}

/// Why a server entry cannot be registered, or nothing.
std::optional<std::string> EntryFault(const Json& entry) {
  if (!entry.IsObject()) return "it is no object";
  if (!entry["server_id"].IsNumber()) return "\"server_id\" is no number";
  if (!IsTextList(entry.Find("tcp_ip_port"))) return "\"tcp_ip_port\" is no list of texts";
  if (entry.Contains("real_ip") && !IsTextList(entry.Find("real_ip"))) return "\"real_ip\" is no list of texts";
  if (entry.Contains("is_repaired") && !entry["is_repaired"].IsBool()) return "\"is_repaired\" is no bool";
  if (!entry["server_name"].IsString()) return "\"server_name\" is no text";
  if (!entry["is_new"].IsBool()) return "\"is_new\" is no bool";
  if (!entry["region_id"].IsNumber()) return "\"region_id\" is no number";
  if (!IsTextList(entry.Find("udp_ip_port"))) return "\"udp_ip_port\" is no list of texts";
  return std::nullopt;
}

int32_t Int32Of(const Json& value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value.AsInteger())));
}

void RegisterServers(const Json& list) {
  const Ref<Script::ServerInfo> registry = Script::ServerInfo::GetInstance();
  int32_t index = 0;
  for (const Json& entry : list.Items()) {
    if (const std::optional<std::string> fault = EntryFault(entry)) {
      AssetsUpdator::LogError(Format("server_list[{0}] skipped: {1}", index++, *fault));
      continue;
    }
    ++index;
    const List<std::string> tcp = TextList(entry["tcp_ip_port"]);
    const List<std::string> real = entry.Contains("real_ip") ? TextList(entry["real_ip"]) : tcp;
    const int32_t id = Int32Of(entry["server_id"]);
    const std::string name = entry["server_name"].AsString();
    const bool isNew = entry["is_new"].AsBool();
    const bool repaired = entry["is_repaired"].AsBool(false);
    const int32_t region = Int32Of(entry["region_id"]);
    registry->AddTcpIpPort(tcp, real, id, name, isNew, repaired, region);
    registry->AddUdpIpPort(TextList(entry["udp_ip_port"]), id, name, isNew, repaired, region);
  }
}

/// Hands the first address and the first name of the probe entries that have both to the probe.
void StartProbe(const Json& tests) {
  std::vector<std::string> ips;
  std::vector<std::string> domains;
  for (const Json& test : tests.Items()) {
    const Json* ip = test.Find("ip");
    const Json* domain = test.Find("domain");
    if (!IsTextList(ip) || !IsTextList(domain)) continue;
    for (const Json& item : ip->Items()) ips.push_back(item.AsString());
    for (const Json& item : domain->Items()) domains.push_back(item.AsString());
  }
  if (!ips.empty() && !domains.empty()) AssetsUpdator::StartConnectTest(ips.front(), domains.front());
}

}  // namespace

Engine::Routine AssetsUpdator::UpdateServerInfo(std::string url) {
  Script::ServerInfo::GetInstance()->Clear();
  if (url.empty()) {
    LogError("UpdateServerInfo url is empty");
    co_return;
  }
  const int32_t tries = GetURL_LENGTH() * kTriesPerMirror;
  std::optional<Json> serverInfo;
  for (int32_t i = 0; i < tries; ++i) {
    SetCurrStatus(Status::UpdateServerInfo);
    Ref<Engine::WebRequest> request = RequestFromServerPure(url, GetTimeout(i));
    Log(Format("try get server_info remain:{0},url:{1}!", tries, url));
    const Map<std::string, Any> tracked{{"url", url}, {"times", loopTimes * kPassWeight + static_cast<float>(i)}};
    TrackEvent("update_server_start", tracked, JsonModule::FullJson);
    Ref<Engine::WaitObject> sent = request->Send();
    co_await sent;
    if (request->Result() == Engine::WebRequestResult::Success) {
      Json parsed;
      try {
        parsed = Json::Parse(request->GetDownloadHandler()->GetText());
      } catch (const std::exception& failure) {
        LogError(Format("server_info of {0} does not parse: {1}", url, failure.what()));
      }
      Log(Format("Get server_info finish:{0},url:{1}!", tries, url));
      Log("serverInfo:" + ToText(static_cast<int64_t>(parsed.IsObject() ? parsed.Size() : 0)));
      TrackEvent("update_server_finish", tracked, JsonModule::FullJson);
      request->Dispose();
      if (parsed.IsObject()) serverInfo = std::move(parsed);
      break;
    }
    LogError(Format("Get server_info remain:{0},url:{1}!error:{2}", tries, url, request->Error()));
    request->Dispose();
  }
  if (!serverInfo) {
    LogError(Format("Failed to parse server info [{0}]!", url));
    co_return;
  }
  if (const Json* list = serverInfo->Find("server_list"); list && list->IsArray()) RegisterServers(*list);
  if (const Json* tests = serverInfo->Find("connect_test"); tests && tests->IsArray()) StartProbe(*tests);
  Log("UpdateServerInfo-Finish");
}

Engine::Routine AssetsUpdator::WaitUpdateServerInfo(std::string url) {
  ::Orrin::LogWarning("ServerInfo, wait end, start to load serverinfo");
  while (!Script::ServerInfo::GetInstance()->IsValid()) {
    Engine::Routine fetch = UpdateServerInfo(url);
    co_await std::move(fetch);
    if (Script::ServerInfo::GetInstance()->IsValid()) break;
    co_await Engine::Seconds(kWaitRetrySeconds);
  }
  ::Orrin::LogWarning("ServerInfo, wait end, load serverinfo end");
}

void AssetsUpdator::StartConnectTest(const std::string& url1, const std::string& url2) {
  const Ref<Engine::SceneObject> probe = FindByPath("/ConnectTest");
  if (!probe) return;
  probe->KeepAlive();
  if (const Ref<Script::ConnectTest> test = probe->FindComponent<Script::ConnectTest>()) test->SendRequest(url1, url2);
}

}  // namespace Orrin::HotUpdate
