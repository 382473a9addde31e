#pragma once
// Canvases: the roots of UI drawing. A canvas lays its rectangle over the screen (overlay), in front of a camera,
// or in the world; the graphics below it are drawn in hierarchy order, neighbours that share a material and a
// texture in one batch.
//
// Each frame's canvas stage: scalers set their canvases' scale, layout marked dirty is rebuilt, graphics whose
// vertices or material changed rebuild their meshes (and only those), then every canvas collects its graphics in
// drawing order and batches them. `Canvas::ForceUpdate` runs the same steps at once.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "engine/math/rect.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Engine {

class Camera;
class Asset;
class Graphic;
class Material;

enum class CanvasMode : int32_t { Overlay = 0, Camera = 1, World = 2 };

/// One draw of a canvas: a graphic's mesh with a material. A mask's graphic is drawn a second time, after
/// everything it masks, to take its mark out of the stencil again.
/// It holds what it draws, so a graphic destroyed between an update and the drawing is skipped, never freed
/// under the drawing's feet.
struct CanvasDraw {
  Ref<Graphic> graphic;
  Ref<Material> material;
  Ref<Asset> texture;
};

/// A run of neighbouring draws of one canvas that share material and texture: one draw call.
struct CanvasBatch {
  int32_t start = 0;  // index of the first draw in `Canvas::Draws`
  int32_t count = 0;
  Material* material = nullptr;
  const Object* texture = nullptr;
};

class Canvas : public Component {
  ORRIN_CLASS(Canvas, Component);

 public:
  Canvas() = default;

  CanvasMode renderMode = CanvasMode::Overlay;
  /// The camera of camera mode, and the event camera of world mode. A camera below a camera-mode canvas keeps its
  /// place in the world while the canvas moves in front of it; one on the canvas's own object leaves the canvas
  /// where it stands, with a warning.
  Ref<Camera> worldCamera;
  /// How far in front of its camera a camera-mode canvas stands.
  float planeDistance = 100.0f;
  /// A nested canvas that sorts on its own, by its own order, rather than drawing within its parent.
  bool overrideSorting = false;
  int32_t sortingOrder = 0;
  std::string sortingLayerName = "Default";
  int32_t targetDisplay = 0;
  /// Sprite pixels per unit that make one canvas unit.
  float referencePixelsPerUnit = 100.0f;

  /// Canvas units to screen pixels, for overlay and camera canvases (scalers set it).
  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);

  Ref<RectTransform> GetRectTransform() const;
  bool IsRootCanvas() const;
  Ref<Canvas> RootCanvas() const;
  /// Sorts on its own: a root, or a nested canvas that overrides sorting.
  bool IsSortingCanvas() const { return IsRootCanvas() || overrideSorting; }
  /// The sorting order that draws and hits use: its own when sorting on its own, else its parent canvas's.
  int32_t EffectiveSortingOrder() const;
  /// The position of its root among the roots in drawing order.
  int32_t RenderOrder() const;
  /// The camera that sees it: none for overlay (and for camera mode without a camera), the world camera, or the
  /// main camera for a world canvas without one.
  Ref<Camera> EventCamera() const;

  /// The graphics it draws in order (its own and those of nested canvases that do not sort on their own), as of
  /// the last update.
  List<Ref<Graphic>> Graphics() const;
  /// Held, like the draws: a graphic destroyed since tests as null.
  HOST_ONLY const std::vector<Ref<Graphic>>& DrawOrder() const { return drawOrder_; }
  HOST_ONLY const std::vector<CanvasDraw>& Draws() const { return draws_; }
  HOST_ONLY const std::vector<CanvasBatch>& Batches() const { return batches_; }
  int32_t BatchCount() const { return static_cast<int32_t>(batches_.size()); }

  /// Runs the canvas stage now: scale, layout, meshes, drawing order.
  static void ForceUpdate();
  /// The enabled canvases that sort on their own, in drawing order.
  static List<Ref<Canvas>> AllSortingCanvases();
  HOST_ONLY static const std::vector<Canvas*>& EnabledCanvases();
  /// Fills `out` with the sorting canvases in drawing order, reusing its storage.
  HOST_ONLY static void SortingCanvasesInto(std::vector<Canvas*>& out);
  /// Meshes rebuilt by canvas updates since start-up; a frame in which nothing changed adds none.
  HOST_ONLY static int64_t MeshRebuilds();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Graphic;
  /// Fits an overlay or camera canvas's rectangle to its screen or camera.
  void FitToScreen();
  void CollectGraphics();
  void BuildBatches();

  float scaleFactor_ = 1.0f;
  std::vector<Ref<Graphic>> drawOrder_;
  std::vector<CanvasDraw> draws_;
  std::vector<CanvasBatch> batches_;
  int64_t enableOrder_ = 0;
  bool warnedOwnCamera_ = false;
};

