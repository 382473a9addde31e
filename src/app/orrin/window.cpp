#include "app/orrin/window.h"

#include <SDL.h>

#include "core/log.h"
#include "engine/assets/asset.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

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

/// The finger the mouse plays; real touches have the ids their device gives, from 1 on.
constexpr int32_t kMouseFinger = 0;

}  // namespace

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
  const Uint32 flags = headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window) {
    error_ = std::string("no window: ") + SDL_GetError();
    SDL_Quit();
    return false;
  }
  window_ = window;
  height_ = height;
  float dpi = 0;
  SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), &dpi, nullptr, nullptr);
  Input::SetScreen(width, height, dpi);
  if (!headless) {
    Engine::Device::SetDesktopServices(std::make_shared<SdlDesktop>());
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) LogWarning(std::string("the window cannot show frames: ") + SDL_GetError());
  }
  return true;
}

void Window::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: closeAsked_ = true; break;
      case SDL_WINDOWEVENT: OnWindowEvent(&event.window); break;
      case SDL_MOUSEMOTION: {
        // The engine counts from the lower left.
        const Vector2 at(static_cast<float>(event.motion.x), static_cast<float>(height_ - event.motion.y));
        Input::FeedMouseMove(at);
        if (mouseDown_) Input::FeedTouch(kMouseFinger, at, Engine::TouchPhase::Moved);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (event.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself arrives as a finger
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        const Vector2 at(static_cast<float>(event.button.x), static_cast<float>(height_ - event.button.y));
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
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      height_ = event.data2;
      Input::SetScreen(event.data1, event.data2, Input::ScreenDpi());
      if (Engine::Graphics::IsStarted()) Engine::Graphics::Start(event.data1, event.data2);
      break;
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

void Window::Present() {
  if (!renderer_ || !Engine::Graphics::IsStarted()) return;
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  const int vsync = Engine::Time::SyncCount() > 0 ? 1 : 0;
  if (vsync != vsync_ && SDL_RenderSetVSync(renderer, vsync) == 0) vsync_ = vsync;
  const Ref<Engine::Texture> frame = Engine::Graphics::ReadScreen();
  if (!frame || frame->Width() <= 0 || frame->Height() <= 0) return;
  if (!picture_ || pictureWidth_ != frame->Width() || pictureHeight_ != frame->Height()) {
    if (picture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(picture_));
    // Bytes R, G, B, A in memory are this format's order on every byte order.
    picture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame->Width(),
                                 frame->Height());
    pictureWidth_ = frame->Width();
    pictureHeight_ = frame->Height();
    if (!picture_) return;
  }
  const Bytes pixels = frame->Pixels();
  if (pixels.Size() < static_cast<size_t>(pictureWidth_) * static_cast<size_t>(pictureHeight_) * 4) return;
  auto* picture = static_cast<SDL_Texture*>(picture_);
  SDL_UpdateTexture(picture, nullptr, pixels.Data(), pictureWidth_ * 4);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, picture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

void Window::Close() {
  if (!window_) return;
  if (picture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(picture_));
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
  picture_ = nullptr;
  renderer_ = nullptr;
  Engine::Device::SetDesktopServices(nullptr);
  SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  window_ = nullptr;
  SDL_Quit();
}

}  // namespace Orrin::App
