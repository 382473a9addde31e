/*
 * Decides a hit by bringing the screen point into the collider's units and counting the polygon
 * edges to its right. OnStart fills the polygon, the reference resolution and the scale that the
 * hit test reads, so while no polygon is set every point is refused.
 */
#include "ui/input/irregular_image.h"

#include <algorithm>

#include "engine/canvas/canvas.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

bool IrregularImage::IsPointInPolygon(Engine::Vector2 pt, const List<Engine::Vector2>& pts) {
  HOOK_STATIC(IsPointInPolygon, pt, pts);
  if (pts.IsNull()) return false;
  const int32_t n = pts.Count();
  int32_t crossings = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Engine::Vector2 p1 = pts[i];
    const Engine::Vector2 p2 = pts[(i + 1) % n];
    if (p1.y == p2.y) continue;
    // Counting only an edge's lower end keeps a ray through the corner between two rising edges
    // from crossing twice.
    if (pt.y < std::min(p1.y, p2.y) || pt.y >= std::max(p1.y, p2.y)) continue;
    const float x = p1.x + (pt.y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y);
    if (x > pt.x) ++crossings;
  }
  // For the square from (0, 0) to (2, 2) and the point (1, 1), only the edge at x = 2 lies to the
  // right: one crossing, so inside.
  return crossings % 2 == 1;
}

bool IrregularImage::AcceptsHit(Engine::Vector2 screenPoint, const Ref<Engine::Camera>& eventCamera) {
  HOOK(AcceptsHit, screenPoint, eventCamera);
  if (!polygon) return false;
  const float width = static_cast<float>(Engine::Input::ScreenWidth());
  const float height = static_cast<float>(Engine::Input::ScreenHeight());
  if (width <= 0.0f || height <= 0.0f) return false;
  const Ref<Engine::RectTransform> rect = GetRectTransform();
  const Engine::Vector2 pivot = rect->Pivot();
  const Engine::Vector2 anchored = rect->AnchoredPosition();
  // The screen maps linearly onto the reference resolution, and the anchor point lies at the pivot's fraction.
  const Engine::Vector2 local{
      invScale * (referenceRes.x * (screenPoint.x / width) - referenceRes.x * pivot.x - anchored.x),
      invScale * (referenceRes.y * (screenPoint.y / height) - referenceRes.y * pivot.y - anchored.y)};
  // With a 1000-wide reference, a 2000-wide screen, pivot 0.5, anchored x 100 and invScale 0.01,
  // screen x 1500 gives 0.01 * (750 - 500 - 100) = 1.5.
  return IsPointInPolygon(local, polygon->points);
}

void IrregularImage::OnStart() {
  HOOK(OnStart);
  Image::OnStart();
  polygon = Owner()->FindComponent<Engine::PolygonCollider2D>();
  const Ref<Engine::SceneObject> uiRoot = Engine::Scene::FindObject("UIRoot");
  const Ref<Engine::SceneObject> canvas = uiRoot ? uiRoot->Find("Canvas") : nullptr;
  const Ref<Engine::CanvasScaler> scaler = canvas ? canvas->FindComponent<Engine::CanvasScaler>() : nullptr;
  if (scaler) {
    referenceRes = scaler->referenceResolution;
    const Ref<Engine::Canvas> settings = canvas->FindComponent<Engine::Canvas>();
    const float pixelsPerUnit = settings ? settings->referencePixelsPerUnit : 0.0f;
    if (pixelsPerUnit > 0.0f) invScale = 1.0f / pixelsPerUnit;
  } else {
    // Taking the screen as reference makes the mapping in AcceptsHit one to one while the screen
    // keeps this size.
    referenceRes = {static_cast<float>(Engine::Input::ScreenWidth()),
                    static_cast<float>(Engine::Input::ScreenHeight())};
  }
}

}  // namespace Orrin::UI
