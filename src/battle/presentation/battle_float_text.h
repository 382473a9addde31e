#pragma once
// Floating combat text: the authored styles, their collection and marker sprites, and the record of one live text
// that follows its scene node on screen while its style's clip plays on it.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

/// How one kind of floating text looks and moves.
class BattleFloatTextStyle : public Engine::DataAsset {
  ORRIN_CLASS(BattleFloatTextStyle, Engine::DataAsset);

 public:
  /// What a scale rule measures.
  enum class PlayerProperty : int32_t { Unknown = 0, HP = 1, Segment = 2 };
  /// When a text ends: with its clip, or after a fixed time.
  enum class AnimationDuration : int32_t { Animation = 0, FixedTime = 1 };

  /// Values up to `max` get `scale`.
  struct ScaleRange {
    ORRIN_VALUE(ScaleRange);
    float max = 1.0f;
    float scale = 1.0f;
  };

  /// A scale rule: the first range at or above the measured value gives the scale; -1 passes on to the next rule.
  struct ScaleInfo {
    ORRIN_VALUE(ScaleInfo);
    PlayerProperty playerProperty = PlayerProperty::Unknown;
    bool enable = false;
    List<ScaleRange> scaleRanges = nullptr;
  };

  struct AnimationInfo {
    ORRIN_VALUE(AnimationInfo);
    AnimationDuration durationType = AnimationDuration::Animation;
    /// Seconds a `FixedTime` text lives; -1 keeps it for ever.
    float duration = 1.0f;
  };

  BattleFloatTextStyle() = default;

  /// The look-up key.
  std::string styleName;
  Ref<Engine::Font> font;
  Engine::Color color = Engine::Color::White();
  /// Used only when above 0.
  int32_t fontSize = 0;
  /// Sampled on the text each frame.
  Ref<Engine::AnimationClip> animation;
  List<ScaleInfo> scaleInfos = nullptr;
  /// The last chosen scale. It stays in the shared style, so a later text that makes no choice keeps it.
  Engine::Vector3 scale = Engine::Vector3::One();
  /// Name of a marker sprite in the manager's identify set, or empty.
  std::string identifyingName;
  AnimationInfo animationInfo;

  PROPERTY Engine::Vector3 GetScale();
  PROPERTY void SetScale(Engine::Vector3 value);
};

/// The styles of a battle scene by name; a later style of a taken name replaces the earlier one.
class BattleFloatTextStyleCollection : public Engine::DataAsset {
  ORRIN_CLASS(BattleFloatTextStyleCollection, Engine::DataAsset);

 public:
  BattleFloatTextStyleCollection() = default;

  List<Ref<BattleFloatTextStyle>> styles;
  NOT_STORED Map<std::string, Ref<BattleFloatTextStyle>> stylesmap;

  void OnEnable();
  /// Null, with a logged error, when no style has that name.
  Ref<BattleFloatTextStyle> GetStyleByName(const std::string& name);

 private:
  bool enabled_ = false;
};

/// A marker sprite by name.
class IdentifyingInfo : public Object {
  ORRIN_CLASS(IdentifyingInfo, Object);

 public:
  IdentifyingInfo() = default;

  std::string name;
  Ref<Engine::Sprite> sprite;
};

/// Marker sprites by name; later entries of a taken name replace earlier ones.
class BattleAssetIdentifyCollection : public Engine::DataAsset {
  ORRIN_CLASS(BattleAssetIdentifyCollection, Engine::DataAsset);

 public:
  BattleAssetIdentifyCollection() = default;

  List<Ref<IdentifyingInfo>> identifyingSet;
  NOT_STORED Map<std::string, Ref<IdentifyingInfo>> identifyingMap;

  void OnEnable();
  /// Null when absent.
  Ref<IdentifyingInfo> GetAssetByName(const std::string& name);

 private:
  bool enabled_ = false;
};

/// One live text: pooled by the manager, bound to a text object and the scene node it floats over.
class BattleFloatText : public Object {
  ORRIN_CLASS(BattleFloatText, Object);

 public:
  BattleFloatText() = default;

  Ref<BattleFloatTextStyle> style;
  /// The text object, its first child (which the clip animates) and its rectangle.
  Ref<Engine::SceneObject> root;
  Ref<Engine::SceneObject> animated;
  Ref<Engine::RectTransform> rect;
  /// The scene node the text follows.
  Ref<Engine::Transform> binded;
  /// Added to the screen-matched position.
  Engine::Vector2 offset;
  /// Seconds since the clip started; negative while a delay runs.
  float timeElapsed = 0.0f;
  /// The node's world position at the last placement.
  Engine::Vector3 prePosition;
  bool hasSyncPosition = false;
  int32_t uuid = -1;
  /// The second style of a multi-hit text; its clip, timing and scale win.
  Ref<BattleFloatTextStyle> multiStyle;
  Engine::Vector3 localScale = Engine::Vector3::One();
  Engine::Vector3 tmpLocalScale = Engine::Vector3::One();
  /// The sampled scale is multiplied by `localScale`.
  bool needScale = false;

  void Bind(const Ref<BattleFloatTextStyle>& mainStyle, const Ref<Engine::SceneObject>& go,
            const Ref<Engine::Transform>& node, const std::string& text, float delay, bool revert,
            Engine::Vector2 textOffset, const Ref<BattleFloatTextStyle>& multi);
  /// Shows the marker sprite.
  void SetIdentifying(const Ref<IdentifyingInfo>& info);
  /// Forgets the binding and returns the text object.
  Ref<Engine::SceneObject> Unbind();
  /// One frame; true when the text is finished.
  bool Update(float dt, const Ref<Engine::Camera>& camera);
};

}  // namespace Orrin::Battle
