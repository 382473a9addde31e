#pragma once
// Reflected classes that the content tests author: a component with a field of every kind, a smaller one to refer
// to, and a data asset.

#include <cstdint>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/event.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Engine::Testing {

enum class Rarity { Common, Rare = 3 };

struct Stat {
  ORRIN_VALUE(Stat);
  std::string name;
  int32_t value = 0;
};

class Badge : public Component {
  ORRIN_CLASS(Badge, Component);

 public:
  Badge() = default;
  int32_t level = 0;
};

class Slot : public Component {
  ORRIN_CLASS(Slot, Component);

 public:
  Slot() = default;

  float speed = 1.0f;
  int8_t small = 0;
  bool locked = false;
  std::string title;
  Rarity rarity = Rarity::Common;
  Vector3 offset;
  Color tint;
  Curve fade;
  Stat stat;
  List<Stat> stats;
  List<int32_t> numbers;
  Map<std::string, int32_t> weights;
  Ref<SceneObject> icon;
  Ref<Badge> badge;
  Ref<Texture> picture;
  Event<void()> onPress;
  Event<void(int32_t)> onCount;
  NOT_STORED int32_t pressed = 0;
  NOT_STORED int32_t counted = 0;

  NO_HOOK void Press() { ++pressed; }
  NO_HOOK void Count(int32_t by) { counted += by; }
  NO_HOOK int32_t Secret() const { return secret_; }

 private:
  STORED int32_t secret_ = 0;
};

/// A data asset that notes what the engine tells it, with the name it was given in content.
class Journal : public DataAsset {
  ORRIN_CLASS(Journal, DataAsset);

 public:
  Journal() = default;
  std::string label;
  Ref<Journal> other;
  HOST_ONLY static inline std::vector<std::string> heard;

  NO_HOOK void OnLoad() override { heard.push_back("load " + label + (other ? " with " + other->label : "")); }
  NO_HOOK void OnUnload() override { heard.push_back("unload " + label); }
  NO_HOOK void OnDestroy() override { heard.push_back("destroy " + label); }
};

class Settings : public DataAsset {
  ORRIN_CLASS(Settings, DataAsset);

 public:
  Settings() = default;
  List<std::string> names;
  std::string label;
};

}  // namespace Engine::Testing
