/*
 * Follows a target rectangle and leaves a gap of its size in an otherwise covering graphic. Each
 * update copies the target's anchored position and size into the window and marks the graphic
 * dirty; the mesh pass then builds its strips from those copies. Hit tests bypass the copies and
 * ask the target itself.
 */
#include "ui/input/make_hole.h"

#include "engine/canvas/canvas.h"

namespace Orrin::UI {

void UIMakeHole::SetArrow(const Ref<Engine::RectTransform>& rt) {
  HOOK(SetArrow, rt);
  arrow = rt;
}

void UIMakeHole::RemoveArrow() {
  HOOK(RemoveArrow);
  arrow = nullptr;
}

void UIMakeHole::DoUpdate() {
  HOOK(DoUpdate);
  if (arrow) {
    if (center != arrow->AnchoredPosition() || size != arrow->SizeDelta()) {
      center = arrow->AnchoredPosition();
      size = arrow->SizeDelta();
    }
  } else {
    // A window of zero size closes the gap: the two side strips meet at x = 0 and the two middle
    // strips have no width.
    center = {0.0f, 0.0f};
    size = {0.0f, 0.0f};
  }
  SetAllDirty();
}

void UIMakeHole::OnUpdate() {
  HOOK(OnUpdate);
  DoUpdate();
}

bool UIMakeHole::AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) {
  HOOK(AcceptsHit, screenPoint, eventCamera);
  if (!arrow) return true;
  return !Engine::RectUtility::ContainsScreenPoint(arrow, screenPoint, eventCamera);
}

void UIMakeHole::OnPopulateMesh(Engine::MeshBuilder& mesh) {
  const Ref<Engine::RectTransform> rect = GetRectTransform();
  const Engine::Vector2 pivot = rect->Pivot();
  const Engine::Rect area = rect->GetRect();
  // Edges are measured from the pivot: a width of 200 with pivot 0.5 runs from -100 to 100.
  const float outerLeft = -pivot.x * area.width;
  const float outerBottom = -pivot.y * area.height;
  const float outerRight = (1.0f - pivot.x) * area.width;
  const float outerTop = (1.0f - pivot.y) * area.height;
  const float innerLeft = center.x - size.x * 0.5f;
  const float innerBottom = center.y - size.y * 0.5f;
  const float innerRight = center.x + size.x * 0.5f;
  const float innerTop = center.y + size.y * 0.5f;

  mesh.Clear();
  const Engine::Color8 color(VertexColor());
  auto strip = [&](Engine::Vector2 a, Engine::Vector2 b, Engine::Vector2 c, Engine::Vector2 d) {
    Engine::CanvasVertex quad[4];
    const Engine::Vector2 corners[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
      quad[i].position = {corners[i].x, corners[i].y, 0.0f};
      quad[i].color = color;
    }
    mesh.AddQuad(quad);
  };
  // The side strips take the full height and the middle two just the window's width. While the
  // window lies inside the overlay no point is covered twice, so a translucent colour stays even.
  strip({outerLeft, outerBottom}, {outerLeft, outerTop}, {innerLeft, outerTop}, {innerLeft, outerBottom});
  strip({innerLeft, innerTop}, {innerLeft, outerTop}, {innerRight, outerTop}, {innerRight, innerTop});
  strip({innerRight, outerBottom}, {innerRight, outerTop}, {outerRight, outerTop}, {outerRight, outerBottom});
  strip({innerLeft, outerBottom}, {innerLeft, innerBottom}, {innerRight, innerBottom}, {innerRight, outerBottom});
}

}  // namespace Orrin::UI
