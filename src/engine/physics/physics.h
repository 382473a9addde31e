#pragma once
// Physics queries: rays and line segments cast against colliders, filtered by a layer mask, and points tested
// against 2D polygons. Colliders are shapes on scene objects; they take part while enabled on active objects.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "engine/math/rect.h"
#include "engine/physics/ray.h"
#include "engine/scene/component.h"

namespace Engine {

class Collider;
class Collider2D;

/// Where a cast hit a collider.
struct RaycastHit {
  ORRIN_VALUE(RaycastHit);

  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Ref<Collider> collider;
};

/// Names of the 32 layers, and masks made of them.
class LayerMask : public Object {
  ORRIN_CLASS(LayerMask, Object);
  LayerMask() = delete;

 public:
  /// The built-in names: "Default" (0), "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4), "UI" (5).
  static std::string LayerToName(int32_t layer);
  /// -1 for an unknown name.
  static int32_t NameToLayer(const std::string& name);
  /// Names a layer; throws `RangeError` outside 0 to 31.
  static void SetLayerName(int32_t layer, const std::string& name);
  /// The mask of the named layers; unknown names add nothing.
  static int32_t GetMask(const List<std::string>& names);
  static constexpr int32_t kAll = -1;
  /// What casts hit by default: everything but "Ignore Raycast".
  static constexpr int32_t kDefaultRaycastLayers = ~(1 << 2);
};

class Collider : public Component {
  ORRIN_CLASS(Collider, Component);

 public:
  /// Where `ray` first enters the shape within `maxDistance`; false when it misses.
  virtual bool Cast(const Ray& ray, float maxDistance, OUT RaycastHit& hit) const = 0;
  /// The box around the shape in world space.
  virtual Box WorldBounds() const = 0;

  void OnEnable() override;
  void OnDisable() override;
  HOST_ONLY static const std::vector<Collider*>& Enabled();

 protected:
  Collider() = default;
};

/// A box about `center` in the object's space, turned and scaled with it.
class BoxCollider : public Collider {
  ORRIN_CLASS(BoxCollider, Collider);

 public:
  BoxCollider() = default;
  Vector3 center;
  Vector3 size = Vector3::One();

  bool Cast(const Ray& ray, float maxDistance, OUT RaycastHit& hit) const override;
  Box WorldBounds() const override;
};

/// A ball about `center`, its radius scaled by the object's largest scale.
class SphereCollider : public Collider {
  ORRIN_CLASS(SphereCollider, Collider);

 public:
  SphereCollider() = default;
  Vector3 center;
  float radius = 0.5f;

  bool Cast(const Ray& ray, float maxDistance, OUT RaycastHit& hit) const override;
  Box WorldBounds() const override;
};

class Physics : public Object {
  ORRIN_CLASS(Physics, Object);
  Physics() = delete;

 public:
  /// The nearest hit along `ray` within `maxDistance` on the mask's layers.
  static bool Raycast(const Ray& ray, OUT RaycastHit& hit, float maxDistance = INFINITY,
                      int32_t layerMask = LayerMask::kDefaultRaycastLayers);
  /// Every hit, nearest first.
  static List<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = INFINITY,
                                     int32_t layerMask = LayerMask::kDefaultRaycastLayers);
  /// The nearest hit on the segment from `start` to `end`.
  static bool Linecast(Vector3 start, Vector3 end, OUT RaycastHit& hit,
                       int32_t layerMask = LayerMask::kDefaultRaycastLayers);
};

/// A 2D polygon, its points in the object's space (x and y), closed from the last point back to the first.
class PolygonCollider2D : public Component {
  ORRIN_CLASS(PolygonCollider2D, Component);

 public:
  PolygonCollider2D() = default;
  List<Vector2> points;
  Vector2 offset;

  /// True when the world point (its x and y, projected along the object's z) lies inside the polygon.
  bool OverlapPoint(Vector2 worldPoint) const;
  /// Even-odd test of `point` against the polygon `polygon`; points on an edge may fall either side.
  static bool IsPointInPolygon(Vector2 point, const List<Vector2>& polygon);

  void OnEnable() override;
  void OnDisable() override;
  HOST_ONLY static const std::vector<PolygonCollider2D*>& Enabled();
};

class Physics2D : public Object {
  ORRIN_CLASS(Physics2D, Object);
  Physics2D() = delete;

 public:
  /// The first enabled polygon on the mask's layers that holds the point, or null.
  static Ref<PolygonCollider2D> OverlapPoint(Vector2 point, int32_t layerMask = LayerMask::kDefaultRaycastLayers);
};

}  // namespace Engine
