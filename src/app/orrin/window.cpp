#include "app/orrin/window.h"

#include <SDL.h>

#include "core/log.h"
#include "engine/assets/asset.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/render/display_surface.h"
#include "engine/render/graphics.h"
#include "engine/scene/runtime.h"

namespace Orrin::App {
namespace {

using Engine::Input;
using Engine::Key;
using Engine::Vector2;

/// The window system's clipboard and URL opener.
class SdlDesktop final : public Engine::DesktopServices {
 public:
  std::string GetClipboard() override {
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
  }
  void SetClipboard(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
  void OpenUrl(const std::string& url) override {
    if (SDL_OpenURL(url.c_str()) != 0) LogWarning("cannot open \"" + url + "\": " + SDL_GetError());
  }
};

Key KeyOf(SDL_Keycode code) {
  if (code == SDLK_ESCAPE || code == SDLK_AC_BACK) return Key::Escape;
  if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9)) return static_cast<Key>(code);
  switch (code) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN: return Key::Return;
    case SDLK_SPACE: return Key::Space;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    default: return Key::None;
  }
}

Engine::MouseButton ButtonOf(uint8_t button) {
  if (button == SDL_BUTTON_RIGHT) return Engine::MouseButton::Right;
  if (button == SDL_BUTTON_MIDDLE) return Engine::MouseButton::Middle;
  return Engine::MouseButton::Left;
}

/// Asks for what drawing needs of a window's context: OpenGL ES 3, and a stencil for masks. No alpha: the window
/// is opaque, also on a desktop that blends windows by their alpha.
void AskForDrawingContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

/// The finger the mouse plays; real touches have the ids their device gives, from 1 on.
constexpr int32_t kMouseFinger = 0;

}  // namespace

/// The window's own OpenGL ES 3 context, which the engine draws on.
class WindowSurface final : public Engine::DisplaySurface {
 public:
  WindowSurface(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~WindowSurface() override { SDL_GL_DeleteContext(context_); }
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  bool MakeCurrent() override {
    if (SDL_GL_MakeCurrent(window_, context_) == 0) return true;
    LogError(std::string("Window: the window's drawing context does not become current: ") + SDL_GetError());
    return false;
  }

  void Present(int32_t syncCount) override {
    FollowSyncCount(syncCount);
    // A minimised window shows nothing, and some drivers hold its swap until it is back.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return;
    SDL_GL_SwapWindow(window_);
  }

  int32_t DrawableWidth() const override { return DrawableSize().first; }
  int32_t DrawableHeight() const override { return DrawableSize().second; }

  /// True while the swap waits for the display's refresh.
  bool WaitsForRefresh() const { return interval_ == 1; }

 private:
  std::pair<int, int> DrawableSize() const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    return {width, height};
  }

  /// Swaps wait for one refresh while the sync count is above 0; an interval the driver refuses is asked for once.
  void FollowSyncCount(int32_t syncCount) {
    const int wanted = syncCount > 0 ? 1 : 0;
    if (wanted == interval_ || wanted == refused_) return;
    if (SDL_GL_SetSwapInterval(wanted) == 0) {
      interval_ = wanted;
      return;
    }
    refused_ = wanted;
    LogInfo("Window: the driver refuses a swap interval of " + std::to_string(wanted) + " (" + SDL_GetError() + ")" +
            (wanted ? "; the frames keep to the clock" : ""));
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  int interval_ = -1;  // as last applied; -1 before the first frame
  int refused_ = -1;
};

Window::~Window() { Close(); }

bool Window::Open(const std::string& title, int width, int height, bool headless) {
  // Nobody hears a headless run: its sound goes to the silent driver unless the environment names another.
  if (headless) SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
  const char* drivers[] = {headless ? "offscreen" : nullptr, headless ? "dummy" : nullptr};
  bool started = false;
  for (const char* driver : drivers) {
    if (headless && !driver) continue;
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
      started = true;
      break;
    }
    error_ = std::string("no video: ") + SDL_GetError();
    if (!headless) break;
  }
  if (!started) return false;
  if (!headless) AskForDrawingContext();
  const Uint32 flags =
      headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  SDL_GLContext context = window && !headless ? SDL_GL_CreateContext(window) : nullptr;
  if (!window || (!headless && !context)) {
    error_ = std::string(window ? "no OpenGL ES 3 context on the window (" : "no window (") + SDL_GetError() +
             "); --headless plays without one";
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return false;
  }
  window_ = window;
  if (context) surface_ = std::make_shared<WindowSurface>(window, context);
  float dpi = 0;
  SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr);
  int pixelsWide = width, pixelsHigh = height;
  if (context) SDL_GL_GetDrawableSize(window, &pixelsWide, &pixelsHigh);
  Input::SetScreen(pixelsWide, pixelsHigh, dpi);
  if (!headless) Engine::Device::SetDesktopServices(std::make_shared<SdlDesktop>());
  return true;
}

