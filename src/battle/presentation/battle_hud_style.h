#pragma once

#include <cstdint>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/vector.h"
#include "engine/scene/scene_object.h"
#include "ui/assets/asset_lists.h"

namespace Orrin::Battle {

/// The speeds, thresholds, templates and default bar direction that every HUD of a battle scene shares.
class BattleHudStyle : public Engine::DataAsset {
  ORRIN_CLASS(BattleHudStyle, Engine::DataAsset);

 public:
  /// How a bar carries its value.
  enum class Direction : int32_t {
    Default = 0,     // never resized
    Horizontal = 1,  // in its width
    Vertical = 2,    // in its height
    Fill = 3,        // in its image's fill amount, 0 to 1
  };

  BattleHudStyle() = default;

  /// Buff icon sprites by name.
  Ref<UI::SpriteAssets> buffIcons;
  /// Trail, MP and SP bars move this many full lengths per second.
  float animatSpeed = 0.5f;
  /// The manager's bar alpha rises this much per second while fading in.
  float fadeSpeed = 0.5f;
  /// Boss bar trail: layers per second at least, and the longest a drain may take.
  float bossHpAnimSpeed = 0.5f;
  float bossHpAnimMaxTime = 1.0f;
  float bossMpAnimSpeed = 0.5f;
  float bossMpAnimMaxTime = 1.0f;
  Ref<Engine::SceneObject> buffTemplate;
  /// Shown while MP is full, at `mpEffectOffset` under the HUD's root.
  Ref<Engine::SceneObject> mpEffect;
  Engine::Vector3 mpEffectOffset;
  /// Shown while the HP fraction is below `hpWarningMinLimit`.
  Ref<Engine::SceneObject> hpWarningEffect;
  float hpWarningMinLimit = 0.3f;
  Engine::Vector3 hpWarningEffectOffset;
  /// Lets the graphics marked for it blink while HP is low.
  bool enableHpWarningBlink = false;
  /// In fill mode, HP and shield together above this fraction show the shield bar full.
  float spAnimateMaxLimit = 2.0f;
  Direction direction = Direction::Horizontal;
};

}  // namespace Orrin::Battle
