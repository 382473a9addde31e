/*
 * Turns input events fed from any thread into one snapshot per frame. The Feed functions append to
 * a queue under the lock; BeginFrame takes the whole queue, resets what belonged to the previous
 * frame and replays the events in the order they came. Getters for touches, mouse, keys and
 * gyroscope read the snapshot without locking, so they belong on the thread that runs BeginFrame.
 * Screen facts skip the queue and are read and written under the lock.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <variant>

#include "core/errors.h"

namespace Engine {

namespace {

constexpr int kMouseButtons = 3;

struct TouchEvent {
  int32_t fingerId;
  Vector2 position;
  TouchPhase phase;
};
struct MouseMoveEvent {
  Vector2 position;
};
struct MouseButtonEvent {
  MouseButton button;
  bool down;
};
struct WheelEvent {
  Vector2 delta;
};
struct KeyEvent {
  Key key;
  bool down;
};
struct GyroEvent {
  Vector3 rate;
};
using Event = std::variant<TouchEvent, MouseMoveEvent, MouseButtonEvent, WheelEvent, KeyEvent, GyroEvent>;

/// Held, went-down and went-up sets of keys or buttons for one frame.
template <class T>
struct Switches {
  // `held` lasts across frames, while `down` and `up` cover one. A press and release in the same
  // frame leaves the key in both `down` and `up` but not in `held`.
  std::set<T> held, down, up;
  void BeginFrame() {
    down.clear();
    up.clear();
  }
  void Apply(T which, bool press) {
    if (press) {
      // A repeated press of a held key inserts nothing and so does not count as going down again.
      if (held.insert(which).second) down.insert(which);
    } else if (held.erase(which)) {
      // Reached only if the key was held; a release without a press is ignored.
      up.insert(which);
    }
  }
};

struct State {
  std::mutex lock;  // guards `fed` and the screen facts
  std::vector<Event> fed;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  float screenDpi = 0.0f;

  // The frame's state, main thread only.
  std::vector<Touch> touches;
  Vector2 mousePosition, mouseDelta, wheel;
  Switches<MouseButton> buttons;
  Switches<Key> keys;
  bool gyroEnabled = false;
  Vector3 gyroRate;
};

State& S() {
  // Allocated once and never destroyed, so a thread that still feeds events while the program's
  // statics are torn down finds it valid.
  static State* state = new State;
  return *state;
}

void Feed(Event event) {
  State& s = S();
  std::lock_guard guard(s.lock);
  s.fed.push_back(event);
}

// The pointer is good only until the list grows or shrinks.
Touch* FindTouch(std::vector<Touch>& touches, int32_t fingerId) {
  auto found = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
  return found == touches.end() ? nullptr : &*found;
}

void ApplyTouch(State& s, const TouchEvent& e) {
  Touch* touch = FindTouch(s.touches, e.fingerId);
  // An unknown finger starts a touch whatever its phase, so a lost Began does not lose the finger;
  // Stationary is then reported as Began. A Began for a known finger starts its touch afresh with
  // no movement.
  if (e.phase == TouchPhase::Began || !touch) {
    if (!touch) touch = &s.touches.emplace_back();
    *touch = Touch{e.fingerId, e.position, {}, e.phase == TouchPhase::Stationary ? TouchPhase::Began : e.phase};
    return;
  }
  // Adds up over the frame: moves from x 10 to 14 to 20 give 4 + 6 = 10.
  touch->deltaPosition += e.position - touch->position;
  touch->position = e.position;
  bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
  if (ending) {
    // An ending replaces even Began, so a touch that begins and ends between two frames shows up
    // once, as Ended.
    touch->phase = e.phase;
  } else if (touch->phase != TouchPhase::Began && e.phase == TouchPhase::Moved) {
    // A touch that began this frame keeps Began although it has moved; its position and delta
    // still follow the move.
    touch->phase = TouchPhase::Moved;
  }
}

}  // namespace

void Input::BeginFrame() {
  State& s = S();
  std::vector<Event> events;
  {
    std::lock_guard guard(s.lock);
    // Swapping keeps the lock short. Events fed from here on wait for the next frame.
    events.swap(s.fed);
  }
  // Ended and cancelled touches were visible for one full frame and go now, before the replay, so
  // that a reused finger id starts a new touch.
  std::erase_if(s.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& touch : s.touches) {
    // What a touch reports if no event arrives for it this frame.
    touch.phase = TouchPhase::Stationary;
    touch.deltaPosition = {};
  }
  s.buttons.BeginFrame();
  s.keys.BeginFrame();
  s.wheel = {};
  // Taken before the replay because the delta compares only the end points: from x 100 through 130
  // to 120 it is 20.
  Vector2 lastMouse = s.mousePosition;

  for (const Event& event : events) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, TouchEvent>) ApplyTouch(s, e);
          if constexpr (std::is_same_v<E, MouseMoveEvent>) s.mousePosition = e.position;
          if constexpr (std::is_same_v<E, MouseButtonEvent>) s.buttons.Apply(e.button, e.down);
          if constexpr (std::is_same_v<E, WheelEvent>) s.wheel += e.delta;
          if constexpr (std::is_same_v<E, KeyEvent>) s.keys.Apply(e.key, e.down);
          // Replaces the rate, which then stays until the next gyroscope event, whereas the wheel
          // adds up from zero each frame.
          if constexpr (std::is_same_v<E, GyroEvent>) s.gyroRate = e.rate;
        },
        event);
  }
  s.mouseDelta = s.mousePosition - lastMouse;
}

int32_t Input::TouchCount() { return static_cast<int32_t>(S().touches.size()); }

Touch Input::GetTouch(int32_t index) {
  State& s = S();
  // The index is a place in this frame's list, not a finger id, and can change when earlier
  // touches are removed.
  if (index < 0 || index >= TouchCount()) throw RangeError("GetTouch: no touch " + std::to_string(index));
  return s.touches[index];
}

List<Touch> Input::Touches() {
  List<Touch> touches;
  for (const Touch& touch : S().touches) touches.Add(touch);
  return touches;
}
Vector2 Input::MousePosition() { return S().mousePosition; }
Vector2 Input::MouseDelta() { return S().mouseDelta; }
Vector2 Input::MouseWheel() { return S().wheel; }
bool Input::IsMouseButtonHeld(MouseButton button) { return S().buttons.held.contains(button); }
bool Input::MouseButtonWentDown(MouseButton button) { return S().buttons.down.contains(button); }
bool Input::MouseButtonWentUp(MouseButton button) { return S().buttons.up.contains(button); }
bool Input::IsKeyHeld(Key key) { return S().keys.held.contains(key); }
bool Input::KeyWentDown(Key key) { return S().keys.down.contains(key); }
bool Input::KeyWentUp(Key key) { return S().keys.up.contains(key); }
bool Input::IsAnyKeyHeld() { return !S().keys.held.empty() || !S().buttons.held.empty(); }

bool Input::IsGyroEnabled() { return S().gyroEnabled; }
void Input::SetGyroEnabled(bool enabled) { S().gyroEnabled = enabled; }
// Rates are recorded even while switched off; only the reading is masked.
Vector3 Input::GyroRotationRate() { return S().gyroEnabled ? S().gyroRate : Vector3(); }

int32_t Input::ScreenWidth() {
  std::lock_guard guard(S().lock);
  return S().screenWidth;
}
int32_t Input::ScreenHeight() {
  std::lock_guard guard(S().lock);
  return S().screenHeight;
}
float Input::ScreenDpi() {
  std::lock_guard guard(S().lock);
  return S().screenDpi;
}

void Input::FeedTouch(int32_t fingerId, Vector2 position, TouchPhase phase) {
  Feed(TouchEvent{fingerId, position, phase});
}
void Input::FeedMouseMove(Vector2 position) { Feed(MouseMoveEvent{position}); }
void Input::FeedMouseButton(MouseButton button, bool down) {
  // Values outside the three known buttons are dropped here and never reach the queue.
  if (static_cast<int32_t>(button) < 0 || static_cast<int32_t>(button) >= kMouseButtons) return;
  Feed(MouseButtonEvent{button, down});
}
void Input::FeedMouseWheel(Vector2 delta) { Feed(WheelEvent{delta}); }
void Input::FeedKey(Key key, bool down) { Feed(KeyEvent{key, down}); }
void Input::FeedGyroRotationRate(Vector3 radiansPerSecond) { Feed(GyroEvent{radiansPerSecond}); }

void Input::SetScreen(int32_t width, int32_t height, float dpi) {
  State& s = S();
  std::lock_guard guard(s.lock);
  // Negative facts become 0, so a density of -1 reads as unknown.
  s.screenWidth = std::max(0, width);
  s.screenHeight = std::max(0, height);
  s.screenDpi = std::max(0.0f, dpi);
}

}  // namespace Engine
