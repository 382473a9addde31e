#pragma once
// The program's window and what it feeds the engine: the screen's size, the mouse (also as a touch), the keys
// (Escape is the back key), touches, focus and pause, the desktop's clipboard and URL opener; and, for a visible
// window, the surface that drawing runs on: the window's own OpenGL ES 3 context, whose default framebuffer the
// engine draws into and `Engine::Graphics::Present` swaps onto the screen.

#include <memory>
#include <string>

#include "engine/math/vector.h"

namespace Engine {
class DisplaySurface;
}

namespace Orrin::App {

class WindowSurface;

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens a window of that size. Headless, it is hidden, on SDL's off-screen (else dummy) driver, and has no
  /// drawing context: drawing makes a surfaceless one of its own. Visible, it is resizable and comes with its
  /// OpenGL ES 3 context. False, with `Error` saying why, when no video driver, window or context can be had.
  bool Open(const std::string& title, int width, int height, bool headless);
  const std::string& Error() const { return error_; }
  /// What drawing runs on for a visible window; null for a headless one.
  std::shared_ptr<Engine::DisplaySurface> Surface() const;
  /// Hands the events that came since the last call to the engine.
  void PumpEvents();
  /// True while the buffer swap waits for the display's refreshes, so that frames follow them.
  bool FollowsDisplay() const;
  /// The display's refreshes a second (60 when it does not say).
  int RefreshRate() const;
  /// True once the window was asked to close.
  bool CloseAsked() const { return closeAsked_; }
  /// Stops drawing on the window's context, if it runs there, and closes the window.
  void Close();

 private:
  void OnWindowEvent(const void* event);
  /// A point in the window's units, from its top left, as a point of the screen: pixels from its lower left.
  Engine::Vector2 ScreenPoint(int x, int y) const;

  void* window_ = nullptr;
  std::shared_ptr<WindowSurface> surface_;  // only for a visible window
  std::string error_;
  bool closeAsked_ = false;
  bool paused_ = false;
  bool mouseDown_ = false;
};

}  // namespace Orrin::App
