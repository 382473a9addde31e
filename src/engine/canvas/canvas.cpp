/*
 * Turns the enabled canvases into ordered, batched draws. The first canvas enabled installs a
 * frame stage that updates the canvases, dispatches events and updates again. An update fits root
 * canvases to the screen or camera, runs pending layout, and then, for each sorting canvas,
 * collects its graphics, rebuilds the stale ones and groups the draws. The scaler feeds the
 * fitting step, the groups supply the alpha that meshes are checked against, and the rectangle
 * helpers convert between screen, world and local points.
 */
#include "engine/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/layout.h"
#include "engine/canvas/mask.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/draw_order.h"
#include "engine/render/material.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

// Plain pointers in the order of enabling. OnEnable adds and OnDisable removes, so a canvas must
// be disabled before it is destroyed.
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

// Only ever rises, so a canvas that is disabled and enabled again moves behind the others of equal
// sorting order.
int64_t& EnableCounter() {
  static int64_t counter = 0;
  return counter;
}

int64_t& RebuildCounter() {
  static int64_t counter = 0;
  return counter;
}

/// The canvas stage of the frame: pointers hit what this frame's layout shows, and what their handlers change
/// is drawn in the same frame.
void RunCanvasStage() {
  Canvas::ForceUpdate();
  EventSystem::ProcessAll();
  Canvas::ForceUpdate();
}

void InstallStage() {
  static const int32_t id = Runtime::AddStageHandler(FrameStage::Canvas, RunCanvasStage);
  (void)id;
}

// Lower sorting orders come first; equal ones follow the order in which their root canvases were
// enabled.
bool Comes(const Canvas* a, const Canvas* b) {
  if (a->EffectiveSortingOrder() != b->EffectiveSortingOrder())
    return a->EffectiveSortingOrder() < b->EffectiveSortingOrder();
  return a->RootCanvas()->RenderOrder() < b->RootCanvas()->RenderOrder();
}

}  // namespace

void Canvas::OnEnable() {
  InstallStage();
  enableOrder_ = ++EnableCounter();
  Enabled().push_back(this);
}

void Canvas::OnDisable() {
  std::erase(Enabled(), this);
  // A depth of -1 marks a graphic that is in no canvas's draw list.
  for (const Ref<Graphic>& graphic : drawOrder_) graphic.Get()->depth_ = -1;
  drawOrder_.clear();
  batches_.clear();
}

const std::vector<Canvas*>& Canvas::EnabledCanvases() { return Enabled(); }
int64_t Canvas::MeshRebuilds() { return RebuildCounter(); }

void Canvas::SetScaleFactor(float factor) {
  // Written as a negated comparison so that NaN is refused along with zero and negatives.
  // FitToScreen divides by this factor.
  if (!(factor > 0.0f) || !std::isfinite(factor)) throw ArgumentError("Canvas: the scale factor must be positive");
  scaleFactor_ = factor;
}

Ref<RectTransform> Canvas::GetRectTransform() const { return Cast<RectTransform>(GetTransform()); }

bool Canvas::IsRootCanvas() const {
  Ref<SceneObject> parent = Owner()->GetParent();
  return !parent || !parent->FindComponent<Canvas>(ComponentSearch::SelfAndAncestors, false);
}

Ref<Canvas> Canvas::RootCanvas() const {
  Ref<Canvas> root(const_cast<Canvas*>(this));
  // Goes on to the top instead of stopping at the first canvas found, so the outermost one wins;
  // with none above, the canvas is its own root.
  for (Ref<SceneObject> parent = Owner()->GetParent(); parent; parent = parent->GetParent())
    if (Ref<Canvas> canvas = parent->FindComponent<Canvas>(ComponentSearch::Self, false)) root = canvas;
  return root;
}

int32_t Canvas::EffectiveSortingOrder() const {
  if (IsSortingCanvas()) return sortingOrder;
  // A canvas that does not sort on its own takes the order of the nearest canvas above, which may
  // in turn pass the question up. Such a canvas must have a parent object, since it is
  // dereferenced here.
  Ref<Canvas> parent = Owner()->GetParent()->FindComponent<Canvas>(ComponentSearch::SelfAndAncestors, false);
  return parent ? parent->EffectiveSortingOrder() : sortingOrder;
}