std::shared_ptr<Engine::DisplaySurface> Window::Surface() const { return surface_; }

bool Window::FollowsDisplay() const { return surface_ && surface_->WaitsForRefresh(); }

Vector2 Window::ScreenPoint(int x, int y) const {
  int width = 0, height = 0;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &width, &height);
  // The screen is the drawable, whose pixels may be finer than the window's units.
  const float across = width > 0 ? static_cast<float>(Input::ScreenWidth()) / static_cast<float>(width) : 1.0f;
  const float up = height > 0 ? static_cast<float>(Input::ScreenHeight()) / static_cast<float>(height) : 1.0f;
  return {static_cast<float>(x) * across, static_cast<float>(height - y) * up};
}

void Window::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: closeAsked_ = true; break;
      case SDL_WINDOWEVENT: OnWindowEvent(&event.window); break;
      case SDL_MOUSEMOTION: {
        const Vector2 at = ScreenPoint(event.motion.x, event.motion.y);
        Input::FeedMouseMove(at);
        if (mouseDown_) Input::FeedTouch(kMouseFinger, at, Engine::TouchPhase::Moved);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself arrives as a finger
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const Vector2 at = ScreenPoint(event.button.x, event.button.y);
        Input::FeedMouseButton(ButtonOf(event.button.button), down);
        if (event.button.button == SDL_BUTTON_LEFT) {
          mouseDown_ = down;
          Input::FeedTouch(kMouseFinger, at, down ? Engine::TouchPhase::Began : Engine::TouchPhase::Ended);
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        Input::FeedMouseWheel(Vector2(static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vector2 at(event.tfinger.x * static_cast<float>(Input::ScreenWidth()),
                         (1.0f - event.tfinger.y) * static_cast<float>(Input::ScreenHeight()));
        const auto phase = event.type == SDL_FINGERDOWN ? Engine::TouchPhase::Began
                           : event.type == SDL_FINGERUP ? Engine::TouchPhase::Ended
                                                        : Engine::TouchPhase::Moved;
        Input::FeedTouch(static_cast<int32_t>(event.tfinger.fingerId) + 1, at, phase);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (event.key.repeat) break;
        if (const Key key = KeyOf(event.key.keysym.sym); key != Key::None)
          Input::FeedKey(key, event.type == SDL_KEYDOWN);
        break;
      default: break;
    }
  }
}

void Window::OnWindowEvent(const void* data) {
  const auto& event = *static_cast<const SDL_WindowEvent*>(data);
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: Engine::Runtime::NotifyFocus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Engine::Runtime::NotifyFocus(false); break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!paused_) Engine::Runtime::NotifyPause(paused_ = true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      if (paused_) Engine::Runtime::NotifyPause(paused_ = false);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The frame about to run lays out at the new size; drawing takes the drawable's size as it begins.
      int width = event.data1, height = event.data2;
      if (surface_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
      Input::SetScreen(width, height, Input::ScreenDpi());
      break;
    }
    case SDL_WINDOWEVENT_CLOSE: closeAsked_ = true; break;
    default: break;
  }
}

int Window::RefreshRate() const {
  constexpr int kUnknownRefreshRate = 60;
  SDL_DisplayMode mode{};
  if (!window_ || SDL_GetWindowDisplayMode(static_cast<SDL_Window*>(window_), &mode) != 0 || mode.refresh_rate <= 0)
    return kUnknownRefreshRate;
  return mode.refresh_rate;
}

void Window::Close() {
  if (!window_) return;
  // Drawing lets go of the window's context before the context goes; a process draws on one context, so drawing
  // that runs while this window has its context runs on it.
  if (surface_ && Engine::Graphics::IsStarted()) Engine::Graphics::Stop();
  surface_.reset();
  Engine::Device::SetDesktopServices(nullptr);
  SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  window_ = nullptr;
  SDL_Quit();
}

}  // namespace Orrin::App
