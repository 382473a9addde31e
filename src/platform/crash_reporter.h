#pragma once
// The crash reporter's start-up: a component of the first scene picks the application id of the build's
// distribution channel from an authored table and starts the crash-report agent with it.

#include <memory>
#include <optional>
#include <string>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/device/application.h"
#include "engine/scene/component.h"

namespace Orrin::Platform {

/// The crash-report agent behind the reporter. The default one writes what it is told to the log; a device
/// build or a test installs its own.
class HOST_ONLY CrashAgent {
 public:
  /// The agent's severities.
  static constexpr int32_t kInfo = 2;
  static constexpr int32_t kWarning = 3;

  virtual ~CrashAgent() = default;
  virtual void InitWithAppId(const std::string& appId) = 0;
  virtual void EnableExceptionHandler() = 0;
  virtual void PrintLog(int32_t severity, const std::string& text) = 0;
  virtual void SetScene(int32_t sceneId) = 0;

  static void Install(std::shared_ptr<CrashAgent> agent);
  static std::shared_ptr<CrashAgent> Current();
};

/// One channel's row: its tag (an Android package id), the release and debug application ids and keys, and the
/// run-time platform it is for (8 iPhone, 11 Android).
class NO_HOOKS CrashReporterChannelCfg : public Object {
  ORRIN_CLASS(CrashReporterChannelCfg, Object);

 public:
  std::string channelTag;
  std::string appID;
  std::string appKey;
  std::string debugAppID;
  std::string debugAppKey;
  int32_t platform = 0;
};

/// The channel rows, in authoring order.
class NO_HOOKS CrashReporterCfg : public Object {
  ORRIN_CLASS(CrashReporterCfg, Object);

 public:
  List<Ref<CrashReporterChannelCfg>> channelCfgLst;

  /// The first row whose tag equals `channelTag` exactly; null, with an error logged, when none does.
  Ref<CrashReporterChannelCfg> GetReporterChannelCfg(const std::string& channelTag);
};

/// The authored table of channel rows.
class NO_HOOKS CrashReporterChannelAsset : public Engine::DataAsset {
  ORRIN_CLASS(CrashReporterChannelAsset, DataAsset);

 public:
  Ref<CrashReporterCfg> reporterCfg;

  Ref<CrashReporterChannelCfg> GetReporterChannelCfg(const std::string& channelTag);
};

/// Starts the crash reporter once, before its first frame, with the id of the configured channel.
class NO_HOOKS CrashReporterInitializer : public Engine::Component {
  ORRIN_CLASS(CrashReporterInitializer, Component);

 public:
  /// The scene id the reporter files its reports under.
  static constexpr int32_t kSceneId = 3450;
  /// The reporter's name, as the start event gives it.
  static constexpr const char* kReporterName = "CrashAgent";
  static constexpr const char* kDefaultAndroidChannelTag = "com.ulm.strovan";

  CrashReporterInitializer();

  std::string ReporterAppIDForiOS;
  std::string ReporterAppIDForAndroid;
  Ref<CrashReporterChannelAsset> reporterChannelAsset;
  std::string currentChannelTag = kDefaultAndroidChannelTag;
  std::string defaultAndroidChannelTag = kDefaultAndroidChannelTag;
  std::string defaultiOSChannelTag = "com.tarn.kovex";
  Ref<CrashReporterChannelCfg> currentReporterCfg;

  /// Stores `appID` as the id for the platform of `currentReporterCfg`.
  void SetAppID(const std::string& appID);
  /// Picks the row of the configured channel and takes its id.
  void InitReporterCfg();
  /// Starts the agent with the Android id and reports the start to the platform SDK.
  void InitReporterSDK();

 protected:
  void OnStart() override;
};

}  // namespace Orrin::Platform
