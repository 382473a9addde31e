/*
 * Offers a float, an integer, a flag and a colour as values to animate, and methods that append
 * their name and argument to one shared list, so a test can read which handlers ran, with what and
 * in which order.
 */
#pragma once
// A component that animation clips drive and whose methods their events call.

#include <string>
#include <vector>

#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"

namespace Engine::Testing {

class Animated : public Component {
  ORRIN_CLASS(Animated, Component);

 public:
  Animated() = default;

  float alpha = 0.0f;
  int32_t frame = 0;
  bool visible = false;
  Color tint;
  // Grows with each handler call, for example "Count 3" for Count(3), and is not cleared by this
  // class.
  HOST_ONLY NOT_STORED std::vector<std::string> heard;

  void Hit() { heard.push_back("Hit"); }
  void Say(const std::string& text) { heard.push_back("Say " + text); }
  void Count(int32_t count) { heard.push_back("Count " + std::to_string(count)); }
  void OnAnimEvent(const Ref<AnimationEvent>& event) { heard.push_back("Event " + event->stringParameter); }
};

}  // namespace Engine::Testing
