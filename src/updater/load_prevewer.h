#pragma once
// LoadPrevewer: shows one of its object's children (preview variants) by the address group the login host
// resolves into. The lookup may block on a name server, so it runs on a thread of its own; the component waits
// for its answer for at most 110.2 seconds.

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::HotUpdate {

class LoadPrevewer : public Engine::Component {
  ORRIN_CLASS(LoadPrevewer, Component);

 public:
  /// Seconds the component waits for the lookup.
  static constexpr float kPatienceSeconds = 110.2f;

  LoadPrevewer() = default;

  /// The address group; -1 until the lookup has answered.
  PROPERTY int32_t Getscope();

 protected:
  void OnStart() override;

 private:
  HOST_ONLY Engine::Routine Choose();

  /// Shared with the lookup thread, which may outlive the component.
  HOST_ONLY std::shared_ptr<std::atomic<int32_t>> scope_ = std::make_shared<std::atomic<int32_t>>(-1);
};

}  // namespace Orrin::HotUpdate
