#pragma once
// GPS: one position fix from the device's location service, for the scripts. Add it to an object, call
// `StartGPS` before its first frame, poll `IsFinished`, then read `GetLatLng`.

#include <cstdint>

#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::Platform {

enum class GPS_STATE : int32_t {
  NONE = 1,
  READY = 2,
  LOCATING = 3,
  SUC = 4,
  FAIL = 5,
  TIMEOUT = 6,
  NOT_ENABLE_BY_USER = 7
};

class GPS : public Engine::Component {
  ORRIN_CLASS(GPS, Component);

 public:
  /// The accuracy asked of the service, and the distance between its updates, in metres.
  static constexpr float kAccuracyMeters = 100;
  static constexpr float kUpdateDistanceMeters = 100;
  /// One-second waits for the service to come up before giving up.
  static constexpr int32_t kWaits = 5;

  GPS() = default;

  void StartGPS();
  bool IsFinished();
  bool IsSuc();
  /// (latitude, longitude) in degrees; (0, 0) before a fix.
  Engine::Vector2 GetLatLng();
  /// Back to NONE, ending a search under way, and stops the location service.
  void StopGPS();
  Engine::Routine StartGPSService();

  GPS_STATE m_state = GPS_STATE::NONE;
  Engine::Vector2 m_v2LatLng{0, 0};

 protected:
  void OnStart() override;

 private:
  HOST_ONLY Ref<Engine::RoutineHandle> search_;
};

}  // namespace Orrin::Platform
