#pragma once
// Two scroll views for the scripts: a horizontal pager that reports its drags and proposes where to snap, and a
// view nested in one that scrolls the other way, which decides at the start of each drag whose drag it is.

#include <cstdint>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/canvas/scroll_view.h"

namespace Orrin::UI {

/// A horizontal pager. At the end of a drag it proposes the content position snapped to the item boundary in the
/// direction of the drag; moving there is left to the scripts.
class CScrollRect : public Engine::ScrollView {
  ORRIN_CLASS(CScrollRect, ScrollView);

 public:
  static constexpr int32_t kDefaultItemWidth = 103;

  using OnBeginDragCall = Callback<void()>;
  using OnDragCall = Callback<void()>;
  /// The drag's distance truncated to an int, the content's x now, and the proposed x.
  using OnEndDragCall = Callback<void(int32_t, float, float)>;

  /// Moves the content to x = `xOffset`, keeping its y; a view that does not scroll horizontally stays.
  void SetContentAnchoredPosition(float xOffset);

  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;
  void OnScroll(const Ref<Engine::PointerEvent>& event) override;

  PROPERTY int32_t GetItemWidth();
  PROPERTY void SetItemWidth(int32_t width);

  float m_nBeginXPos = 0.0f;
  int32_t m_itemWidth = kDefaultItemWidth;
  OnBeginDragCall onBeginDrag;
  OnDragCall onDrag;
  OnEndDragCall onEndDrag;
};

/// A scroll view inside one that scrolls the other way: a drag that starts mainly along this view's axis is its
/// own, any other goes to `parentScroll` to its end.
class VHScrollRect : public Engine::ScrollView {
  ORRIN_CLASS(VHScrollRect, ScrollView);

 public:
  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;

  Ref<Engine::ScrollView> parentScroll;
  /// This view scrolls vertically and its parent horizontally.
  bool isVertical = false;
  /// The current drag is this view's.
  bool isSelf = false;
};

}  // namespace Orrin::UI
