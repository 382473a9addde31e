#pragma once
// Transform: where a scene object is, relative to its parent. RectTransform: the same for objects laid out in a
// parent rectangle, as canvases do.

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace Engine {

/// The local pose of an object (position, rotation and scale relative to its parent) and the world pose that
/// follows from its ancestors. Every scene object has exactly one, as its first component.
class Transform : public Component {
  ORRIN_CLASS(Transform, Component);

 public:
  Transform();

  Vector3 LocalPosition() const { return localPosition_; }
  virtual void SetLocalPosition(Vector3 position) { localPosition_ = position; }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion rotation) { localRotation_ = rotation.Normalized(); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 scale) { localScale_ = scale; }
  /// Euler angles in degrees (see Quaternion::FromEuler).
  Vector3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::FromEuler(degrees); }

  Vector3 Position() const;
  void SetPosition(Vector3 position);
  Quaternion Rotation() const;
  void SetRotation(Quaternion rotation);
  Vector3 EulerAngles() const { return Rotation().ToEuler(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::FromEuler(degrees)); }
  /// The world scale, exact only without rotated, non-uniformly scaled ancestors.
  Vector3 LossyScale() const;

  /// Local space to world space.
  Matrix4 LocalToWorld() const;
  Matrix4 WorldToLocal() const { return LocalToWorld().Inverse(); }
  Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().MultiplyPoint3x4(local); }
  Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocal().MultiplyPoint3x4(world); }
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }

  /// The parent's transform, or null for a root.
  Ref<Transform> GetParentTransform() const;

 protected:
  friend class SceneObject;
  /// The parent changed; a rect transform lays itself out anew.
  virtual void OnParentChanged() {}
  /// Takes over the local pose of the transform it replaces.
  virtual void CopyPoseFrom(const Transform& other);

 private:
  STORED Vector3 localPosition_;
  STORED Quaternion localRotation_;
  STORED Vector3 localScale_ = Vector3::One();
};

/// A transform laid out in its parent's rectangle. Each edge hangs from an anchor, a fraction of the parent's
/// size (`anchorMin` for the lower left, `anchorMax` for the upper right); `sizeDelta` is what the rectangle adds
/// to the distance between the anchors, `pivot` the fraction of its own size about which it sits, rotates and
/// scales, and `anchoredPosition` where the pivot sits relative to the anchors' reference point. The local
/// position's x and y follow from these within a rect-transform parent; without one, the parent counts as a
/// rectangle of size zero at its origin.
class RectTransform : public Transform {
  ORRIN_CLASS(RectTransform, Transform);

 public:
  RectTransform() = default;
  Vector2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 anchor);
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 anchor);
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 pivot);
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 size);
  Vector2 AnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 position);

  /// The rectangle in local space: the pivot at the origin.
  Rect GetRect() const;
  /// Sets the size by changing `sizeDelta`, keeping the anchors.
  void SetSize(Vector2 size);
  /// Moves the anchored position along.
  void SetLocalPosition(Vector3 position) override;

 protected:
  void OnParentChanged() override { Layout(); }
  void CopyPoseFrom(const Transform& other) override;

 private:
  /// The parent's rectangle in its local space; an empty one at the origin without a rect-transform parent.
  Rect ParentRect() const;
  /// Places this rectangle in its parent, then the rect-transform children in it.
  void Layout();

  STORED Vector2 anchorMin_{0.5f, 0.5f};
  STORED Vector2 anchorMax_{0.5f, 0.5f};
  STORED Vector2 pivot_{0.5f, 0.5f};
  STORED Vector2 sizeDelta_{100.0f, 100.0f};
  STORED Vector2 anchoredPosition_;
};

}  // namespace Engine
