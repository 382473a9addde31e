#pragma once
// Animation clips: curves over the reflected members of an object tree, and events that call a component method by
// name at a point of the clip's time.
//
// A curve names its target by a path of child names below the animated object ("" for the object itself), the
// component's class ("Engine.Transform"), and a member of it: a field, a property, or a getter and setter pair
// ("LocalPosition" reads `LocalPosition()` and writes `SetLocalPosition()`), with ".x", ".y", ".z", ".w" (or ".r",
// ".g", ".b", ".a") for one part of a vector, quaternion or colour. Numbers and booleans (above one half is true)
// are animated whole. A target that is missing is skipped.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/curve.h"

namespace Engine {

class SceneObject;

/// One animated member and its curve.
class CurveBinding : public Object {
  ORRIN_CLASS(CurveBinding, Object);

 public:
  CurveBinding() = default;

  /// Child names separated by "/" below the animated object; "" for the object itself.
  std::string path;
  /// The component's full class name.
  std::string type;
  /// The member, with a part suffix for vectors and colours ("LocalPosition.x").
  std::string member;
  Curve curve;
};

/// A point of a clip's time at which the player calls `functionName` on every component of the animated object
/// that has it. The method takes nothing, the text, the float, the integer, or the event itself, as its first
/// parameter says.
class AnimationEvent : public Object {
  ORRIN_CLASS(AnimationEvent, Object);

 public:
  AnimationEvent() = default;

  float time = 0.0f;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int32_t intParameter = 0;
};

class AnimationClip : public Asset {
  ORRIN_CLASS(AnimationClip, Asset);

 public:
  AnimationClip() = default;

  /// Seconds; a clip's time runs from 0 to its length.
  float length = 1.0f;
  /// A looping clip starts over at its end; another holds its last pose.
  bool loop = false;
  List<Ref<CurveBinding>> curves;
  /// In time order; `AddEvent` keeps them so.
  List<Ref<AnimationEvent>> events;

  /// Sets the curve of one member, replacing the one it had.
  void SetCurve(const std::string& path, const std::string& type, const std::string& member, const Curve& curve);
  /// Adds an event in time order; also while the clip plays.
  void AddEvent(const Ref<AnimationEvent>& event);
  /// Writes every curve's value at `time` (seconds) onto the tree below `root`.
  void SampleAnimation(const Ref<SceneObject>& root, float time) const;
  /// Calls the events in (from, to] of the clip's time on `root`'s components; with `includeFrom`, [from, to].
  /// A looping player calls it once per lap.
  void FireEvents(const Ref<SceneObject>& root, float from, float to, bool includeFrom = false) const;
  /// What the players do each frame: moves a play head from `from` to `to` seconds, firing the events passed on the
  /// way (each once per lap of a looping clip, whatever the step; with `includeFrom`, also those at `from`), samples
  /// the pose, and returns where the head stands: within the clip for a loop, at most `length` otherwise.
  HOST_ONLY float Advance(const Ref<SceneObject>& root, float from, float to, bool includeFrom) const;
};

}  // namespace Engine
