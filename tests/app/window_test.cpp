// The client's window on a real X server of the test's own (Xvfb): the engine draws on the window's own context,
// the window shows exactly what it drew, at whatever size the window takes, and clicks made on the window reach the
// game where they were made. A person's doings come from xdotool, the window's pixels from the X server.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/orrin/window.h"
#include "engine/canvas_fixture.h"
#include "engine/render/graphics.h"
#include "support/peers.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Orrin::App {
namespace {

using namespace Engine;
using Engine::Testing::PointerRecorder;
using Clock = std::chrono::steady_clock;

// A real server answers in its own time: these only bound a failure.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kLookAgain = std::chrono::milliseconds(10);
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr Color8 kGreen{0, 160, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255};
constexpr int kCorner = 40;  // the side of the squares in the corners

/// Runs xdotool with `arguments` and returns what it printed.
std::string Xdotool(const std::string& arguments) {
  std::string output;
  if (FILE* pipe = ::popen(("xdotool " + arguments).c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

Ref<Sprite> SolidSprite(Color8 color) {
  constexpr int32_t kSide = 4;
  Bytes pixels = Bytes::Zeroed(kSide * kSide * 4);
  for (size_t i = 0; i < pixels.Size(); i += 4) {
    pixels[i] = color.r;
    pixels[i + 1] = color.g;
    pixels[i + 2] = color.b;
    pixels[i + 3] = 255;
  }
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(kSide, kSide, pixels);
  return sprite;
}

/// A visible window drawn on by the engine, showing a green screen with a red square in its lower left corner and
/// a blue one in its upper right, which follow the corners as the window changes size.
class WindowOnADisplay : public Engine::Testing::CanvasTest {
 protected:
  WindowOnADisplay() {
    opened = window.Open(title, kWidth, kHeight, false);
    if (!opened) return;
    drawing = Graphics::StartOn(window.Surface());
    id = std::stoul("0" + Xdotool("search --name '^" + title + "$'"));
    x = XOpenDisplay(display.Name().c_str());
    auto fill = Panel("fill", root, {0, 0, 0, 0});
    fill->SetSprite(SolidSprite(kGreen));
    fill->GetRectTransform()->SetAnchorMax({1, 1});
    Panel("lowerLeft", root, {0, 0, kCorner, kCorner})->SetSprite(SolidSprite(kRed));
    auto upperRight = Panel("upperRight", root, {-kCorner, -kCorner, kCorner, kCorner});
    upperRight->SetSprite(SolidSprite(kBlue));
    upperRight->GetRectTransform()->SetAnchorMin({1, 1});
    upperRight->GetRectTransform()->SetAnchorMax({1, 1});
    upperRight->Owner()->AddComponent<PointerRecorder>();
  }
  ~WindowOnADisplay() override {
    window.Close();
    if (x) XCloseDisplay(x);
  }

  /// One frame of the program's loop; returns the screen as drawn, read before it is presented.
  Ref<Texture> Frame() {
    window.PumpEvents();
    Runtime::RunFrame();
    Ref<Texture> screen = Graphics::ReadScreen();
    Graphics::Present();
    return screen;
  }

  /// Runs frames until `done` holds; false when it never does.
  template <class F>
  bool FramesUntil(F&& done) {
    for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(kLookAgain);
    }
    return false;
  }

  /// The window's pixels as the X server shows them, top row first, as RGBA with A at 255; empty when they cannot
  /// be had.
  std::vector<Color8> Capture(int width, int height) {
    XSync(x, False);
    XImage* image = XGetImage(x, id, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return {};
    auto channel = [](unsigned long pixel, unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) mask >>= 1, ++shift;
      return static_cast<uint8_t>((pixel >> shift) & mask);
    };
    std::vector<Color8> pixels;
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        pixels.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                          channel(pixel, image->blue_mask), 255});
      }
    XDestroyImage(image);
    return pixels;
  }

  static std::vector<Color8> Opaque(const Ref<Texture>& screen) {
    std::vector<Color8> pixels;
    const uint8_t* p = screen->Pixels().Data();
    for (size_t i = 0; i < screen->Pixels().Size(); i += 4) pixels.push_back({p[i], p[i + 1], p[i + 2], 255});
    return pixels;
  }

