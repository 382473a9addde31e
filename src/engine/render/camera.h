#pragma once
// Cameras: how a part of the scene is projected onto the screen or into a render texture.
//
// A camera looks along its transform's forward axis (+z) with y up. Screen points are in pixels from the lower
// left of the camera's pixel rectangle's target (the screen, or its target texture); viewport points go from 0 to
// 1 across the camera's viewport rectangle; z of both is the distance along the view axis in world units.

#include <cstdint>
#include <vector>

#include "core/list.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/rect.h"
#include "engine/physics/ray.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"

namespace Engine {

class RenderTexture;

/// What a camera clears before it draws.
enum class CameraClear : int32_t { SolidColor = 1, DepthOnly = 2, Nothing = 3 };

class Camera : public Component {
  ORRIN_CLASS(Camera, Component);

 public:
  Camera() = default;

  bool orthographic = false;
  /// Half the view's height in world units, for orthographic cameras.
  float orthographicSize = 5.0f;
  /// The vertical field of view in degrees, for perspective cameras.
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  /// Cameras draw in increasing depth; a later one draws over an earlier one.
  float depth = 0.0f;
  /// Bit n set: the camera draws objects on layer n.
  int32_t cullingMask = -1;
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  /// The part of the target it draws into, in fractions of the target's size.
  Rect viewportRect{0.0f, 0.0f, 1.0f, 1.0f};
  /// Draws into this texture instead of the screen when set.
  Ref<RenderTexture> targetTexture;
  /// A camera that only draws when `Render` is called: the frame's drawing stage skips it.
  bool renderOnDemand = false;
  /// When above 0, the view's width over its height, in place of the pixel rectangle's: a picture of a given
  /// region into a texture of another shape.
  float aspect = 0.0f;

  /// The first enabled camera tagged "MainCamera", or null.
  static Ref<Camera> Main();
  /// The enabled cameras in drawing order (depth, then the order they were enabled).
  static List<Ref<Camera>> AllCameras();
  /// Fills `out` with the enabled cameras in drawing order, reusing its storage.
  HOST_ONLY static void SortedInto(std::vector<Camera*>& out);

  /// The size of the target: the texture's when there is one, else the screen's.
  int32_t TargetWidth() const;
  int32_t TargetHeight() const;
  /// The viewport rectangle in pixels of the target.
  Rect PixelRect() const;
  int32_t PixelWidth() const;
  int32_t PixelHeight() const;
  float Aspect() const;

  Matrix4 ProjectionMatrix() const;
  /// World to view space, where the camera looks down -z (the convention of the projection matrices).
  Matrix4 WorldToCameraMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  /// The ray from the near plane through a screen or viewport point (z is ignored).
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  /// Draws this camera's view now, into its target. Needs the drawing service (engine/render/graphics.h); without
  /// one it logs a warning and draws nothing.
  void Render();

  void OnEnable() override;
  void OnDisable() override;

 private:
  int64_t enableOrder_ = 0;
};

}  // namespace Engine