int32_t Canvas::RenderOrder() const {
  int32_t order = 0;
  // Counts the root canvases enabled before this one's root: with roots enabled as 3, 5 and 9, the
  // last has order 2. A nested canvas gets the same number as its root.
  for (Canvas* canvas : Enabled())
    if (canvas != this && canvas->IsRootCanvas() && canvas->enableOrder_ < RootCanvas()->enableOrder_) ++order;
  return order;
}

Ref<Camera> Canvas::EventCamera() const {
  Ref<Canvas> root = RootCanvas();
  // The root's mode decides, whatever a nested canvas has set. A null result tells RectUtility
  // that screen and world coordinates are the same, as they are for an overlay.
  switch (root->renderMode) {
    case CanvasMode::Overlay: return nullptr;
    case CanvasMode::Camera: return root->worldCamera;
    case CanvasMode::World: return root->worldCamera ? root->worldCamera : Camera::Main();
  }
  return nullptr;
}

List<Ref<Graphic>> Canvas::Graphics() const {
  List<Ref<Graphic>> graphics;
  for (const Ref<Graphic>& graphic : drawOrder_)
    if (graphic) graphics.Add(graphic);
  return graphics;
}

void Canvas::SortingCanvasesInto(std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* canvas : Enabled())
    if (canvas->IsSortingCanvas()) out.push_back(canvas);
  InsertionSort(out, Comes);
}

List<Ref<Canvas>> Canvas::AllSortingCanvases() {
  std::vector<Canvas*> sorting;
  SortingCanvasesInto(sorting);
  List<Ref<Canvas>> canvases;
  for (Canvas* canvas : sorting) canvases.Add(Ref<Canvas>(canvas));
  return canvases;
}

