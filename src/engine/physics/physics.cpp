/*
 * Answers ray, segment and point queries by testing each enabled shape in turn, with no spatial
 * index. Enabling a component adds it to a shared list and disabling takes it out again; the
 * queries walk those lists, so their contents decide what can be hit. Single-ray and segment casts
 * both go through the call that gathers and sorts all hits. Each shape does its own exact test and
 * reports the hit in world space. Layer names live in one table that all callers share.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/errors.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Engine {

namespace {

// Built on first use and then shared, so a rename lasts for the rest of the run. Slots 3 and 6 to
// 31 start out empty, which means unnamed.
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> made;
    made[0] = "Default";
    made[1] = "TransparentFX";
    made[2] = "Ignore Raycast";
    made[4] = "Water";
    made[5] = "UI";
    return made;
  }();
  return names;
}

// Holds plain pointers in the order of enabling and owns none of them, so a collider must leave
// the list before it is destroyed.
std::vector<Collider*>& Colliders() {
  static std::vector<Collider*> colliders;
  return colliders;
}

std::vector<PolygonCollider2D*>& Polygons() {
  static std::vector<PolygonCollider2D*> polygons;
  return polygons;
}

// The layer must be 0 to 31, since a shift by 32 or more is undefined. With the mask ~(1 << 2),
// layer 2 gives 0 and the other layers give 1.
bool OnMask(const Component& component, int32_t layerMask) {
  return (static_cast<uint32_t>(layerMask) >> component.Owner()->Layer()) & 1u;
}

/// Slab test of a ray in the box's own space: the entry distance and the face it entered through.
bool CastLocalBox(Vector3 origin, Vector3 direction, Vector3 min, Vector3 max, float& entry, int& axisHit,
                  float& sign) {
  float near = -INFINITY;
  float far = INFINITY;
  // Narrows [near, far], the stretch of the ray inside the slabs seen so far. From z = -5 along +z
  // against a box from -0.5 to 0.5, the z slab gives 4.5 and 5.5: the ray enters at 4.5 through
  // the low face, so `sign` is -1.
  for (int axis = 0; axis < 3; ++axis) {
    float o = axis == 0 ? origin.x : axis == 1 ? origin.y : origin.z;
    float d = axis == 0 ? direction.x : axis == 1 ? direction.y : direction.z;
    float lo = axis == 0 ? min.x : axis == 1 ? min.y : min.z;
    float hi = axis == 0 ? max.x : axis == 1 ? max.y : max.z;
    // A ray parallel to the slab crosses neither face: it misses when it starts outside, and
    // otherwise the slab sets no limit. This also keeps the divisions below away from zero.
    if (std::abs(d) < 1e-12f) {
      if (o < lo || o > hi) return false;
      continue;
    }
    float t1 = (lo - o) / d;
    float t2 = (hi - o) / d;
    float s = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.0f;
    }
    if (t1 > near) {
      near = t1;
      axisHit = axis;
      sign = s;
    }
    far = std::min(far, t2);
    if (near > far) return false;
  }
  if (far < 0.0f) return false;
  // An origin inside the box has a negative `near`, so the entry becomes 0, while the axis and
  // sign still name the face behind the origin.
  entry = std::max(near, 0.0f);
  return true;
}

}  // namespace

// ---- layers ----

std::string LayerMask::LayerToName(int32_t layer) {
  return layer >= 0 && layer < 32 ? Names()[static_cast<size_t>(layer)] : std::string();
}

int32_t LayerMask::NameToLayer(const std::string& name) {
  // Without this, an empty name would match the first unnamed slot.
  if (name.empty()) return -1;
  auto& names = Names();
  // A name given to two layers resolves to the lower one.
  auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

void LayerMask::SetLayerName(int32_t layer, const std::string& name) {
  if (layer < 0 || layer >= 32) throw RangeError("LayerMask: no layer " + std::to_string(layer));
  Names()[static_cast<size_t>(layer)] = name;
}

int32_t LayerMask::GetMask(const List<std::string>& names) {
  // "Default" and "Water" together give 1 | 16 = 17.
  uint32_t mask = 0;
  for (const std::string& name : names)
    if (int32_t layer = NameToLayer(name); layer >= 0) mask |= 1u << layer;
  return static_cast<int32_t>(mask);
}

// ---- colliders ----

void Collider::OnEnable() { Colliders().push_back(this); }
void Collider::OnDisable() { std::erase(Colliders(), this); }
const std::vector<Collider*>& Collider::Enabled() { return Colliders(); }

bool BoxCollider::Cast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  Ref<Transform> transform = GetTransform();
  Matrix4 toLocal = transform->WorldToLocal();
  Vector3 origin = toLocal.MultiplyPoint3x4(ray.origin);
  Vector3 direction = toLocal.MultiplyVector(ray.direction);
  Vector3 half = size * 0.5f;
  float entry = 0.0f;
  int axis = 0;
  float sign = -1.0f;
  if (!CastLocalBox(origin, direction, center - half, center + half, entry, axis, sign)) return false;
  Vector3 local = origin + direction * entry;
  Vector3 world = transform->TransformPoint(local);
  // Measured between world points, so `maxDistance` counts in world units whatever the object's
  // scale.
  float distance = (world - ray.origin).Magnitude();
  if (distance > maxDistance) return false;
  Vector3 normal{axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
  hit.point = world;
  hit.normal = transform->TransformDirection(normal).Normalized();
  hit.distance = distance;
  hit.collider = Ref<Collider>(const_cast<BoxCollider*>(this));
  return true;
}

Box BoxCollider::WorldBounds() const {
  Ref<Transform> transform = GetTransform();
  Vector3 half = size * 0.5f;
  // Starts at the transformed centre, so the world origin is not drawn into the box. The bits of
  // `corner` pick the signs: 5 is +x, -y, +z.
  Box box(transform->TransformPoint(center), Vector3());
  for (int corner = 0; corner < 8; ++corner)
    box.Encapsulate(transform->TransformPoint(
        center + Vector3{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z}));
  return box;
}

bool SphereCollider::Cast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  Ref<Transform> transform = GetTransform();
  Vector3 scale = transform->LossyScale();
  float worldRadius = radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  Vector3 centre = transform->TransformPoint(center);
  Vector3 toCentre = centre - ray.origin;
  // Needs a unit direction: `along` is then the distance to the point nearest the centre, and
  // Pythagoras gives the miss distance squared. For a ball of radius 1 five units straight ahead,
  // `along` is 5, `squared` 0 and `half` 1, so the hit is at 4.
  float along = Dot(toCentre, ray.direction);
  float squared = toCentre.SqrMagnitude() - along * along;
  float radiusSquared = worldRadius * worldRadius;
  if (squared > radiusSquared) return false;
  float half = std::sqrt(radiusSquared - squared);
  float distance = along - half;
  if (distance < 0.0f) distance = along + half;  // starting inside: the way out
  // An origin in or on the ball counts as a hit at distance 0. A ball wholly behind the ray keeps
  // a negative distance and is dropped by the next check.
  if (toCentre.SqrMagnitude() <= radiusSquared) distance = 0.0f;
  if (distance < 0.0f || distance > maxDistance) return false;
  hit.point = ray.GetPoint(distance);
  hit.normal = (hit.point - centre).Normalized();
  hit.distance = distance;
  hit.collider = Ref<Collider>(const_cast<SphereCollider*>(this));
  return true;
}

Box SphereCollider::WorldBounds() const {
  Vector3 scale = GetTransform()->LossyScale();
  float r = radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  return Box(GetTransform()->TransformPoint(center), {r * 2, r * 2, r * 2});
}

// ---- casts ----

List<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask) {
  std::vector<RaycastHit> hits;
  // Walks a copy, so a change to the shared list during the casts cannot invalidate the loop.
  std::vector<Collider*> colliders = Colliders();
  for (Collider* collider : colliders) {
    if (!OnMask(*collider, layerMask)) continue;
    RaycastHit hit;
    if (collider->Cast(ray, maxDistance, hit)) hits.push_back(hit);
  }
  // Being stable, the sort leaves hits at equal distances in the order their colliders were
  // enabled.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  List<RaycastHit> sorted;
  for (RaycastHit& hit : hits) sorted.Add(std::move(hit));
  return sorted;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask) {
  List<RaycastHit> hits = RaycastAll(ray, maxDistance, layerMask);
  if (hits.Count() == 0) return false;
  hit = hits[0];
  return true;
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask) {
  Vector3 span = end - start;
  float length = span.Magnitude();
  // A segment of no length has no direction to cast along, so it hits nothing and leaves `hit` as
  // it was.
  if (length <= 0.0f) return false;
  return Raycast(Ray(start, span), hit, length, layerMask);
}

// ---- 2D polygons ----

void PolygonCollider2D::OnEnable() { Polygons().push_back(this); }
void PolygonCollider2D::OnDisable() { std::erase(Polygons(), this); }
const std::vector<PolygonCollider2D*>& PolygonCollider2D::Enabled() { return Polygons(); }

bool PolygonCollider2D::IsPointInPolygon(Vector2 point, const List<Vector2>& polygon) {
  int32_t count = polygon.Count();
  if (count < 3) return false;
  bool inside = false;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    Vector2 a = polygon[i];
    Vector2 b = polygon[j];
    // Counts the edges crossed to the right of the point. The two y tests differ only when a.y and
    // b.y do, so the division is never by zero. In the square (0,0), (2,0), (2,2), (0,2), the
    // point (1,1) crosses only the edge at x = 2 and is inside.
    if ((a.y > point.y) != (b.y > point.y) && point.x < (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

bool PolygonCollider2D::OverlapPoint(Vector2 worldPoint) const {
  Ref<Transform> transform = GetTransform();
  Vector3 at = transform->Position();
  // The point is placed at the object's world z before it goes into object space, where its z is
  // dropped.
  Vector2 local(transform->InverseTransformPoint({worldPoint.x, worldPoint.y, at.z}));
  List<Vector2> shifted;
  for (const Vector2& point : points) shifted.Add(point + offset);
  return IsPointInPolygon(local, shifted);
}

Ref<PolygonCollider2D> Physics2D::OverlapPoint(Vector2 point, int32_t layerMask) {
  // Overlapping polygons are not ranked by depth: the one enabled earliest wins.
  for (PolygonCollider2D* polygon : Polygons())
    if (OnMask(*polygon, layerMask) && polygon->OverlapPoint(point)) return Ref<PolygonCollider2D>(polygon);
  return nullptr;
}

}  // namespace Engine