  /// True once the window shows `screen`, pixel for pixel.
  bool Shows(const Ref<Texture>& screen) {
    const std::vector<Color8> drawn = Opaque(screen);
    for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline;) {
      if (Capture(screen->Width(), screen->Height()) == drawn) return true;
      std::this_thread::sleep_for(kLookAgain);
    }
    return false;
  }

  /// Draws a frame at the window's size, checks its corners and that the window shows it.
  void ExpectTheWindowShowsTheFrame(int width, int height) {
    const Ref<Texture> screen = Frame();
    ASSERT_EQ(screen->Width(), width);
    ASSERT_EQ(screen->Height(), height);
    EXPECT_EQ(Input::ScreenWidth(), width);
    EXPECT_EQ(Input::ScreenHeight(), height);
    auto at = [&](int column, int row) {
      const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(row) * width + column) * 4;
      return Color8(p[0], p[1], p[2], 255);
    };
    EXPECT_EQ(at(kCorner / 2, height - kCorner / 2), kRed) << "the lower left, at " << width << "x" << height;
    EXPECT_EQ(at(width - kCorner / 2, kCorner / 2), kBlue) << "the upper right";
    EXPECT_EQ(at(width / 2, height / 2), kGreen) << "the middle";
    EXPECT_TRUE(Shows(screen)) << "the window does not show the frame drawn at " << width << "x" << height;
  }

  void Resize(int width, int height) {
    Xdotool("windowsize --sync " + std::to_string(id) + " " + std::to_string(width) + " " + std::to_string(height));
    EXPECT_TRUE(FramesUntil([&] { return Input::ScreenWidth() == width && Input::ScreenHeight() == height; }))
        << "the screen never took the window's new size " << width << "x" << height;
  }

  Orrin::Testing::VirtualDisplay display;
  const std::string title = "Orrin window test " + std::to_string(::getpid());
  Window window;
  bool opened = false;
  bool drawing = false;
  XID id = 0;
  Display* x = nullptr;
};

TEST_F(WindowOnADisplay, ShowsWhatTheEngineDrewOnItsOwnContext) {
  ASSERT_TRUE(opened) << window.Error();
  ASSERT_TRUE(drawing);
  ASSERT_NE(id, 0u) << "xdotool found no window named " << title;
  ExpectTheWindowShowsTheFrame(kWidth, kHeight);
  // Asked for after the swap, the screen is drawn again rather than read from a spent back buffer.
  const Ref<Texture> again = Graphics::ReadScreen();
  EXPECT_EQ(Opaque(again), Capture(kWidth, kHeight));
}

TEST_F(WindowOnADisplay, ResizedItKeepsDrawingAtTheNewSize) {
  ASSERT_TRUE(opened && drawing && id) << window.Error();
  for (const auto& [width, height] : {std::pair{480, 270}, {200, 300}, {kWidth, kHeight}}) {
    Resize(width, height);
    ExpectTheWindowShowsTheFrame(width, height);
  }
}

// Without a window manager on the display, the test plays its part: it marks the window hidden and unmaps it, as a
// manager does to minimise, then clears the mark and maps it again.
TEST_F(WindowOnADisplay, MinimisedItPausesAndRestoredItDrawsAgain) {
  ASSERT_TRUE(opened && drawing && id) << window.Error();
  root->AddComponent<Engine::Testing::Recorder>("game");
  ExpectTheWindowShowsTheFrame(kWidth, kHeight);
  const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
  Atom hidden = XInternAtom(x, "_NET_WM_STATE_HIDDEN", False);
  XChangeProperty(x, id, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hidden), 1);
  XUnmapWindow(x, id);
  XSync(x, False);
  auto noted = [&](const char* what) { return std::find(log.begin(), log.end(), what) != log.end(); };
  EXPECT_TRUE(FramesUntil([&] { return noted("game.OnPause(true)"); })) << "minimised, the game was not paused";
  XDeleteProperty(x, id, state);
  XMapWindow(x, id);
  XSync(x, False);
  EXPECT_TRUE(FramesUntil([&] { return noted("game.OnPause(false)"); })) << "restored, the game did not go on";
  ExpectTheWindowShowsTheFrame(kWidth, kHeight);
}

TEST_F(WindowOnADisplay, ClicksReachTheGameWhereTheyWereMadeAlsoAfterAResize) {
  ASSERT_TRUE(opened && drawing && id) << window.Error();
  for (const auto& [width, height] : {std::pair{kWidth, kHeight}, {500, 400}}) {
    Resize(width, height);
    // In the window's units from its top left; the game counts pixels from the lower left.
    for (const auto& [column, row] : {std::pair{10, 20}, {width - 5, height - 7}}) {
      Xdotool("mousemove --sync --window " + std::to_string(id) + " " + std::to_string(column) + " " +
              std::to_string(row) + " mousedown 1");
      ASSERT_TRUE(FramesUntil([] { return Input::TouchCount() > 0; })) << "no touch from the click";
      EXPECT_EQ(Input::GetTouch(0).position, Vector2(static_cast<float>(column), static_cast<float>(height - row)))
          << "clicked at " << column << "," << row << " of " << width << "x" << height;
      Xdotool("mouseup 1");
      ASSERT_TRUE(FramesUntil([] { return Input::TouchCount() == 0; })) << "the touch never ended";
    }
    // A click in the upper right corner lands on what is drawn there.
    log.clear();
    Xdotool("mousemove --sync --window " + std::to_string(id) + " " + std::to_string(width - kCorner / 2) + " " +
            std::to_string(kCorner / 2) + " click 1");
    EXPECT_TRUE(FramesUntil([&] { return std::find(log.begin(), log.end(), "upperRight.click") != log.end(); }))
        << "the click on the upper right square never reached it at " << width << "x" << height;
  }
}

}  // namespace
}  // namespace Orrin::App
