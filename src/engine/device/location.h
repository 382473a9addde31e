#pragma once
// Location: the device's location service, behind a narrow back end. The desktop has none that a user switched
// on, so by default the service is not enabled; tests and platforms install their own.
//
//   if (!Location::IsEnabledByUser()) ...;
//   Location::Start(100, 100);
//   ... while Location::Status() == LocationStatus::Initializing, wait ...
//   LocationData where = Location::LastData();

#include <memory>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

enum class LocationStatus : int32_t { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 };

struct LocationData {
  ORRIN_VALUE(LocationData);

  float latitude = 0;
  float longitude = 0;
  float altitude = 0;
  /// Radius in metres within which the position lies.
  float horizontalAccuracy = 0;
  /// Seconds since 1970 when the fix was taken.
  double timestamp = 0;
};

/// What a platform offers. Called on the main thread.
class LocationService {
 public:
  virtual ~LocationService() = default;
  virtual bool IsEnabledByUser() = 0;
  virtual void Start(float desiredAccuracyMeters, float updateDistanceMeters) = 0;
  virtual void Stop() = 0;
  virtual LocationStatus Status() = 0;
  virtual LocationData LastData() = 0;
};

/// A service whose answers are set by hand, for tests.
class FixedLocationService : public LocationService {
 public:
  bool enabled = true;
  /// The status `Start` moves to.
  LocationStatus afterStart = LocationStatus::Running;
  LocationStatus status = LocationStatus::Stopped;
  LocationData data;
  int starts = 0;
  float accuracy = 0;
  float distance = 0;

  bool IsEnabledByUser() override { return enabled; }
  void Start(float desiredAccuracyMeters, float updateDistanceMeters) override {
    ++starts;
    accuracy = desiredAccuracyMeters;
    distance = updateDistanceMeters;
    status = afterStart;
  }
  void Stop() override { status = LocationStatus::Stopped; }
  LocationStatus Status() override { return status; }
  LocationData LastData() override { return data; }
};

class Location {
 public:
  static bool IsEnabledByUser();
  static void Start(float desiredAccuracyMeters = 10, float updateDistanceMeters = 10);
  static void Stop();
  static LocationStatus Status();
  static LocationData LastData();

  /// Installs a service; null goes back to the desktop's, which is not enabled.
  HOST_ONLY static void SetService(std::shared_ptr<LocationService> service);
};

}  // namespace Engine
