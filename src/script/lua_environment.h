#pragma once
// LuaEnvironment: the holder of the client's one script machine, made on first use and shared by every user.

#include <memory>

#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Bridge {
class LuaMachine;
}

namespace Orrin::Script {

class LuaEnvironment : public Engine::Component {
  ORRIN_CLASS(LuaEnvironment, Engine::Component);

 public:
  LuaEnvironment() = default;

  /// The machine, made on the first read; none when the registered component was destroyed before any read. Once
  /// made it lives for the process, also after the component is gone.
  HOST_ONLY static Bridge::LuaMachine* LuaEnv();
  /// The registered component, or none.
  static Ref<LuaEnvironment> GetInstance();

  /// Registers the component, or destroys it when one is registered already; keeps its object across scenes.
  void OnCreate() override;
  /// Lets the machine free the references that the host dropped.
  void OnUpdate() override;
  void OnDestroy() override;
};

}  // namespace Orrin::Script
