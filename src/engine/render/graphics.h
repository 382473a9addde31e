#pragma once
// Graphics: the drawing service. It owns the drawing context (OpenGL ES 3 on an EGL display: headless through
// Mesa's software driver, or a window's), uploads textures and meshes, and draws cameras and canvases.
//
// Nothing is drawn until `Start` made a context; scene state, layout, meshes and hit tests work without one.
// Once started, the frame's drawing stage draws every enabled camera that is not on demand, in depth order, and
// then the overlay canvases over the screen. Within a camera, what it sees is painted in sorting order (layer,
// order in layer, farther first) with no depth test: the scenes are layered pictures, and their order is authored.

#include <cstdint>
#include <string>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/math/color.h"

namespace Engine {

class Camera;
class RenderTexture;
class Texture;

class Graphics : public Object {
  ORRIN_CLASS(Graphics, Object);
  Graphics() = delete;

 public:
  /// Makes a headless context with a screen of `width` × `height` pixels and hooks drawing into the frame. False,
  /// with a logged reason, when no context can be made. A second call resizes the screen.
  static bool Start(int32_t width, int32_t height);
  /// Releases the context and every object made in it.
  static void Stop();
  static bool IsStarted();

  /// Draws one camera into its target now.
  static void RenderCamera(const Ref<Camera>& camera);
  /// Draws a whole frame now: the cameras, then the overlay canvases. The drawing stage calls it.
  static void RenderFrame();
  /// The screen's pixels as last drawn, top row first. Throws `StateError` when not started.
  static Ref<Texture> ReadScreen();
  /// Writes the screen to a PNG file; false, with a logged reason, when it cannot.
  static bool SaveScreenshot(const std::string& path);

  /// Clears `target` (null: the screen) now: its depth and stencil when `clearDepth`, its colour to `color` when
  /// `clearColor`. Nothing before drawing has started.
  static void ClearTarget(const Ref<RenderTexture>& target, bool clearDepth, bool clearColor, Color color);

  /// Draw calls and meshes uploaded during the last `RenderFrame`.
  static int32_t DrawCallsLastFrame();
  static int32_t UploadsLastFrame();
};

}  // namespace Engine
