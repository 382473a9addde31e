/*
 * Works out world poses from local ones and places rectangles inside their parents. World getters
 * walk up the parent chain on each call and cache nothing; world setters convert into the parent's
 * space and store through the local setters. For rectangles, a change to an anchor, pivot, size or
 * anchored position runs `Layout`, which derives the local position and then descends into the
 * rect children.
 */
#include "engine/scene/transform.h"

#include "engine/scene/scene_object.h"

namespace Engine {

Ref<Transform> Transform::GetParentTransform() const {
  SceneObject* owner = owner_;
  if (!owner || !owner->parent_) return nullptr;
  return owner->parent_->GetTransform();
}

Matrix4 Transform::LocalToWorld() const {
  Matrix4 local = Matrix4::FromTrs(localPosition_, localRotation_, localScale_);
  Ref<Transform> parent = GetParentTransform();
  // The parent's matrix stands on the left, so a point takes the local pose first and then each
  // ancestor's in turn.
  return parent ? parent->LocalToWorld() * local : local;
}

Vector3 Transform::Position() const {
  Ref<Transform> parent = GetParentTransform();
  return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 position) {
  Ref<Transform> parent = GetParentTransform();
  SetLocalPosition(parent ? parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const {
  Ref<Transform> parent = GetParentTransform();
  return parent ? (parent->Rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetRotation(Quaternion rotation) {
  Ref<Transform> parent = GetParentTransform();
  // Undoing the parent's rotation first makes `Rotation()` give the requested value back.
  SetLocalRotation(parent ? parent->Rotation().Inverse() * rotation : rotation);
}

Vector3 Transform::LossyScale() const {
  Ref<Transform> parent = GetParentTransform();
  return parent ? Scale(parent->LossyScale(), localScale_) : localScale_;
}

void Transform::CopyPoseFrom(const Transform& other) {
  localPosition_ = other.localPosition_;
  localRotation_ = other.localRotation_;
  localScale_ = other.localScale_;
}

Transform::Transform() { frameCalls_ = false; }

// Rect transforms.

void RectTransform::SetAnchorMin(Vector2 anchor) {
  anchorMin_ = anchor;
  Layout();
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
  anchorMax_ = anchor;
  Layout();
}

void RectTransform::SetPivot(Vector2 pivot) {
  pivot_ = pivot;
  Layout();
}

void RectTransform::SetSizeDelta(Vector2 size) {
  sizeDelta_ = size;
  // The size does not enter this rectangle's own position, but the children measure themselves
  // against it and have to be placed again.
  Layout();
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
  anchoredPosition_ = position;
  Layout();
}

Rect RectTransform::ParentRect() const {
  Ref<RectTransform> parent = Cast<RectTransform>(GetParentTransform());
  return parent ? parent->GetRect() : Rect();
}

Rect RectTransform::GetRect() const {
  Rect parent = ParentRect();
  // In a parent 800 wide, anchors 0 and 1 with a size delta of -20 give 800 * 1 - 20 = 780; with
  // pivot 0.5 the rectangle starts at x = -390.
  Vector2 size = Scale(parent.Size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::SetSize(Vector2 size) {
  Rect parent = ParentRect();
  SetSizeDelta(size - Scale(parent.Size(), anchorMax_ - anchorMin_));
}

namespace {
/// Where the anchored position counts from: the anchors' point at the pivot's fractions, in the parent's space.
Vector2 AnchorReference(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot) {
  Vector2 anchor = anchorMin + Scale(anchorMax - anchorMin, pivot);
  return parent.Min() + Scale(parent.Size(), anchor);
}
}  // namespace

void RectTransform::SetLocalPosition(Vector3 position) {
  anchoredPosition_ = Vector2(position) - AnchorReference(ParentRect(), anchorMin_, anchorMax_, pivot_);
  // No `Layout` here: children are placed relative to this rectangle, so its moving leaves their
  // local positions valid.
  Transform::SetLocalPosition(position);
}

void RectTransform::Layout() {
  Vector2 at = AnchorReference(ParentRect(), anchorMin_, anchorMax_, pivot_) + anchoredPosition_;
  // The qualified call bypasses the override, which would derive the anchored position again from
  // the result. z is not part of the layout and is kept.
  Transform::SetLocalPosition({at.x, at.y, LocalPosition().z});
  SceneObject* owner = owner_;
  if (!owner) return;
  for (const Ref<SceneObject>& child : owner->children_)
    if (Ref<RectTransform> rect = Cast<RectTransform>(child->GetTransform())) rect->Layout();
}

void RectTransform::CopyPoseFrom(const Transform& other) {
  Transform::CopyPoseFrom(other);
  if (auto* rect = dynamic_cast<const RectTransform*>(&other)) {
    anchorMin_ = rect->anchorMin_;
    anchorMax_ = rect->anchorMax_;
    pivot_ = rect->pivot_;
    sizeDelta_ = rect->sizeDelta_;
    anchoredPosition_ = rect->anchoredPosition_;
  } else {
    SetLocalPosition(other.LocalPosition());  // derive the anchored position from where it stands
  }
}

}  // namespace Engine
