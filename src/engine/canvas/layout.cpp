/*
 * Measures rectangles by their contents, then sizes and places them. A mark climbs to the
 * outermost layout ancestor and queues it; draining the queue rebuilds each root that still
 * exists, visiting children before their parent. Groups and fitters both measure through
 * `Layout::PreferredSize`, which asks a nested group for its size and so recurses down the tree.
 * Fitting and arranging are the steps that write to the transforms.
 */
#include "engine/canvas/layout.h"

#include <algorithm>
#include <vector>

#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

std::vector<Weak<RectTransform>>& Pending() {
  static std::vector<Weak<RectTransform>> pending;
  return pending;
}

float Along(Vector2 size, int32_t axis) { return axis == 0 ? size.x : size.y; }

float ElementSize(ILayoutElement& element, int32_t axis) {
  return axis == 0 ? element.PreferredWidth() : element.PreferredHeight();
}

}  // namespace

float Layout::PreferredSize(const Ref<RectTransform>& rect, int32_t axis) {
  bool found = false;
  // Starting from zero means a negative preferred size counts as zero. `found` is kept apart from
  // it, so an element that reports 0 gives 0 and not the rectangle's current size.
  float best = 0.0f;
  Ref<SceneObject> owner = rect->Owner();
  for (int32_t i = 0; i < owner->ComponentCount(); ++i) {
    Ref<Component> component = owner->GetComponentAt(i);
    if (!component->IsEnabled()) continue;
    if (auto* element = dynamic_cast<ILayoutElement*>(component.Get())) {
      best = std::max(best, ElementSize(*element, axis));
      found = true;
    }
  }
  return found ? best : Along(rect->GetRect().Size(), axis);
}

void Layout::RebuildImmediate(const Ref<RectTransform>& rect) {
  Ref<SceneObject> owner = rect->Owner();
  if (!owner || !owner->IsActiveInHierarchy()) return;
  // Sizes come from the leaves up, so fit the children first; then place them inside the settled parent.
  for (int32_t i = 0; i < owner->ChildCount(); ++i)
    if (Ref<RectTransform> child = Cast<RectTransform>(owner->GetChild(i)->GetTransform())) RebuildImmediate(child);
  // The fitter must run before the group: `Arrange` reads the rectangle's area, which the fitter
  // may just have changed.
  if (Ref<SizeFitter> fitter = owner->FindComponent<SizeFitter>(ComponentSearch::Self, false)) fitter->Fit();
  if (Ref<LayoutGroup> group = owner->FindComponent<LayoutGroup>(ComponentSearch::Self, false)) group->Arrange();
}

void Layout::MarkForRebuild(const Ref<RectTransform>& rect) {
  // The outermost rectangle that lays out its children decides where this one goes.
  Ref<RectTransform> root = rect;
  // The climb stops at the first parent with neither a group nor a fitter, so a group above such a
  // plain object is not reached.
  for (Ref<SceneObject> parent = rect->Owner()->GetParent(); parent; parent = parent->GetParent()) {
    if (!parent->FindComponent<LayoutGroup>(ComponentSearch::Self, false) &&
        !parent->FindComponent<SizeFitter>(ComponentSearch::Self, false))
      break;
    if (Ref<RectTransform> up = Cast<RectTransform>(parent->GetTransform())) root = up;
  }
  // Held weakly, so a queued rectangle can still be destroyed before the update. Nothing merges
  // duplicates: a root marked twice is laid out twice.
  Pending().push_back(Weak<RectTransform>(root));
}

void Layout::RunPending() {
  std::vector<Weak<RectTransform>> pending;
  // Swapping empties the shared list first. Marks made during the rebuilds then wait for the next
  // call and cannot disturb the loop below.
  pending.swap(Pending());
  for (const Weak<RectTransform>& weak : pending)
    if (Ref<RectTransform> rect = weak.Lock()) RebuildImmediate(rect);
}

namespace {
std::vector<Ref<RectTransform>> ActiveChildren(const SceneObject& owner) {
  std::vector<Ref<RectTransform>> children;
  for (int32_t i = 0; i < owner.ChildCount(); ++i) {
    Ref<SceneObject> child = owner.GetChild(i);
    // Only the child's own flag counts, so a group can be measured while one of its ancestors is
    // inactive.
    if (!child->IsActiveSelf()) continue;
    if (Ref<RectTransform> rect = Cast<RectTransform>(child->GetTransform())) children.push_back(rect);
  }
  return children;
}
}  // namespace

