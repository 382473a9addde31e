#pragma once
// Two probes of the player's network, whose results the scripts read.
//
// `ConnectTest` times repeated GETs of a direct and an indirect URL on worker threads, at most once per cool-down,
// with its settings in the stored preferences under keys that begin "ConnectTest_". Its averages take the middle
// `m_validNum` of the sorted times, a failed request (stored as 0) counting as `m_timeOut`.
//
// `PingCheck` sends an echo to one address every second and keeps the maximum, minimum and running average of the
// round trips, sampled once per second.

#include <atomic>
#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "core/list.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/web/ping.h"

namespace Orrin::Script {

/// One worker task of a `ConnectTest`; done once its requests have all ended.
class ConnectTestTask : public Engine::WaitObject {
  ORRIN_CLASS(ConnectTestTask, WaitObject);

 public:
  ConnectTestTask();
  bool IsDone() override;
  HOST_ONLY void Finish();

 private:
  HOST_ONLY std::atomic<bool> done_{false};
};

class ConnectTest : public Engine::Component {
  ORRIN_CLASS(ConnectTest, Component);

 public:
  enum class CONNECT_TYPE : int32_t { DIRECTLY = 1, INDIRECTLY = 2 };

  static constexpr int32_t kDefaultParallelism = 1;
  static constexpr int32_t kDefaultTotal = 5;
  static constexpr int32_t kDefaultValid = 3;
  static constexpr int32_t kDefaultTimeoutMs = 10000;
  static constexpr int32_t kDefaultCoolDownSeconds = 259200;
  static constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";

  /// Reads its settings from the preferences.
  ConnectTest();

  /// Times `url1` (direct) and `url2` (indirect), unless switched off or cooling down: then the probe's scene
  /// object is destroyed.
  void SendRequest(const std::string& url1, const std::string& url2);
  bool GetDirectlyConnectComplete();
  bool GetIndirectlyConnectComplete();
  List<double> GetDirectlyConnectTime();
  List<double> GetIndirectlyConnectTime();
  List<double> GetValidDirectlyConnectTime();
  List<double> GetValidIndirectlyConnectTime();
  double GetDirectlyAverageConnectTime();
  double GetIndirectlyAverageConnectTime();
  /// `path` with "?t=" and a fresh stamp, so that no cache answers.
  std::string AppendTime(const std::string& path);
  DateTime GetDateTimeInPreferences(const std::string& key);
  void SaveDateTimeInPreferences(const std::string& key, const DateTime& dt);
  Ref<ConnectTestTask> HttpPostFile(CONNECT_TYPE type, int32_t index, const std::string& url);
  /// A worker's run of `m_totalNum / m_parallelismNum` timed requests.
  void PostFile(CONNECT_TYPE type, int32_t index, const std::string& url);
  double GetMilliseconds();
  void HttpRequestCallBack(CONNECT_TYPE type, int32_t index, double cost);

 private:
  struct Times {
    std::vector<double> slots;
    /// A time was stored since the slots were last sorted.
    bool unsorted = false;
  };
  HOST_ONLY Times& TimesOf(CONNECT_TYPE type);
  HOST_ONLY List<double> Window(CONNECT_TYPE type);
  HOST_ONLY double Average(CONNECT_TYPE type);
  /// Sorts, once per new result, and turns failures inside the window into the time-out.
  HOST_ONLY void Settle(Times& times);
  /// When the last task of `type` has ended: the average, then the flag.
  HOST_ONLY void TaskEnded(CONNECT_TYPE type);

  HOST_ONLY std::atomic<bool> m_bDirectlyComplete{false};
  HOST_ONLY std::atomic<bool> m_bIndirectlyComplete{false};
  int32_t m_parallelismNum = kDefaultParallelism;
  int32_t m_totalNum = kDefaultTotal;
  int32_t m_validNum = kDefaultValid;
  int32_t m_timeOut = kDefaultTimeoutMs;
  HOST_ONLY Times arrDirectlyConnectTime;
  HOST_ONLY Times arrIndirectlyConnectTime;
  List<Ref<ConnectTestTask>> m_directlyTaskList;
  List<Ref<ConnectTestTask>> m_indirectlyTaskList;
  HOST_ONLY Mutex lock_;
  HOST_ONLY std::atomic<int32_t> directRunning_{0};
  HOST_ONLY std::atomic<int32_t> indirectRunning_{0};
};

class PingCheck : public Engine::Component {
  ORRIN_CLASS(PingCheck, Component);

 public:
  struct pingData {
    ORRIN_VALUE(pingData);

    std::string ip;
    float maxPing = 0.0f;
    float minPing = 0.0f;
    float avgPing = 0.0f;
    int32_t count = 0;
  };

  PingCheck();

  /// Probes `ip` from now on; each call starts one more probe routine.
  void Active(const std::string& ip);
  pingData GetPingData();
  /// Stops every probe routine and resets the figures.
  void Dispose();
  /// The probe routine: one echo a second, for ever.
  Engine::Routine CheckPing();

  Ref<Engine::Ping> ping;
  std::string IPAddress;
  float MaxPing = 0.0f;
  float MinPing = 0.0f;
  float AvgPing = 0.0f;
  int32_t countNum = 0;
  /// The last round trip in milliseconds; negative when it failed.
  float delayTime = 0.0f;

 private:
  HOST_ONLY void Sample();
};

}  // namespace Orrin::Script