void Canvas::FitToScreen() {
  if (!IsRootCanvas() || renderMode == CanvasMode::World) return;
  Ref<RectTransform> rect = GetRectTransform();
  if (!rect) return;
  // Has to run first, because it sets the scale factor that the size below is divided by.
  if (Ref<CanvasScaler> scaler = Owner()->FindComponent<CanvasScaler>(ComponentSearch::Self, false)) scaler->Apply();
  Vector2 screen{static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
  Ref<Camera> camera = renderMode == CanvasMode::Camera ? worldCamera : nullptr;
  if (camera) screen = {camera->PixelRect().width, camera->PixelRect().height};
  // Taken before the canvas changes, which moves a camera below it.
  Vector3 eyePosition = camera ? camera->GetTransform()->Position() : Vector3();
  Quaternion eyeRotation = camera ? camera->GetTransform()->Rotation() : Quaternion();
  // Size in canvas units: a 1920 by 1080 screen at factor 2 gives a canvas of 960 by 540.
  Vector2 size = screen / scaleFactor_;
  // With both anchors at one point the size delta is the full size of the rectangle, so stretched
  // anchors are corrected even when the delta already matches.
  if (rect->SizeDelta() != size || rect->AnchorMin() != rect->AnchorMax()) {
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    rect->SetSizeDelta(size);
  }
  rect->SetPivot({0.5f, 0.5f});
  if (!camera) {
    // Overlay: canvas space scaled by the factor is screen space, with the pivot at the screen's centre.
    rect->SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
    rect->SetRotation({});
    rect->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
    return;
  }
  // In front of the camera, scaled so that the rectangle just fills the view at the plane's distance.
  Ref<Transform> eye = camera->GetTransform();
  // The height of the view at the plane. An orthographic size of 5 shows 10 units; a 60 degree
  // field of view at distance 100 shows about 115.5, so a canvas 540 high is scaled by about
  // 0.214.
  float worldHeight = camera->orthographic
                          ? camera->orthographicSize * 2.0f
                          : 2.0f * planeDistance * std::tan(camera->fieldOfView * 0.5f * kDegreesToRadians);
  float scale = size.y > 0.0f ? worldHeight / size.y : 1.0f;
  rect->SetLocalScale({scale, scale, scale});
  if (camera->Owner() == Owner()) {
    // Moving would move the camera along: the canvas would fly ahead of it every frame, taking the view with it.
    if (!warnedOwnCamera_)
      LogWarning("Canvas: " + Owner()->Name() + " cannot stand in front of its own object's camera");
    warnedOwnCamera_ = true;
    return;
  }
  // A camera below the canvas (a layout whose root is the canvas) keeps its place in the world: were it carried
  // along, the canvas would chase it a plane's distance further each frame, and its rescaling would pull the
  // camera onto the canvas's own plane.
  rect->SetPosition(eyePosition + eyeRotation * Vector3{0.0f, 0.0f, planeDistance});
  rect->SetRotation(eyeRotation);
  if (camera->Owner()->IsChildOf(Owner())) {
    eye->SetPosition(eyePosition);
    eye->SetRotation(eyeRotation);
  }
}

void Canvas::CollectGraphics() {
  // Reset before the walk, so a graphic that has been hidden, disabled or moved away does not keep
  // its old depth.
  for (const Ref<Graphic>& graphic : drawOrder_) graphic.Get()->depth_ = -1;
  drawOrder_.clear();
  // Walks the active objects below the canvas in hierarchy order, skipping nested canvases that sort on their own.
  auto walk = [&](auto& self, const SceneObject& object) -> void {
    // An inactive object ends the walk for its whole subtree.
    if (!object.IsActiveInHierarchy()) return;
    if (Ref<Canvas> canvas = object.FindComponent<Canvas>(ComponentSearch::Self, false);
        canvas && canvas.Get() != this && canvas->overrideSorting)
      return;
    for (int32_t i = 0; i < object.ComponentCount(); ++i) {
      auto* graphic = dynamic_cast<Graphic*>(object.GetComponentAt(i).Get());
      if (!graphic || !graphic->IsActiveAndEnabled()) continue;
      // The depth is the graphic's index in the draw list. Parents are visited before children, so
      // children are drawn over them.
      graphic->depth_ = static_cast<int32_t>(drawOrder_.size());
      drawOrder_.emplace_back(graphic);
    }
    for (int32_t i = 0; i < object.ChildCount(); ++i) self(self, *object.GetChild(i));
  };
  walk(walk, *Owner());
}

void Canvas::BuildBatches() {
  draws_.clear();
  batches_.clear();
  std::vector<std::pair<const SceneObject*, Graphic*>> openMasks;
  // Closes the masks that do not contain the next object, innermost first, by drawing each mask's
  // graphic again with its unmask material. For a mask M with child A and a following sibling B,
  // the draws are M, A, M unmasked, B. A null object closes all that are left.
  auto closeMasksOutside = [&](const SceneObject* object) {
    while (!openMasks.empty() &&
           (!object || !object->IsChildOf(Ref<SceneObject>(const_cast<SceneObject*>(openMasks.back().first))))) {
      Graphic* maskGraphic = openMasks.back().second;
      openMasks.pop_back();
      if (Ref<Mask> mask = maskGraphic->Owner()->FindComponent<Mask>(ComponentSearch::Self, false))
        if (Ref<Material> unmask = mask->UnmaskMaterial())
          draws_.push_back({Ref<Graphic>(maskGraphic), unmask, maskGraphic->MainTexture()});
    }
  };
  for (const Ref<Graphic>& held : drawOrder_) {
    Graphic* graphic = held.Get();
    // Done before the graphic's own draw, so that masks it lies outside of no longer cut it.
    closeMasksOutside(graphic->Owner().Get());
    if (graphic->VertexCount() > 0) draws_.push_back({held, graphic->renderingMaterial_, graphic->MainTexture()});
    // Opened after the graphic's own draw, since a mask applies to what comes below it. A graphic
    // with no vertices still opens its mask.
    if (Ref<Mask> mask = graphic->Owner()->FindComponent<Mask>(ComponentSearch::Self, false))
      openMasks.emplace_back(graphic->Owner().Get(), graphic);
  }
  closeMasksOutside(nullptr);
  for (size_t i = 0; i < draws_.size(); ++i) {
    const CanvasDraw& draw = draws_[i];
    // Only neighbours are merged, because joining draws further apart would change what covers
    // what. Materials A, A, B, A with one texture make three batches of 2, 1 and 1 draws.
    if (!batches_.empty() && batches_.back().material == draw.material.Get() &&
        batches_.back().texture == draw.texture.Get()) {
      ++batches_.back().count;
      continue;
    }
    batches_.push_back({static_cast<int32_t>(i), 1, draw.material.Get(), draw.texture.Get()});
  }
}

void Canvas::ForceUpdate() {
  // A copy, since building a mesh may enable or disable canvases; kept between updates so that a steady frame
  // allocates nothing.
  static std::vector<Canvas*> canvases;
  canvases = Enabled();
  // Fitting comes before layout, so that layout works with this frame's canvas sizes.
  for (Canvas* canvas : canvases) canvas->FitToScreen();
  Layout::RunPending();
  for (Canvas* canvas : canvases) {
    // The graphics of a canvas that does not sort on its own are collected by the sorting canvas
    // above it.
    if (!canvas->IsSortingCanvas()) continue;
    canvas->CollectGraphics();
    for (const Ref<Graphic>& held : canvas->drawOrder_) {
      Graphic* graphic = held.Get();
      float groupAlpha = CanvasGroup::AlphaFor(*graphic->Owner());
      // A change of group alpha or of the rectangle does not mark the graphic by itself, so both
      // are compared here with the values of the last build.
      if (groupAlpha != graphic->lastGroupAlpha_ || graphic->IsMeshStale() ||
          graphic->GetRectTransform()->GetRect() != graphic->builtRect_)
        graphic->SetVerticesDirty();
      if (graphic->verticesDirty_ || graphic->materialDirty_) {
        graphic->Rebuild();
        ++RebuildCounter();
      }
    }
    // Comes after the rebuild loop, since batching reads the vertex counts and materials that
    // Rebuild brings up to date.
    canvas->BuildBatches();
  }
}

// ---- scaler and group ----

float CanvasScaler::FactorFor(Vector2 screen) const {
  if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  // Keeps zero, negative and NaN sizes out of the divisions and logarithms below.
  if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f) || !(screen.x > 0.0f) || !(screen.y > 0.0f))
    return 1.0f;
  // Blending happens on logarithms, so that doubling one side and halving the other cancel out to
  // 1. With a width ratio of 2 and a height ratio of 1, a match of 0.5 gives about 1.41, Expand
  // gives 1 and Shrink gives 2.
  float logWidth = std::log2(screen.x / referenceResolution.x);
  float logHeight = std::log2(screen.y / referenceResolution.y);
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::exp2(std::min(logWidth, logHeight));
    case ScreenMatchMode::Shrink: return std::exp2(std::max(logWidth, logHeight));
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  return std::exp2(Lerp(logWidth, logHeight, matchWidthOrHeight));
}

