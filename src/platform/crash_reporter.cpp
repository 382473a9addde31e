#include "platform/crash_reporter.h"

#include <mutex>

#include "core/log.h"
#include "engine/device/settings.h"
#include "platform/game_config.h"
#include "platform/tarn_sdk.h"

namespace Orrin::Platform {
namespace {

/// Writes what the reporter is told to the log: no crash-report service stands behind this build.
class LoggingCrashAgent : public CrashAgent {
 public:
  void InitWithAppId(const std::string& appId) override { LogInfo("crash agent: started for " + appId); }
  void EnableExceptionHandler() override {}
  void PrintLog(int32_t, const std::string& text) override { LogInfo("crash agent: " + text); }
  void SetScene(int32_t) override {}
};

std::mutex agentLock;
std::shared_ptr<CrashAgent>& TheAgent() {
  static auto* agent = new std::shared_ptr<CrashAgent>(std::make_shared<LoggingCrashAgent>());
  return *agent;
}

}  // namespace

void CrashAgent::Install(std::shared_ptr<CrashAgent> agent) {
  std::lock_guard hold(agentLock);
  TheAgent() = agent ? std::move(agent) : std::make_shared<LoggingCrashAgent>();
}

std::shared_ptr<CrashAgent> CrashAgent::Current() {
  std::lock_guard hold(agentLock);
  return TheAgent();
}

Ref<CrashReporterChannelCfg> CrashReporterCfg::GetReporterChannelCfg(const std::string& channelTag) {
  if (!channelCfgLst || channelCfgLst.Count() == 0) {
    LogError("the crash reporter has no channel rows configured");
    return nullptr;
  }
  for (const Ref<CrashReporterChannelCfg>& row : channelCfgLst)
    if (row && row->channelTag == channelTag) return row;
  LogError("the crash reporter's channel is misconfigured: no row for " + channelTag);
  return nullptr;
}

Ref<CrashReporterChannelCfg> CrashReporterChannelAsset::GetReporterChannelCfg(const std::string& channelTag) {
  if (!reporterCfg) {
    LogError("the crash reporter has no channel rows configured");
    return nullptr;
  }
  return reporterCfg->GetReporterChannelCfg(channelTag);
}

CrashReporterInitializer::CrashReporterInitializer()
    : ReporterAppIDForiOS(Engine::Settings::GetString("crash.iosAppId")),
      ReporterAppIDForAndroid(Engine::Settings::GetString("crash.androidAppId")) {}

void CrashReporterInitializer::OnStart() {
  std::shared_ptr<CrashAgent> agent = CrashAgent::Current();
  agent->PrintLog(CrashAgent::kInfo, "crash reporter starting");
  InitReporterCfg();
  InitReporterSDK();
  agent->PrintLog(CrashAgent::kWarning, "crash reporter started");
  agent->SetScene(kSceneId);
}

void CrashReporterInitializer::InitReporterCfg() {
  Ref<GameConfig> config = GameConfig::Instance();
  std::string tag;
  if (std::optional<std::string> configured = config->TryGetString("CHANNEL_TAG", std::nullopt)) {
    tag = *configured;
  } else {
    tag = defaultAndroidChannelTag;
    LogError("未配置 CHANNEL_TAG，使用:" + tag);
  }
  LogInfo("channel tag:" + tag);
  currentChannelTag = tag;
  if (reporterChannelAsset) currentReporterCfg = reporterChannelAsset->GetReporterChannelCfg(tag);
  if (!currentReporterCfg) return;
  const Engine::RuntimePlatform running = Engine::Application::Platform();
  if (currentReporterCfg->platform == static_cast<int32_t>(running)) {
    SetAppID(currentReporterCfg->appID);
    if (config->TryGetBool("ENABLE_Tarn_DEBUG_MODE", false)) SetAppID(currentReporterCfg->debugAppID);
  } else {
    LogError("选择的渠道:" + tag + "与当前平台不一致:" + Engine::Application::PlatformName(running));
  }
}

void CrashReporterInitializer::SetAppID(const std::string& appID) {
  if (!currentReporterCfg) return;
  switch (currentReporterCfg->platform) {
    case static_cast<int32_t>(Engine::RuntimePlatform::IPhone): ReporterAppIDForiOS = appID; break;
    case static_cast<int32_t>(Engine::RuntimePlatform::Android): ReporterAppIDForAndroid = appID; break;
    default: break;
  }
  LogInfo("crash reporter ids: Android " + ReporterAppIDForAndroid + ", iOS " + ReporterAppIDForiOS);
}

void CrashReporterInitializer::InitReporterSDK() {
  // The Android id whatever the platform: the reporter ships on Android alone.
  std::shared_ptr<CrashAgent> agent = CrashAgent::Current();
  agent->InitWithAppId(ReporterAppIDForAndroid);
  agent->EnableExceptionHandler();
  agent->PrintLog(CrashAgent::kInfo, "crash reporter initialised");
  if (Ref<ITarnSDK> sdk = TarnSDK::GetInstance()) sdk->StartEvent("openSDK", std::string("ver=") + kReporterName);
}

}  // namespace Orrin::Platform
