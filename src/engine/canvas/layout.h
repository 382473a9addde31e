#pragma once
// Layout: rectangles sized and placed by what they hold. Elements report their preferred size, groups place
// their children in a row or a column, and fitters size a rectangle to its preferred size, so that a rectangle
// grows with its text. Changes mark the rectangle for a rebuild in the next canvas update; `RebuildImmediate`
// does it at once, for code that must read the sizes in the same frame.

#include <cstdint>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Engine {

/// Something with a preferred size: texts, images, layout groups.
class ILayoutElement {
  ORRIN_INTERFACE(ILayoutElement);
  virtual ~ILayoutElement() = default;
  virtual float PreferredWidth() = 0;
  virtual float PreferredHeight() = 0;
};

class Layout : public Object {
  ORRIN_CLASS(Layout, Object);
  Layout() = delete;

 public:
  /// The preferred size along `axis` (0 width, 1 height) of the object's layout elements: the largest one; the
  /// rectangle's own size without any.
  static float PreferredSize(const Ref<RectTransform>& rect, int32_t axis);
  /// Lays out `rect`'s subtree now: fitters and groups, children first for sizes, then parents for places.
  static void RebuildImmediate(const Ref<RectTransform>& rect);
  /// Lays out the layout root above `rect` in the next canvas update.
  static void MarkForRebuild(const Ref<RectTransform>& rect);
  /// Runs the marked rebuilds (the canvas stage calls it).
  HOST_ONLY static void RunPending();
};

enum class LayoutAxis : int32_t { Horizontal = 0, Vertical = 1 };

/// Places the active children one after another, left to right or top to bottom, with padding and spacing;
/// its preferred size is what they need.
class LayoutGroup : public Component, public ILayoutElement {
  ORRIN_CLASS(LayoutGroup, Component);

 public:
  LayoutGroup() = default;

  LayoutAxis axis = LayoutAxis::Vertical;
  float spacing = 0.0f;
  /// Left, bottom, right, top.
  Vector4 padding;
  /// Children take their preferred size along the axis (otherwise they keep their own).
  bool controlChildSize = true;

  float PreferredWidth() override;
  float PreferredHeight() override;
  /// Places the children now.
  void Arrange();
};

enum class FitMode : int32_t { Unconstrained = 0, PreferredSize = 1 };

/// Sizes its rectangle to the preferred size of its object's layout elements.
class SizeFitter : public Component {
  ORRIN_CLASS(SizeFitter, Component);

 public:
  SizeFitter() = default;

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void Fit();
};

}  // namespace Engine
