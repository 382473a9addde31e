#pragma once
// The small episodes that carry the values of a hit or of a state change to the screen and to the scripts: damage
// counts, HUD changes, floating texts, buff icons, property changes, speech bubbles and weapon power. Each loads
// nothing, is never playing and never holds the battle: playing one is one immediate action. A participant that is
// missing ends the play after the player's log line, unless a class says otherwise.

#include <cstdint>
#include <string>

#include "battle/buff_operation.h"
#include "battle/episode.h"
#include "core/reflect.h"
#include "engine/math/vector.h"

namespace Orrin::Battle {

/// Reports a hit's damage to the scripts.
class EpisodeCountDamage : public Episode {
  ORRIN_CLASS(EpisodeCountDamage, Episode);

 public:
  EpisodeCountDamage() = default;

  uint32_t caster = 0;
  uint32_t from = 0;
  int32_t damage = 0;

  void Play(bool main) override;
};

/// Animates the changes of a participant's HUD bars.
class EpisodeHud : public Episode {
  ORRIN_CLASS(EpisodeHud, Episode);

 public:
  EpisodeHud() = default;

  uint32_t from = 0;
  uint32_t caster = 0;
  int32_t deltaHP = 0;
  int32_t deltaMP = 0;
  int32_t deltaSP = 0;
  int32_t dmg = 0;

  /// Only the bars whose delta is not 0 move.
  void Play(bool main) override;
};

/// Sets a participant's hit points on its HUD.
class EpisodeHp : public Episode {
  ORRIN_CLASS(EpisodeHp, Episode);

 public:
  EpisodeHp() = default;

  uint32_t caster = 0;
  double hp = 0.0;

  void Play(bool main) override;
};

/// Sets a participant's maximum hit points on its HUD.
class EpisodeMaxHp : public Episode {
  ORRIN_CLASS(EpisodeMaxHp, Episode);

 public:
  EpisodeMaxHp() = default;

  uint32_t caster = 0;
  double maxhp = 0.0;

  void Play(bool main) override;
};

/// Shows a floating text at a participant.
class EpisodeFloatText : public Episode {
  ORRIN_CLASS(EpisodeFloatText, Episode);

 public:
  EpisodeFloatText() = default;

  uint32_t caster = 0;
  std::string style;
  std::string text;
  /// Seconds before the text shows.
  float delay = 0.0f;
  Engine::Vector2 offset;

  void Play(bool main) override;
};

/// Adds or removes a buff icon on a participant's HUD.
class EpisodeBuffHud : public Episode {
  ORRIN_CLASS(EpisodeBuffHud, Episode);

 public:
  EpisodeBuffHud() = default;

  uint32_t caster = 0;
  int32_t buffId = 0;
  std::string icon;
  BuffOperation operation = BuffOperation::Default;

  /// A removal is reported to the scripts ("removeBuff#<caster>#<buff>") even when the participant is missing.
  void Play(bool main) override;
};

/// Reports a change of a participant's properties to the scripts.
class EpisodeRoleProp : public Episode {
  ORRIN_CLASS(EpisodeRoleProp, Episode);

 public:
  EpisodeRoleProp() = default;

  uint32_t casterID = 0;
  double propId = 0.0;
  double prop1 = 0.0;
  double prop2 = 0.0;
  double prop3 = 0.0;

  void Play(bool main) override;
};

/// Shows a speech bubble at a participant, with an optional sound.
class EpisodeTalkingBubble : public Episode {
  ORRIN_CLASS(EpisodeTalkingBubble, Episode);

 public:
  EpisodeTalkingBubble() = default;

  uint32_t caster = 0;
  std::string text;
  /// 0: no sound.
  int32_t soundID = 0;

  void Play(bool main) override;
};

/// Reports a change of a weapon's power to the scripts ("<value>#<weapon>").
class EpisodeWeaponHub : public Episode {
  ORRIN_CLASS(EpisodeWeaponHub, Episode);

 public:
  EpisodeWeaponHub() = default;

  uint32_t caster = 0;
  int32_t value = 0;
  /// Recorded only.
  uint32_t masterId = 0;

  void Play(bool main) override;
};

}  // namespace Orrin::Battle
