#pragma once
// AutoReleaseToPool: placed on templates whose instances go back to the scene-object pool by themselves, `m_Delay`
// seconds after they are enabled.

#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Base {

class AutoReleaseToPool : public Engine::Component {
  ORRIN_CLASS(AutoReleaseToPool, Component);

 public:
  /// Schedules the release, unless one is scheduled already.
  void OnEnable() override;
  /// Returns the component's object to the pool that made it.
  void AutoRelease();

  float m_Delay = 0.0f;
  bool m_isInDelayRelease = false;
};

}  // namespace Orrin::Base
