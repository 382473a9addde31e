#pragma once
// Input state as of this frame: touches, mouse, wheel, keys, gyroscope and the screen.
//
// A back end (or a test) feeds events from any thread as they come; the frame's input stage takes everything fed
// since the last frame at once, so that every component sees the same state for a whole frame.

#include <cstdint>
#include "core/list.h"
#include "core/reflect.h"

#include "engine/engine.h"
#include "engine/math/vector.h"

namespace Engine {

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

/// One finger on the screen, in pixels from the lower left.
struct Touch {
  ORRIN_VALUE(Touch);

  int32_t fingerId = 0;
  Vector2 position;
  /// Movement since the previous frame.
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

/// Keys, by their character code where they have one. The device's back key arrives as `Escape`.
enum class Key : int32_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Digit0 = 48,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  A = 97,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  Up = 0x100,
  Down,
  Left,
  Right,
  Shift,
  Control,
  Alt,
};

enum class MouseButton : int32_t { Left = 0, Right = 1, Middle = 2 };

class Input : public Object {
  ORRIN_CLASS(Input, Object);
  Input() = delete;

 public:
  // Reading: main thread, the state taken at this frame's input stage.

  static int32_t TouchCount();
  /// Throws `RangeError` outside [0, TouchCount()).
  static Touch GetTouch(int32_t index);
  static List<Touch> Touches();

  static Vector2 MousePosition();
  /// How far the mouse moved since the previous frame, in pixels.
  static Vector2 MouseDelta();
  /// Wheel movement this frame: y up and away from the user, x to the right.
  static Vector2 MouseWheel();
  static bool IsMouseButtonHeld(MouseButton button);
  static bool MouseButtonWentDown(MouseButton button);
  static bool MouseButtonWentUp(MouseButton button);

  static bool IsKeyHeld(Key key);
  /// Pressed during the last frame; a press and release within one frame reports both.
  static bool KeyWentDown(Key key);
  static bool KeyWentUp(Key key);
  /// True when any key or mouse button is held.
  static bool IsAnyKeyHeld();

  /// Whether the gyroscope is switched on; the back end reads it to switch the sensor.
  static bool IsGyroEnabled();
  static void SetGyroEnabled(bool enabled);
  /// Rotation rate in radians per second about x, y and z; zero while switched off.
  static Vector3 GyroRotationRate();

  /// The screen in pixels, and its density in dots per inch (0 when the device does not say). Any thread.
  static int32_t ScreenWidth();
  static int32_t ScreenHeight();
  static float ScreenDpi();

  // Feeding: any thread; takes effect at the next input stage, screen facts at once.

  /// A finger began, moved, ended or was cancelled. Positions in pixels from the lower left.
  static void FeedTouch(int32_t fingerId, Vector2 position, TouchPhase phase);
  static void FeedMouseMove(Vector2 position);
  static void FeedMouseButton(MouseButton button, bool down);
  static void FeedMouseWheel(Vector2 delta);
  static void FeedKey(Key key, bool down);
  static void FeedGyroRotationRate(Vector3 radiansPerSecond);
  static void SetScreen(int32_t width, int32_t height, float dpi);

 private:
  friend class Runtime;
  static void BeginFrame();
};

}  // namespace Engine
