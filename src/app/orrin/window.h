#pragma once
// The program's window and what it feeds the engine: the screen's size, the mouse (also as a touch), the keys
// (Escape is the back key), touches, focus and pause, the desktop's clipboard and URL opener; and it shows the
// frames that drawing made off screen.

#include <string>

namespace Orrin::App {

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens a window of that size, hidden and on SDL's off-screen (else dummy) driver when `headless`. False, with
  /// `Error` saying why, when no video driver can be had.
  bool Open(const std::string& title, int width, int height, bool headless);
  const std::string& Error() const { return error_; }
  /// Hands the events that came since the last call to the engine.
  void PumpEvents();
  /// Shows the frame last drawn, when there is a visible window and drawing runs; it waits for the display's
  /// refresh while the engine's sync count is above 0.
  void Present();
  /// True for a visible window, whose frames can follow the display's refreshes.
  bool FollowsDisplay() const { return renderer_ != nullptr; }
  /// The display's refreshes a second (60 when it does not say).
  int RefreshRate() const;
  /// True once the window was asked to close.
  bool CloseAsked() const { return closeAsked_; }
  void Close();

 private:
  void OnWindowEvent(const void* event);

  void* window_ = nullptr;
  void* renderer_ = nullptr;  // only for a visible window
  void* picture_ = nullptr;   // the streamed frame
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  std::string error_;
  bool closeAsked_ = false;
  bool paused_ = false;
  bool mouseDown_ = false;
  int height_ = 0;
  int vsync_ = -1;  // as last told to the renderer; -1 before the first frame
};

}  // namespace Orrin::App
