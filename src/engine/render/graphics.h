#pragma once
// Graphics: the drawing service. It draws on one context a process, OpenGL ES 3: a window's own, which the window
// hands over as a `DisplaySurface`, or, headless, a surfaceless one of its own (Mesa's software driver gives real
// pixels with no display). It uploads textures and meshes, and draws cameras and canvases.
//
// The screen is a window's default framebuffer, at its drawable's size, or headless an off-screen target of the
// size asked for. Its pixels are read back only when asked for (`ReadScreen`, `SaveScreenshot`), never on the way
// to the window: the frame loop calls `Present` at the end of each frame, which swaps the window's buffers.
//
// Nothing is drawn until `Start` made a context; scene state, layout, meshes and hit tests work without one.
// Once started, the frame's drawing stage draws every enabled camera that is not on demand, in depth order, and
// then the overlay canvases over the screen. Within a camera, what it sees is painted in sorting order (layer,
// order in layer, farther first) with no depth test: the scenes are layered pictures, and their order is authored.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/math/color.h"

namespace Engine {

class Camera;
class DisplaySurface;
class RenderTexture;
class Texture;

class Graphics : public Object {
  ORRIN_CLASS(Graphics, Object);
  Graphics() = delete;

 public:
  /// Makes a headless context with a screen of `width` × `height` pixels and hooks drawing into the frame. False,
  /// with a logged reason, when no context can be made. A second call resizes the screen.
  static bool Start(int32_t width, int32_t height);
  /// Draws on a window's context from now on, into its default framebuffer: the screen follows the drawable's
  /// size, and so does the input's screen size. False, with a logged reason, when the context does not become
  /// current, is no OpenGL ES 3 or drawing has already started on another context.
  HOST_ONLY static bool StartOn(std::shared_ptr<DisplaySurface> surface);
  /// Releases every object made in the context, and the context itself when it is the headless one; a window's
  /// context stays its window's.
  static void Stop();
  static bool IsStarted();
  /// Shows the frame drawn on a window, honouring the sync count; headless, the frame stays in its target. The
  /// program's loop calls it at the end of each frame.
  HOST_ONLY static void Present();

  /// Draws one camera into its target now.
  static void RenderCamera(const Ref<Camera>& camera);
  /// Draws a whole frame now: the cameras, then the overlay canvases. The drawing stage calls it.
  static void RenderFrame();
  /// The screen's pixels as last drawn, top row first. Throws `StateError` when not started. On a window the frame
  /// is in the back buffer from the drawing stage until `Present` (routines waiting for the end of the frame read it
  /// there); asked for after `Present`, the frame is drawn again from the scene as it stands, and read.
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
