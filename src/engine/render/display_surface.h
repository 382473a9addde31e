#pragma once
// DisplaySurface: the window system's side of a windowed drawing context, implemented by whoever opens the window.
// Drawing makes the context current once, draws each frame into the window's default framebuffer, and hands the
// finished frame to `Present`; the drawable's size is the screen's.

#include <cstdint>

namespace Engine {

class DisplaySurface {
 public:
  virtual ~DisplaySurface() = default;

  /// Makes the window's OpenGL ES 3 context current on the calling thread. False, with a logged reason, when it
  /// cannot.
  virtual bool MakeCurrent() = 0;
  /// Shows the frame drawn into the window's default framebuffer, by a buffer swap that waits for the display's
  /// refresh while `syncCount` is above 0. The default framebuffer's contents are undefined afterwards.
  virtual void Present(int32_t syncCount) = 0;
  /// The drawable's size in pixels, which may differ from the window's size in the window system's units.
  virtual int32_t DrawableWidth() const = 0;
  virtual int32_t DrawableHeight() const = 0;
};

}  // namespace Engine
