/*
 * Writes curve values onto reflected component members and calls component methods by name as a
 * play head moves. Advance fires the events of the interval passed and samples the pose last, so
 * the pose overwrites what a handler wrote to an animated member. Sampling resolves each binding
 * anew, from path to object, to component, to member, and skips a target it can't find. An event
 * that no enabled component has a method for logs a warning.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/any.h"
#include "core/log.h"
#include "core/registry_call.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

constexpr size_t kMaxParts = 4;

/// A member's value as floats: one for numbers and booleans, two to four for vectors, quaternions and colours.
struct Floats {
  std::array<float, kMaxParts> parts{};
  size_t count = 0;
};

/// How many floats a value type holds, or 0 when curves cannot drive it.
size_t PartsOf(const TypeInfo& type) {
  if (type.kind != TypeKind::Value || !type.cpp) return 0;
  const std::type_info& cpp = *type.cpp;
  if (cpp == typeid(Vector2)) return 2;
  if (cpp == typeid(Vector3)) return 3;
  if (cpp == typeid(Vector4) || cpp == typeid(Quaternion) || cpp == typeid(Color)) return 4;
  return 0;
}

// Relies on the order of TypeKind: the range from Bool to Float64 counts as numeric, with Enum
// taken out.
bool IsNumber(TypeKind kind) { return kind >= TypeKind::Bool && kind <= TypeKind::Float64 && kind != TypeKind::Enum; }

Floats Decode(const TypeInfo& type, Arg value) {
  Floats floats;
  if (size_t parts = PartsOf(type)) {
    floats.count = parts;
    // Copies raw bytes, which needs the types listed in PartsOf to store their parts as
    // consecutive floats from the start of the object.
    std::memcpy(floats.parts.data(), value.value, parts * sizeof(float));
  } else if (type.kind == TypeKind::Bool) {
    floats = {{value.boolean ? 1.0f : 0.0f}, 1};
  } else if (type.kind == TypeKind::Float32 || type.kind == TypeKind::Float64) {
    floats = {{static_cast<float>(value.number)}, 1};
  } else {
    floats = {{static_cast<float>(value.integer)}, 1};
  }
  return floats;
}

/// Where one curve writes: a field, a property or a getter and setter pair, and which part of its value.
struct Member {
  const FieldInfo* field = nullptr;
  const MethodInfo* getter = nullptr;
  const MethodInfo* setter = nullptr;
  const TypeInfo* type = nullptr;
  int part = -1;  // -1: the whole value

  // A target counts only if it can be written: a field without a write function, or a property
  // lacking its getter or setter, is treated as not found.
  explicit operator bool() const { return type && (field ? field->write != nullptr : getter && setter); }

  Floats Read(Object& self) const {
    Arg arg = Arg::ObjectRef(&self);
    if (field) return Decode(*type, field->read(arg));
    Floats floats;
    CallFrame frame;
    frame.signature = &getter->signature;
    frame.self = arg;
    frame.context = &floats;
    // The getter hands its result to this callback rather than returning it. The lambda captures
    // nothing and reaches the local floats through the frame's context; index 0 is the result.
    frame.push = [](CallFrame& call, uint32_t index, const TypeInfo& pushed, Arg value) {
      if (index == 0) *static_cast<Floats*>(call.context) = Decode(pushed, value);
    };
    getter->invoke(frame);
    return floats;
  }

  void Write(Object& self, const Floats& floats) const {
    // The copy gives the argument mutable storage that lives until the field write or setter call
    // is over, since value points into it.
    std::array<float, kMaxParts> parts = floats.parts;
    Arg value;
    if (PartsOf(*type)) {
      value.value = parts.data();
    } else if (type->kind == TypeKind::Bool) {
      value = Arg::Boolean(floats.parts[0] > 0.5f);
    } else if (type->kind == TypeKind::Float32 || type->kind == TypeKind::Float64) {
      value = Arg::Number(floats.parts[0]);
    } else {
      // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
      value = Arg::Integer(static_cast<int64_t>(std::lround(floats.parts[0])));
    }
    Arg target = Arg::ObjectRef(&self);
    if (field) {
      field->write(target, value);
      return;
    }
    CallFrame frame;
    frame.signature = &setter->signature;
    frame.self = target;
    frame.args = &value;
    frame.count = 1;
    frame.push = [](CallFrame&, uint32_t, const TypeInfo&, Arg) {};
    setter->invoke(frame);
  }
};

// Returns -2 for an unknown suffix because -1 already means the whole value. "y" and "g" both give
// 1, whichever type the member has.
int PartIndex(std::string_view suffix) {
  static constexpr std::string_view kXyzw = "xyzw", kRgba = "rgba";
  if (suffix.size() != 1) return -2;
  if (size_t at = kXyzw.find(suffix[0]); at != std::string_view::npos) return static_cast<int>(at);
  if (size_t at = kRgba.find(suffix[0]); at != std::string_view::npos) return static_cast<int>(at);
  return -2;
}

// Takes the first instance method with the wanted number of parameters; a getter must also return
// something.
const MethodInfo* Accessor(const ClassInfo& cls, const std::string& name, uint16_t arguments) {
  for (const MethodInfo& method : cls.FindMethods(name))
    if (!method.IsStatic() && method.signature.params.size() == arguments &&
        (arguments == 1 || method.signature.result->kind != TypeKind::Void))
      return &method;
  return nullptr;
}

// A field wins over a property, and a property over an accessor pair. The path is cut at its first
// dot: "LocalPosition.x" gives "LocalPosition" and part 0, while a suffix such as "x.y" is
// refused.
Member Find(const ClassInfo& cls, const std::string& path) {
  Member member;
  std::string name = path;
  if (size_t dot = path.find('.'); dot != std::string::npos) {
    name = path.substr(0, dot);
    member.part = PartIndex(std::string_view(path).substr(dot + 1));
    if (member.part == -2) return {};
  }
  if (const FieldInfo* field = cls.FindField(name); field && !field->IsStatic()) {
    member.field = field;
    member.type = field->type;
  } else if (const PropertyInfo* property = cls.FindProperty(name); property && !property->IsStatic()) {
    member.getter = property->getter;
    member.setter = property->setter;
    member.type = property->type;
  } else {
    member.getter = Accessor(cls, name, 0);
    // The setter is matched by name and parameter count alone, and Write passes it a value of the
    // getter's type, so the two must agree.
    member.setter = Accessor(cls, "Set" + name, 1);
    if (member.getter) member.type = member.getter->signature.result;
  }
  if (!member.type || (!PartsOf(*member.type) && !IsNumber(member.type->kind))) return {};
  // Refuses ".z" on a Vector2 (part 2 of 2), and a suffix on a plain number, which has 0 parts.
  if (member.part >= 0 && static_cast<size_t>(member.part) >= PartsOf(*member.type)) return {};
  return member;
}

void Apply(const SceneObject& root, const CurveBinding& binding, float time) {
  Ref<SceneObject> object =
      binding.path.empty() ? Ref<SceneObject>(const_cast<SceneObject*>(&root)) : root.Find(binding.path);
  if (!object) return;
  const ClassInfo* cls = Registry::FindClass(binding.type);
  if (!cls) return;
  Ref<Component> component = object->FindComponent(cls);
  if (!component) return;
  Member member = Find(ClassOf(*component), binding.member);
  if (!member) return;
  float value = binding.curve.Evaluate(time);
  Floats floats;
  if (member.part >= 0) {
    // Reads the whole value first so that the other parts survive the write; separate curves for
    // x, y and z thus build on each other.
    floats = member.Read(*component);
    floats.parts[static_cast<size_t>(member.part)] = value;
  } else {
    floats = {{value}, 1};
  }
  member.Write(*component, floats);
}

/// The argument the event's method takes, by its first parameter.
std::vector<Any> ArgumentsFor(const ClassInfo& cls, const AnimationEvent& event) {
  // The first instance overload decides, and only its first parameter is looked at. Kinds without
  // a case of their own, such as integers and booleans, get the integer.
  for (const MethodInfo& method : cls.FindMethods(event.functionName)) {
    if (method.IsStatic()) continue;
    if (method.signature.params.empty()) return {};
    switch (method.signature.params[0].type->kind) {
      case TypeKind::Text: return {Any(event.stringParameter)};
      case TypeKind::Float32:
      case TypeKind::Float64: return {Any(static_cast<double>(event.floatParameter))};
      case TypeKind::Object: return {Any(Ref<Object>(const_cast<AnimationEvent*>(&event)))};
      default: return {Any(static_cast<int64_t>(event.intParameter))};
    }
  }
  return {};
}

void Fire(const SceneObject& root, const AnimationEvent& event) {
  // Keeps the event alive through the calls, as a handler may remove it from its clip.
  Ref<AnimationEvent> held(const_cast<AnimationEvent*>(&event));
  bool heard = false;
  List<Ref<Component>> components = root.FindComponents(&Component::StaticClass());
  for (const Ref<Component>& component : components) {
    // Tested just before each call, so a component that an earlier handler disabled is passed
    // over.
    if (!component || !component->IsEnabled()) continue;
    const ClassInfo& cls = ClassOf(*component);
    if (cls.FindMethods(event.functionName).empty()) continue;
    // Set before the call, so a handler that fails still counts as having heard the event.
    heard = true;
    Runtime::Guard("AnimationEvent", component.Get(), [&] {
      std::vector<Any> arguments = ArgumentsFor(cls, event);
      Reflect::Call(component, event.functionName, arguments);
    });
  }
  if (!heard)
    LogWarning("No component of \"" + root.Name() + "\" has the animation event's method " + event.functionName);
}

}  // namespace

void AnimationClip::SetCurve(const std::string& path, const std::string& type, const std::string& member,
                             const Curve& curve) {
  if (!curves) curves = List<Ref<CurveBinding>>();
  for (const Ref<CurveBinding>& binding : curves)
    if (binding && binding->path == path && binding->type == type && binding->member == member) {
      // Replaces the curve inside the existing binding, which keeps its place in the list and so
      // its turn in sampling.
      binding->curve = curve;
      return;
    }
  Ref<CurveBinding> binding = New<CurveBinding>();
  binding->path = path;
  binding->type = type;
  binding->member = member;
  binding->curve = curve;
  curves.Add(binding);
}

void AnimationClip::AddEvent(const Ref<AnimationEvent>& event) {
  if (!event) throw ArgumentError("an animation event is null");
  if (!events) events = List<Ref<AnimationEvent>>();
  // The new event goes behind those of equal time: a second event at 1.0 fires after the first.
  int index = 0;
  while (index < events.Count() && events[index] && events[index]->time <= event->time) ++index;
  events.Insert(index, event);
}

void AnimationClip::SampleAnimation(const Ref<SceneObject>& root, float time) const {
  if (!root || !curves) return;
  for (const Ref<CurveBinding>& binding : curves)
    if (binding) Runtime::Guard("AnimationClip.SampleAnimation", root.Get(), [&] { Apply(*root, *binding, time); });
}

void AnimationClip::FireEvents(const Ref<SceneObject>& root, float from, float to, bool includeFrom) const {
  if (!root || !events) return;
  for (const Ref<AnimationEvent>& event : events) {  // over a snapshot: an event may add others
    if (!event) continue;
    // Leaving out the start keeps adjoining steps from firing an event twice: one at 0.5 fires in
    // the step 0.4 to 0.5 and not in 0.5 to 0.6.
    bool after = includeFrom ? event->time >= from : event->time > from;
    if (after && event->time <= to && root) Fire(*root, *event);
  }
}

float AnimationClip::Advance(const Ref<SceneObject>& root, float from, float to, bool includeFrom) const {
  Ref<AnimationClip> self(const_cast<AnimationClip*>(this));  // an event may let go of the clip
  // A clip without length stays at time 0. Its events at 0 fire from there only with includeFrom,
  // so later frames don't repeat them.
  if (length <= 0.0f) {
    FireEvents(root, from, 0.0f, includeFrom);
    SampleAnimation(root, 0.0f);
    return 0.0f;
  }
  if (!loop) {
    // With length 1, a step from 0.9 to 1.3 ends at 1 and fires an event at 1. The next step
    // starts from 1 and covers an empty interval, so nothing repeats.
    float end = std::min(to, length);
    FireEvents(root, from, end, includeFrom);
    SampleAnimation(root, end);
    return end;
  }
  // Lap by lap, so that a step longer than the clip still fires each event once per lap it passes.
  constexpr int kMaxLaps = 1000;
  float head = from;
  // With length 1, a step from 0.8 to 2.3 fires (0.8, 1], then [0, 1], then [0, 0.3] after the
  // loop, and samples at 0.3. Landing exactly on the length fires the events there and those at 0,
  // and returns 0.
  for (int lap = 0; to >= length && lap < kMaxLaps; ++lap) {
    FireEvents(root, head, length, includeFrom);
    includeFrom = true;
    head = 0.0f;
    to -= length;
  }
  // Reached with whole laps left only after kMaxLaps; those laps fire nothing, and the remainder
  // puts the head back inside the clip.
  if (to >= length) to = std::fmod(to, length);
  FireEvents(root, head, to, includeFrom);
  SampleAnimation(root, to);
  return to;
}

}  // namespace Engine
