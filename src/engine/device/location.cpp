/*
 * Forwards location calls to one shared LocationService, which is the installed one or, failing
 * that, a desktop stand-by made on first use. The stand-by never delivers a position; it only
 * tracks a status, so callers that wait for a fix see the failure and can stop waiting.
 */
#include "engine/device/location.h"

#include <mutex>

namespace Engine {
namespace {

/// No user switched a location service on for this program: there is none to ask.
class DesktopLocation final : public LocationService {
 public:
  bool IsEnabledByUser() override { return false; }
  // Fails at once and ignores both distances; the status stays Failed until Stop sets it back.
  void Start(float, float) override { status_ = LocationStatus::Failed; }
  void Stop() override { status_ = LocationStatus::Stopped; }
  LocationStatus Status() override { return status_; }
  LocationData LastData() override { return {}; }

 private:
  LocationStatus status_ = LocationStatus::Stopped;
};

std::mutex serviceLock;
std::shared_ptr<LocationService> installed;

std::shared_ptr<LocationService> Service() {
  std::lock_guard guard(serviceLock);
  if (!installed) installed = std::make_shared<DesktopLocation>();
  // Returns a shared pointer, so the service outlives a SetService made during a call.
  return installed;
}

}  // namespace

bool Location::IsEnabledByUser() { return Service()->IsEnabledByUser(); }
void Location::Start(float desiredAccuracyMeters, float updateDistanceMeters) {
  Service()->Start(desiredAccuracyMeters, updateDistanceMeters);
}
void Location::Stop() { Service()->Stop(); }
LocationStatus Location::Status() { return Service()->Status(); }
LocationData Location::LastData() { return Service()->LastData(); }

void Location::SetService(std::shared_ptr<LocationService> service) {
  std::lock_guard guard(serviceLock);
  // Null brings back a new DesktopLocation at the next call, with its status at Stopped.
  installed = std::move(service);
}

}  // namespace Engine
