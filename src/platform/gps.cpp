/*
 * Runs one location search as a routine and publishes its progress through m_state. StartGPS only
 * arms the component; OnStart launches the search if it finds READY, and the routine ends in one
 * of the outcome states that IsFinished recognises.
 */
#include "platform/gps.h"

#include "engine/device/location.h"

namespace Orrin::Platform {

void GPS::StartGPS() {
  HOOK(StartGPS);
  m_state = GPS_STATE::READY;
}

bool GPS::IsFinished() {
  HOOK(IsFinished);
  // Relies on the order of GPS_STATE: the outcomes are 4 to 7, and NONE, READY and LOCATING lie
  // below them.
  return m_state >= GPS_STATE::SUC && m_state <= GPS_STATE::NOT_ENABLE_BY_USER;
}

bool GPS::IsSuc() {
  HOOK(IsSuc);
  return m_state == GPS_STATE::SUC;
}

Engine::Vector2 GPS::GetLatLng() {
  HOOK(GetLatLng);
  return m_v2LatLng;
}

void GPS::StopGPS() {
  HOOK(StopGPS);
  m_state = GPS_STATE::NONE;
  // A search still waiting would otherwise go on and report a fix from the stopped service.
  if (search_) StopRoutine(search_);
  search_ = nullptr;
  Engine::Location::Stop();
}

void GPS::OnStart() {
  HOOK(OnStart);
  if (m_state != GPS_STATE::READY) return;
  m_state = GPS_STATE::LOCATING;
  search_ = StartRoutine(StartGPSService());
}

Engine::Routine GPS::StartGPSService() {
  HOOK_ROUTINE(StartGPSService);
  if (!Engine::Location::IsEnabledByUser()) {
    m_state = GPS_STATE::NOT_ENABLE_BY_USER;
    co_return;
  }
  Engine::Location::Start(kAccuracyMeters, kUpdateDistanceMeters);
  int32_t waits = kWaits;
  // Each pass costs one second and one wait: a service that leaves Initializing after two passes
  // goes on with three waits left.
  while (Engine::Location::Status() == Engine::LocationStatus::Initializing && waits > 0) {
    co_await Engine::Seconds(1);
    --waits;
  }
  if (waits <= 0) {
    m_state = GPS_STATE::TIMEOUT;
    co_return;
  }
  if (Engine::Location::Status() == Engine::LocationStatus::Failed) {
    m_state = GPS_STATE::FAIL;
    co_return;
  }
  const Engine::LocationData data = Engine::Location::LastData();
  m_v2LatLng = Engine::Vector2{data.latitude, data.longitude};
  m_state = GPS_STATE::SUC;
}

}  // namespace Orrin::Platform
