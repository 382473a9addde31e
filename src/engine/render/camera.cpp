/*
 * Keeps the enabled cameras in a shared list and converts points between world, viewport and
 * screen space. The conversions are built from two steps, world to viewport and viewport to
 * screen, and their inverses; rays come from unprojecting the same viewport point at the near and
 * far planes. Matrices and pixel rectangles are worked out anew on each call, so changes to the
 * public fields or the transform take effect at once. Drawing itself is handed to the graphics
 * service.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/draw_order.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Engine {

namespace {

constexpr const char* kMainCameraTag = "MainCamera";

std::vector<Camera*>& Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}

// Only ever rises, so a camera that is disabled and enabled again goes behind the others of its
// depth.
int64_t& EnableCounter() {
  static int64_t counter = 0;
  return counter;
}

/// Flips z, so that the engine's +z forward becomes the projection's -z.
Matrix4 FlipZ() {
  // Relies on a default matrix being the identity, so that only z changes sign.
  Matrix4 flip;
  flip(2, 2) = -1.0f;
  return flip;
}

}  // namespace

void Camera::OnEnable() {
  enableOrder_ = ++EnableCounter();
  Enabled().push_back(this);
}

void Camera::OnDisable() { std::erase(Enabled(), this); }

Ref<Camera> Camera::Main() {
  // With several cameras so tagged, the one that draws first is returned.
  for (const Ref<Camera>& camera : AllCameras())
    if (camera->Owner()->Tag() == kMainCameraTag) return camera;
  return nullptr;
}

void Camera::SortedInto(std::vector<Camera*>& out) {
  // Sorts a copy; the shared list stays in the order of enabling. The unique enable order settles
  // equal depths, so the result is fully determined.
  out = Enabled();
  InsertionSort(out, [](const Camera* a, const Camera* b) {
    return a->depth != b->depth ? a->depth < b->depth : a->enableOrder_ < b->enableOrder_;
  });
}

List<Ref<Camera>> Camera::AllCameras() {
  std::vector<Camera*> sorted;
  SortedInto(sorted);
  List<Ref<Camera>> cameras;
  for (Camera* camera : sorted) cameras.Add(Ref<Camera>(camera));
  return cameras;
}

int32_t Camera::TargetWidth() const { return targetTexture ? targetTexture->Width() : Input::ScreenWidth(); }
int32_t Camera::TargetHeight() const { return targetTexture ? targetTexture->Height() : Input::ScreenHeight(); }

Rect Camera::PixelRect() const {
  float width = static_cast<float>(TargetWidth());
  float height = static_cast<float>(TargetHeight());
  // Clamps the edges rather than the size, so a part hanging off the target is cut away: x = -0.25
  // with width 0.5 leaves 0 to 0.25, which is 200 pixels of an 800 pixel target.
  Rect clipped =
      Rect::FromMinMax({Clamp01(viewportRect.x), Clamp01(viewportRect.y)},
                       {Clamp01(viewportRect.x + viewportRect.width), Clamp01(viewportRect.y + viewportRect.height)});
  return {clipped.x * width, clipped.y * height, clipped.width * width, clipped.height * height};
}

int32_t Camera::PixelWidth() const { return static_cast<int32_t>(PixelRect().width); }
int32_t Camera::PixelHeight() const { return static_cast<int32_t>(PixelRect().height); }

float Camera::Aspect() const {
  if (aspect > 0.0f) return aspect;
  Rect pixels = PixelRect();
  // A rectangle of no height gives 1 instead of a division by zero.
  return pixels.height > 0.0f ? pixels.width / pixels.height : 1.0f;
}

Matrix4 Camera::ProjectionMatrix() const {
  if (orthographic) {
    // A size of 5 at an aspect of 1.6 shows 8 units to each side.
    float halfWidth = orthographicSize * Aspect();
    return Matrix4::Orthographic(-halfWidth, halfWidth, -orthographicSize, orthographicSize, nearClipPlane,
                                 farClipPlane);
  }
  return Matrix4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Matrix4 Camera::WorldToCameraMatrix() const {
  Ref<Transform> transform = GetTransform();
  // Leaves the object's scale out, so a scaled camera or parent does not stretch the view or alter
  // depths.
  Matrix4 cameraToWorld = Matrix4::FromTrs(transform->Position(), transform->Rotation(), Vector3::One());
  return FlipZ() * cameraToWorld.Inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
  Vector4 clip = ProjectionMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
  float w = clip.w != 0.0f ? clip.w : 1.0f;
  // Maps -1 to 1 onto 0 to 1. View space looks down -z, so the negated z is positive in front of
  // the camera and negative behind it.
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  // The point on the view axis's plane at distance z: unproject the near and far points and walk along.
  Matrix4 clipToWorld = (ProjectionMatrix() * WorldToCameraMatrix()).Inverse();
  float x = viewport.x * 2.0f - 1.0f;
  float y = viewport.y * 2.0f - 1.0f;
  Vector3 nearPoint = clipToWorld.MultiplyPoint({x, y, -1.0f});
  Vector3 farPoint = clipToWorld.MultiplyPoint({x, y, 1.0f});
  Matrix4 worldToCamera = WorldToCameraMatrix();
  float nearDepth = -worldToCamera.MultiplyPoint3x4(nearPoint).z;
  float farDepth = -worldToCamera.MultiplyPoint3x4(farPoint).z;
  // Depth grows evenly along the line between the two points, so a plain ratio finds the wanted
  // distance. With planes at 0.3 and 1000, z = 0.3 gives 0 and z = 1000 gives 1; values beyond
  // them extrapolate.
  float t = farDepth != nearDepth ? (viewport.z - nearDepth) / (farDepth - nearDepth) : 0.0f;
  return nearPoint + (farPoint - nearPoint) * t;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  Rect pixels = PixelRect();
  // With a rectangle starting at pixel 100 and 400 wide, screen x = 300 gives 0.5. An empty
  // rectangle gives 0.
  float x = pixels.width > 0.0f ? (screen.x - pixels.x) / pixels.width : 0.0f;
  float y = pixels.height > 0.0f ? (screen.y - pixels.y) / pixels.height : 0.0f;
  return {x, y, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  Rect pixels = PixelRect();
  return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  // The ray starts on the near plane and not at the camera, so hit distances along it count from
  // there.
  Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
  Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, farClipPlane});
  return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::Render() { Graphics::RenderCamera(Ref<Camera>(this)); }

}  // namespace Engine
