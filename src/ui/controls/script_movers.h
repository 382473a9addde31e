#pragma once
// Movers for the scripts: UI elements kept over the screen positions of world objects after every frame, and a
// glide to a target along a height curve that calls back when it lands.

#include <cstdint>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/canvas/canvas.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace Orrin::Script {

/// Keeps UI elements over world objects. Each registration lasts until it is removed or one of its objects goes.
class PosASyn : public Engine::Component {
  ORRIN_CLASS(PosASyn, Engine::Component);

 public:
  /// One UI element over one world object.
  class Registration : public Object {
    ORRIN_CLASS(Registration, Object);

   public:
    Registration() = default;

    int32_t id = 0;
    Ref<Engine::Transform> go;
    Ref<Engine::Camera> goCam;
    Ref<Engine::Canvas> cv;
    Ref<Engine::Transform> tT;
    Engine::Vector2 offset;
  };

  PosASyn() = default;

  /// The first one made; later ones are not used.
  PROPERTY SCRIPT_NAME(instance) static Ref<PosASyn> Getinstance();
  List<Ref<Registration>> updates;

  /// Registers `tT` to follow `go`; returns the registration's id.
  int32_t SyncPosUI(Ref<Engine::Transform> go, Ref<Engine::Camera> goCam, Ref<Engine::Canvas> cv,
                    Ref<Engine::Transform> tT);
  int32_t SyncPosUI(Ref<Engine::Transform> go, Ref<Engine::Camera> goCam, Ref<Engine::Canvas> cv,
                    Ref<Engine::Transform> tT, Engine::Vector2 offset);
  void RemoveId(int32_t id);

  void OnCreate() override;
  /// Runs every registration, the last first; one whose objects are gone removes itself.
  void OnLateUpdate() override;
};

/// Glides its object to a target in a given time of real seconds, with a height curve, then calls back.
class SimpleMove : public Engine::Component {
  ORRIN_CLASS(SimpleMove, Engine::Component);

 public:
  SimpleMove() = default;

  /// The height above the start, over the glide's seconds.
  Engine::Curve heightCurve;
  Ref<Engine::RoutineHandle> _moveRoutine;

  /// Replaces a running glide, whose callback is then not called.
  void MoveTo(Engine::Vector3 pos, float fTime, Callback<void()> callBack);
  NO_HOOK Engine::Routine Move(Engine::Vector3 pos, float fTime, Callback<void()> callBack);
};

}  // namespace Orrin::Script
