#include "platform/tarn_sdk.h"

#include <atomic>

#include "core/json.h"
#include "core/log.h"
#include "engine/device/settings.h"
#include "platform/game_config.h"
#include "platform/tarn_helper.h"
#include "platform/tarn_sdk_android.h"

namespace Orrin::Platform {
namespace {

// Written once, on the main thread, before anything can call back; the flag publishes it to the SDK's threads.
Ref<ITarnSDK>& TheInstance() {
  static Ref<ITarnSDK>* instance = new Ref<ITarnSDK>;
  return *instance;
}
std::atomic<bool> created{false};
std::atomic<bool> initialised{false};
std::atomic<bool> debugMode{false};

/// What initialisation reads from the game configuration; an absent key reads as 0 or false.
struct JsonInfo {
  int32_t CHANNEL_ID = 0;
  bool ENABLE_Tarn_DEBUG_MODE = false;
};

JsonInfo ReadJsonInfo() {
  const Json config = Json::Parse(GameConfig::ReadResource("game_config"));
  JsonInfo info;
  info.CHANNEL_ID = static_cast<int32_t>(config["CHANNEL_ID"].AsInteger());
  info.ENABLE_Tarn_DEBUG_MODE = config["ENABLE_Tarn_DEBUG_MODE"].AsBool();
  return info;
}

/// The first user's properties, a JSON object without blanks in a fixed member order; the ids are escaped as JSON
/// strings, so that any id the SDK gives keeps the text well-formed.
std::string FirstUserProperties(int32_t channel, const std::string& radid, const std::string& rsid) {
  return "{\"first_pid\":" + std::to_string(channel) +
         ",\"first_pid_name\":\"\",\"first_radid\":" + Json(radid).Write() + ",\"first_rsid\":" + Json(rsid).Write() +
         "}";
}

}  // namespace

std::string TarnSDK::AnalyticsKey(bool debug) {
  return Engine::Settings::GetString(debug ? "analytics.debugKey" : "analytics.releaseKey");
}

std::string TarnSDK::AnalyticsEndpoint() { return Engine::Settings::GetString("analytics.endpoint"); }

bool TarnSDK::IsInitialised() { return initialised.load(); }

bool TarnSDK::IsDebug() { return debugMode.load(); }

Ref<ITarnSDK> TarnSDK::GetInstance() {
  if (created.load(std::memory_order_acquire)) return TheInstance();
  // Stored before initialising: a failure report raised on the way comes back here and must find this object.
  Ref<TarnSDK_Android> sdk = New<TarnSDK_Android>();
  TheInstance() = sdk;
  created.store(true, std::memory_order_release);
  Initialise(*sdk);
  return TheInstance();
}

void TarnSDK::Initialise(ITarnSDK& sdk) {
  try {
    sdk.SetDebug(debugMode.load());
    initialised = sdk.Init();
    if (!initialised) {
      LogWarning("TarnSDK initialization failed");
      return;
    }
    const JsonInfo info = ReadJsonInfo();
    debugMode = info.ENABLE_Tarn_DEBUG_MODE;
    TarnHelper::CreateObject();
    if ((static_cast<uint32_t>(info.CHANNEL_ID) >> 1) == kAnalyticsChannelPair)
      sdk.InitAnalyticsService(AnalyticsKey(debugMode), AnalyticsEndpoint());
    const std::string radid = sdk.GetRadid();
    const std::string rsid = sdk.GetRsid();
    sdk.UserSetOnce(FirstUserProperties(info.CHANNEL_ID, radid, rsid));
  } catch (const std::exception& error) {
    LogInfo(std::string("Tarn Init Exception: ") + error.what());
  }
}

}  // namespace Orrin::Platform
