#pragma once
// Components that the class registry knows, for the parts of the scene that work by name: delayed calls, adding
// by class, letting go of references, and copies.

#include "core/callback.h"
#include "core/event.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Engine::Testing {

/// Something shared rather than copied, as an asset is.
class SharedThing : public Object {
  ORRIN_CLASS(SharedThing, Object);
};

/// Counts the calls of a method that delayed calls reach by name.
class Clicker : public Component {
  ORRIN_CLASS(Clicker, Component);

 public:
  Clicker() = default;
  int clicks = 0;
  void SingleClick() {
    HOOK(SingleClick);
    ++clicks;
  }
};

/// Holds references of every kind into its tree and out of it.
class Linked : public Component {
  ORRIN_CLASS(Linked, Component);

 public:
  Ref<SceneObject> target;
  Ref<Component> partner;
  Ref<SharedThing> shared;
  List<Ref<SceneObject>> others;
  Callback<void()> onPoke;
  Event<void()> poked;
  int32_t count = 0;
  std::string label;
  NOT_STORED int32_t runtime = 0;
  STORED Vector3 offset;
  HOST_ONLY NOT_STORED int* deaths = nullptr;

  NOT_STORED int32_t created = 0;

  Linked() = default;
  ~Linked() override {
    if (deaths) ++*deaths;
  }
  void OnCreate() override {
    HOOK(OnCreate);
    created = partner && Cast<Linked>(partner) ? 2 : 1;  // 2: its partner already existed
  }
};

}  // namespace Engine::Testing

namespace Engine::Testing {

/// A component whose construction a test can make fail, as a script's constructor hook may.
class Fragile : public Component {
  ORRIN_CLASS(Fragile, Component);

 public:
  Fragile() = default;
};

}  // namespace Engine::Testing