/// How a scaler sizes its canvas.
enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

/// How a scaler that follows the screen fits its reference resolution: a blend of width and height by
/// `matchWidthOrHeight`, the smaller of the two factors (the reference grows until it covers the screen in one
/// direction, never cropped), or the larger one (it fills the screen, cropped in one direction).
enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

/// Sets its canvas's scale factor: constant, or so that a reference resolution fits the screen, matching width
/// (0) or height (1) or a blend of the two in log space.
class CanvasScaler : public Component {
  ORRIN_CLASS(CanvasScaler, Component);

 public:
  CanvasScaler() = default;

  ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1.0f;
  Vector2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;

  /// The factor the scaler gives for a screen of that size.
  float FactorFor(Vector2 screen) const;
  /// Applies the factor to the canvas on this object.
  void Apply();
};

/// Alpha, interactability and hit blocking for everything below it; nested groups multiply their alpha, and one
/// with `ignoreParentGroups` starts afresh.
class CanvasGroup : public Component {
  ORRIN_CLASS(CanvasGroup, Component);

 public:
  CanvasGroup() = default;

  float GetAlpha() const { return alpha_; }
  void SetAlpha(float alpha);
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// The alpha of the groups above and on `object`, multiplied.
  static float AlphaFor(const SceneObject& object);
  /// False when an enabled group on or above `object` blocks hits (or interaction).
  static bool AllowsRaycasts(const SceneObject& object);
  static bool AllowsInteraction(const SceneObject& object);

 private:
  STORED float alpha_ = 1.0f;
};

/// Where rectangles are on screen, and back.
class RectUtility : public Object {
  ORRIN_CLASS(RectUtility, Object);
  RectUtility() = delete;

 public:
  /// The rectangle's corners in world space: lower left, upper left, upper right, lower right.
  static List<Vector3> WorldCorners(const Ref<RectTransform>& rect);
  /// The screen point on the rectangle's plane in its local space; false when the ray misses the plane. A null
  /// camera means an overlay canvas, whose world space is screen space.
  static bool ScreenPointToLocal(const Ref<RectTransform>& rect, Vector2 screenPoint, const Ref<Camera>& camera,
                                 OUT Vector2& local);
  static bool ScreenPointToWorld(const Ref<RectTransform>& rect, Vector2 screenPoint, const Ref<Camera>& camera,
                                 OUT Vector3& world);
  static bool ContainsScreenPoint(const Ref<RectTransform>& rect, Vector2 screenPoint, const Ref<Camera>& camera);
  static Vector2 WorldToScreenPoint(const Ref<Camera>& camera, Vector3 world);
  /// The lower left and upper right edges' distances from their anchors.
  static Vector2 OffsetMin(const Ref<RectTransform>& rect);
  static Vector2 OffsetMax(const Ref<RectTransform>& rect);
  static void SetOffsets(const Ref<RectTransform>& rect, Vector2 offsetMin, Vector2 offsetMax);
};

}  // namespace Engine
