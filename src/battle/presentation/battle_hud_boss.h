#pragma once
// The boss HUD: a long HP pool cut into coloured layers, the current layer's bar over the one below, a trail per
// layer that drains after damage one layer at a time, and a "x{n}" label. In boss mode (scripted damage segments)
// the same bar counts the damage dealt upwards against the segments instead. The MP bar is a fill with a marker
// that follows it along curves.

#include <cstdint>

#include "battle/presentation/battle_hud.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class BattleHudBoss : public BattleHud {
  ORRIN_CLASS(BattleHudBoss, BattleHud);

 public:
  /// One image of the draw order and its key; the highest key is drawn on top.
  struct SortEntry {
    ORRIN_VALUE(SortEntry);
    float key = 0.0f;
    Ref<Engine::Image> image;
  };

  BattleHudBoss() = default;

  /// The value and trail bars of the layers: layer n uses entry n modulo the count.
  List<Ref<Engine::Image>> bar;
  List<Ref<Engine::Image>> bar_di;
  Ref<Engine::Image> hp_indicator;
  Ref<Engine::Image> mp_indicator;
  Ref<Engine::Text> layerText;
  /// From a fill fraction to a marker's height and y, and to the markers' shared x.
  Engine::Curve hp_indicator_height_curve;
  Engine::Curve hp_indicator_posy_curve;
  Engine::Curve mp_indicator_height_curve;
  Engine::Curve mp_indicator_posy_curve;
  Engine::Curve indicator_posx_curve;
  /// Where the trail is.
  float currentPercent = 0.0f;
  int32_t currentLayer = 0;
  /// Where the value is.
  float targetPercent = 0.0f;
  int32_t targetLayer = 0;
  double hpPerLayer = 0.0;
  NOT_STORED List<SortEntry> sortinglist;
  bool needSort = false;
  /// Trail layers per second.
  float hpSpeed = 1.0f;
  /// MP fill per second.
  float mpSpeed = 1.0f;

  void ResetHud() override;
  /// Normal mode: damage moves the value at once and the trail after it; heals and redraws move both. Boss mode:
  /// damage counts up, both jump, and the change is reported.
  void AnimateHp(int32_t deltaHp, uint32_t from, uint32_t caster, int32_t dmg) override;
  void AnimateMp(int32_t deltaMp) override;
  /// The boss bar has no shield.
  void AnimateSp(int32_t deltaSp) override;
  /// The boss bar keeps its authored scale.
  void SetScale(Engine::Vector3 scale) override;

  void ResetMp();
  void ResetHp();
  void ResetSp();
  void SetMp(float fraction);
  /// The layer of an HP value and the share left in it; an exact multiple of a layer shows the lower layer full.
  void GetLayerAndPercent(double value, OUT int32_t& layer, OUT float& percent);
  /// The segment of a damage total and the share of it dealt; the last segment always shows full.
  void GetBossLayerAndPercent(double value, OUT int32_t& layer, OUT float& percent);
  void SetCurrentLayer(int32_t layer, float percent);
  void SetTargetLayer(int32_t layer, float percent);
  void UpdateIndicator(const Ref<Engine::RectTransform>& marker, const Engine::Curve& heightCurve,
                       const Engine::Curve& posYCurve, float percent);
  float GetDistance(int32_t startLayer, float startPercent, int32_t endLayer, float endPercent);
  /// Null below layer 0.
  Ref<Engine::Image> GetHpBar(int32_t layer);
  Ref<Engine::Image> GetDiBar(int32_t layer);
  /// Draws the value over the trail over the layers below, and the label and markers on top.
  void Sort();

  void OnUpdate() override;
};

}  // namespace Orrin::Battle