void CanvasScaler::Apply() {
  Ref<Canvas> canvas = Owner()->FindComponent<Canvas>();
  if (!canvas) return;
  Vector2 screen{static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
  canvas->SetScaleFactor(FactorFor(screen));
}

void CanvasGroup::SetAlpha(float alpha) { alpha_ = Clamp01(alpha); }

namespace {
template <class F>
void ForGroups(const SceneObject& object, F&& visit) {
  // Visits groups from the object upwards. A group that ignores its parents is still visited
  // itself, and the walk ends after it or as soon as `visit` returns false.
  for (const SceneObject* at = &object; at; at = at->GetParent().Get()) {
    Ref<CanvasGroup> group = at->FindComponent<CanvasGroup>(ComponentSearch::Self, false);
    if (!group) continue;
    if (!visit(*group) || group->ignoreParentGroups) return;
  }
}
}  // namespace

float CanvasGroup::AlphaFor(const SceneObject& object) {
  float alpha = 1.0f;
  ForGroups(object, [&](const CanvasGroup& group) {
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. An object in no group keeps 1.
    alpha *= group.GetAlpha();
    return true;
  });
  return alpha;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
  bool allows = true;
  // The lambda returns the value it assigns, so the first group that blocks ends the walk and no
  // group further up can turn the answer back.
  ForGroups(object, [&](const CanvasGroup& group) { return allows = group.blocksRaycasts; });
  return allows;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  bool allows = true;
  ForGroups(object, [&](const CanvasGroup& group) { return allows = group.interactable; });
  return allows;
}

// ---- rectangles on screen ----

List<Vector3> RectUtility::WorldCorners(const Ref<RectTransform>& rect) {
  // The corners go from the minimum along the left edge to the maximum, then to the remaining
  // corner on the right; callers that index them depend on this order.
  Rect local = rect->GetRect();
  List<Vector3> corners;
  for (Vector2 corner :
       {local.Min(), Vector2{local.x, local.y + local.height}, local.Max(), Vector2{local.x + local.width, local.y}})
    corners.Add(rect->TransformPoint({corner.x, corner.y, 0.0f}));
  return corners;
}

bool RectUtility::ScreenPointToWorld(const Ref<RectTransform>& rect, Vector2 screenPoint, const Ref<Camera>& camera,
                                     Vector3& world) {
  Vector3 normal = rect->TransformDirection({0.0f, 0.0f, -1.0f});
  Vector3 origin = rect->Position();
  // Without a camera, world x and y are the screen point itself, and the ray simply runs along z.
  Ray ray = camera ? camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f})
                   : Ray({screenPoint.x, screenPoint.y, -100.0f}, {0.0f, 0.0f, 1.0f});
  float facing = Dot(ray.direction, normal);
  // A ray almost parallel to the rectangle's plane has no usable hit, and the division below would
  // blow up.
  if (std::abs(facing) < 1e-6f) return false;
  float distance = Dot(origin - ray.origin, normal) / facing;
  // A hit behind a camera does not count. Without one the ray's start is only a convenient depth,
  // so planes before it are accepted.
  if (distance < 0.0f && camera) return false;
  world = ray.GetPoint(distance);
  return true;
}

