#pragma once
// UIMakeHole: a full overlay with a rectangular window over a target rectangle. It draws four strips around the
// window and lets the clicks inside the target through; without a target it covers and blocks all of its
// rectangle. The window is read in the overlay's own coordinates and not clamped to it.

#include "core/reflect.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/math/vector.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {

class UIMakeHole : public Engine::MaskableGraphic, public Engine::IHitFilter {
  ORRIN_CLASS(UIMakeHole, Engine::MaskableGraphic);

 public:
  UIMakeHole() = default;

  /// The rectangle whose area is the window; none by default.
  Ref<Engine::RectTransform> arrow;
  /// The window's centre and size in the overlay's local coordinates.
  Engine::Vector2 center;
  Engine::Vector2 size;

  void SetArrow(const Ref<Engine::RectTransform>& rt);
  void RemoveArrow();
  /// Takes the window from the target (or shrinks it to the origin without one) and rebuilds the mesh.
  void DoUpdate();

  bool AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) override;
  void OnUpdate() override;

 protected:
  NO_HOOK void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
};

}  // namespace Orrin::UI
