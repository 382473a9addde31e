#pragma once
// The values a participant hands to the HUD of its slot: filled from the scripts through the participant, read by
// the HUD and the boss bar when they reset.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Battle {

/// One segment [hpStart, hpEnd) of the damage a boss fight counts upwards.
class BossHpData : public Object {
  ORRIN_CLASS(BossHpData, Object);

 public:
  BossHpData() = default;
  BossHpData(double start, double end) : hpStart(start), hpEnd(end) {}

  double hpStart = 0.0;
  double hpEnd = 0.0;
};

/// The boss-mode part of a HUD record: whether the participant is a boss and its scripted damage segments.
class BattleHudBossHpData : public Object {
  ORRIN_CLASS(BattleHudBossHpData, Object);

 public:
  BattleHudBossHpData() = default;

  bool isBoss = false;
  /// In the order the scripts added them.
  List<Ref<BossHpData>> data;

  void AddData(const Ref<BossHpData>& segment);
  /// Boss mode needs the flag and at least one segment; without segments a boss bar runs in normal mode.
  bool IsBoss();
};

/// What the HUD of one participant shows.
class BattleHudData : public Object {
  ORRIN_CLASS(BattleHudData, Object);

 public:
  BattleHudData() = default;

  double hp = 0.0;
  /// At least 1 as the participant sets it; 0 until then, which the bars read as empty.
  double hp_max = 0.0;
  float mp = 0.0f;
  float mp_max = 0.0f;
  float sp = 0.0f;
  float sp_max = 0.0f;
  /// HP layers of a boss bar.
  int32_t layerCount = 0;
  int32_t level = 0;
  /// Not shown.
  std::string faction;
  /// HP changes and absolute HP values given to the HUD are in thousandths; the record itself stays unscaled.
  bool isLargeHp = false;
  Ref<BattleHudBossHpData> bossHpData = New<BattleHudBossHpData>();
};

}  // namespace Orrin::Battle