bool RectUtility::ScreenPointToLocal(const Ref<RectTransform>& rect, Vector2 screenPoint, const Ref<Camera>& camera,
                                     Vector2& local) {
  Vector3 world;
  // On a miss `local` is left as the caller had it.
  if (!ScreenPointToWorld(rect, screenPoint, camera, world)) return false;
  local = Vector2(rect->InverseTransformPoint(world));
  return true;
}

bool RectUtility::ContainsScreenPoint(const Ref<RectTransform>& rect, Vector2 screenPoint, const Ref<Camera>& camera) {
  Vector2 local;
  if (!ScreenPointToLocal(rect, screenPoint, camera, local)) return false;
  Rect area = rect->GetRect();
  // Inclusive on all edges, so that a point on a shared border hits the one drawn on top.
  return local.x >= area.x && local.x <= area.x + area.width && local.y >= area.y && local.y <= area.y + area.height;
}

Vector2 RectUtility::WorldToScreenPoint(const Ref<Camera>& camera, Vector3 world) {
  if (!camera) return Vector2(world);
  return Vector2(camera->WorldToScreenPoint(world));
}

// The offsets are the edges' distances from their anchor points: the size delta split at the pivot.
Vector2 RectUtility::OffsetMin(const Ref<RectTransform>& rect) {
  // With position (10, 20), size delta (100, 50) and a centred pivot, the minimum offset is (-40,
  // -5) and OffsetMax gives (60, 45).
  return rect->AnchoredPosition() - Scale(rect->SizeDelta(), rect->Pivot());
}

Vector2 RectUtility::OffsetMax(const Ref<RectTransform>& rect) {
  return rect->AnchoredPosition() + Scale(rect->SizeDelta(), Vector2::One() - rect->Pivot());
}

void RectUtility::SetOffsets(const Ref<RectTransform>& rect, Vector2 offsetMin, Vector2 offsetMax) {
  Vector2 sizeDelta = offsetMax - offsetMin;
  rect->SetSizeDelta(sizeDelta);
  // Reverses OffsetMin and OffsetMax: offsets (-40, -5) and (60, 45) with a centred pivot give
  // size delta (100, 50) and position (10, 20) again.
  rect->SetAnchoredPosition(offsetMin + Scale(sizeDelta, rect->Pivot()));
}

}  // namespace Engine
