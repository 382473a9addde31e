#pragma once
// IrregularImage: an image that takes hits only inside the polygon collider on its object, for buttons whose
// shape is not a rectangle.

#include "core/list.h"
#include "core/reflect.h"
#include "engine/canvas/image.h"
#include "engine/physics/physics.h"

namespace Orrin::UI {

class IrregularImage : public Engine::Image, public Engine::IHitFilter {
  ORRIN_CLASS(IrregularImage, Engine::Image);

 public:
  IrregularImage() = default;

  /// Found on the object at start; without it nothing is hit.
  Ref<Engine::PolygonCollider2D> polygon;
  /// The UI's reference resolution, from the scaler of "UIRoot/Canvas" at start, else the screen's size.
  Engine::Vector2 referenceRes;
  /// 1 over the UI's reference pixels per unit.
  float invScale = 1.0f;

  /// Even-odd test: an edge counts from its lower end, included, to its upper end, excluded; horizontal edges and
  /// an empty polygon count nothing.
  static bool IsPointInPolygon(Engine::Vector2 pt, const List<Engine::Vector2>& pts);

  bool AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) override;
  void OnStart() override;
};

}  // namespace Orrin::UI