float LayoutGroup::PreferredWidth() {
  std::vector<Ref<RectTransform>> children = ActiveChildren(*Owner());
  float size = padding.x + padding.z;
  float widest = 0.0f;
  for (const Ref<RectTransform>& child : children) {
    float width = Layout::PreferredSize(child, 0);
    size += axis == LayoutAxis::Horizontal ? width : 0.0f;
    widest = std::max(widest, width);
  }
  // Gaps lie between children only: three children 50 wide, spacing 10 and padding 5 on each side
  // need 10 + 150 + 20 = 180. The `max` keeps the unsigned count from wrapping below zero when
  // there are no children.
  if (axis == LayoutAxis::Horizontal)
    return size + spacing * static_cast<float>(std::max<size_t>(children.size(), 1) - 1);
  return size + widest;
}

float LayoutGroup::PreferredHeight() {
  std::vector<Ref<RectTransform>> children = ActiveChildren(*Owner());
  float size = padding.y + padding.w;
  float tallest = 0.0f;
  for (const Ref<RectTransform>& child : children) {
    float height = Layout::PreferredSize(child, 1);
    size += axis == LayoutAxis::Vertical ? height : 0.0f;
    tallest = std::max(tallest, height);
  }
  if (axis == LayoutAxis::Vertical)
    return size + spacing * static_cast<float>(std::max<size_t>(children.size(), 1) - 1);
  return size + tallest;
}

void LayoutGroup::Arrange() {
  Ref<RectTransform> own = Cast<RectTransform>(GetTransform());
  Rect area = own->GetRect();
  // Columns start at the top edge and move down, as y points up: with y -50, height 100 and top
  // padding 10 the cursor starts at 40.
  float cursor = axis == LayoutAxis::Horizontal ? area.x + padding.x : area.y + area.height - padding.w;
  for (const Ref<RectTransform>& child : ActiveChildren(*Owner())) {
    Vector2 size = child->GetRect().Size();
    if (controlChildSize) {
      size = {Layout::PreferredSize(child, 0), Layout::PreferredSize(child, 1)};
      // Both anchors meet at the centre, so that the size delta is the whole size. Width and
      // height are both set, whichever way the group runs.
      child->SetAnchorMin({0.5f, 0.5f});
      child->SetAnchorMax({0.5f, 0.5f});
      child->SetSizeDelta(size);
    }
    // Place by the child's pivot within the slot, relative to the parent's pivot-centred rectangle.
    Vector2 pivot = child->Pivot();
    Vector2 at;
    if (axis == LayoutAxis::Horizontal) {
      at = {cursor + size.x * pivot.x, area.y + area.height - padding.w - size.y * (1.0f - pivot.y)};
      cursor += size.x + spacing;
    } else {
      at = {area.x + padding.x + size.x * pivot.x, cursor - size.y * (1.0f - pivot.y)};
      cursor -= size.y + spacing;
    }
    // Anchored positions count from the anchors, so subtract the point the child's pivot has
    // between them. In an area from x -100, 200 wide, centred anchors give 0, and a pivot meant
    // for -75 is stored as -75.
    Vector2 anchorPoint =
        area.Min() + Scale(area.Size(), child->AnchorMin() + Scale(child->AnchorMax() - child->AnchorMin(), pivot));
    child->SetAnchoredPosition(at - anchorPoint);
  }
}

void SizeFitter::Fit() {
  Ref<RectTransform> own = Cast<RectTransform>(GetTransform());
  // An unconstrained axis keeps its current size, and so does one whose object has no enabled
  // layout element.
  Vector2 size = own->GetRect().Size();
  if (horizontalFit == FitMode::PreferredSize) size.x = Layout::PreferredSize(own, 0);
  if (verticalFit == FitMode::PreferredSize) size.y = Layout::PreferredSize(own, 1);
  if (size != own->GetRect().Size()) own->SetSize(size);
}

}  // namespace Engine
