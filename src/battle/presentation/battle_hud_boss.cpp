/*
 * Cuts an HP value into a layer number and a share of that layer, and draws it as stacked fill
 * images. SetTargetLayer places the value and SetCurrentLayer the trail; after a normal hit
 * AnimateHp moves the value, leaves the trail where it was and picks a speed, and OnUpdate drains
 * the trail frame by frame. ResetHp has to run before normal hits, because it sets the layer size
 * they are cut by. Both setters raise needSort, so several changes before an update cost one
 * rebuild of the draw order, at the end of OnUpdate.
 */
#include "battle/presentation/battle_hud_boss.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/battle_event.h"
#include "battle/presentation/battle_hud_manager.h"
#include "core/format.h"
#include "engine/math/functions.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

using Engine::Image;

namespace {

/// A percent this close to 0 counts as an exact layer boundary: rounding must not show a full layer as the next
/// one empty.
constexpr double kBoundary = 1e-12;
/// The colour of the layer that shows through under the current one.
constexpr float kBelowShade = 0.37f;
/// Where the buff row goes in boss mode.
constexpr Engine::Vector3 kBossBuffListPosition{-111.0f, -173.0f, 0.0f};

/// The layer under `layer`; none under layer 0, so that no layer number wraps.
int32_t Below(int32_t layer) { return layer > 0 ? layer - 1 : -1; }

/// A layer number from a quotient, saturating at the ends of the range.
int32_t LayerOf(float quotient) {
  // Casting NaN or an out-of-range float to an integer is undefined in C++, so these cases leave
  // first. The largest int32_t rounds up to 2147483648 as a float, which no longer fits, hence >=
  // and not >.
  if (std::isnan(quotient)) return 0;
  if (quotient >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (quotient <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(quotient);
}

Ref<Image> LayerImage(const List<Ref<Image>>& images, int32_t layer) {
  // Below passes -1 for "no layer", which must not reach the modulo. With 3 images, layer 5 uses
  // entry 2 and layer 4 entry 1.
  if (layer < 0 || !images || images.Count() == 0) return nullptr;
  return images[layer % images.Count()];
}

/// Shows exactly `first` and `second` of `images`, writing only the flags that change.
void ShowOnly(const List<Ref<Image>>& images, const Ref<Image>& first, const Ref<Image>& second) {
  if (!images) return;
  for (const Ref<Image>& image : images) {
    // Empty entries are skipped before the comparison, since a null `second` would match them.
    if (!image) continue;
    const bool shown = image == first || image == second;
    if (image->Owner()->IsActiveSelf() != shown) image->Owner()->SetActive(shown);
  }
}

/// Layers on a list of bars: the bar of `layer` shows `percent`, the one below shows full beneath it.
void ShowLayer(const List<Ref<Image>>& images, int32_t layer, float percent) {
  Ref<Image> own = LayerImage(images, layer);
  // A full bar covers the one beneath, so the lower layer shows only while the current one is
  // partly empty.
  if (percent != 1.0f) {
    Ref<Image> below = LayerImage(images, Below(layer));
    ShowOnly(images, own, below);
    if (below && below->GetFillAmount() != 1.0f) below->SetFillAmount(1.0f);
  } else {
    ShowOnly(images, own, nullptr);
  }
  // Written after the lower bar: with a single image in the list both layers share it, and the
  // current layer's share must be the one that stays.
  if (own && own->GetFillAmount() != percent) own->SetFillAmount(percent);
}

void Tint(const Ref<Image>& image, float shade) {
  if (!image) return;
  Engine::Color color = image->GetColor();
  image->SetColor({shade, shade, shade, color.a});
}

void ToTop(const Ref<Engine::Component>& part) {
  if (!part) return;
  Ref<Engine::SceneObject> object = part->Owner();
  Ref<Engine::SceneObject> parent = object->GetParent();
  // The last sibling is drawn over the others, so calling this on several parts leaves the last
  // one on top.
  object->SetSiblingIndex(parent ? parent->ChildCount() - 1 : 0);
}

Ref<Engine::RectTransform> RectOf(const Ref<Engine::Component>& part) {
  return part ? Cast<Engine::RectTransform>(part->GetTransform()) : nullptr;
}

}  // namespace

// Needs a record with its bossHpData set, as both are read without a null test.
void BattleHudBoss::ResetHud() {
  HOOK(ResetHud);
  ResetMp();
  ResetHp();
  ResetSp();
  UpdateLevel(data->level);
  if (data->bossHpData->IsBoss()) {
    if (buffList) buffList->SetLocalPosition(kBossBuffListPosition);
    if (level) level->Owner()->SetActive(false);
  }
}

void BattleHudBoss::ResetMp() {
  HOOK(ResetMp);
  // A bar holds at most its whole: MP over the maximum shows full, and the update finds the bar where it should be.
  const float f = data->mp_max == 0.0f ? 0.0f : Engine::Clamp01(data->mp / data->mp_max);
  mp_size = f;
  mp = data->mp;
  SetMp(f);
}

void BattleHudBoss::ResetHp() {
  HOOK(ResetHp);
  // At least one layer, so a count of 0 gives one layer holding the whole pool. With hp_max 1000
  // and 4 layers, each holds 250.
  hpPerLayer = data->hp_max / std::max(data->layerCount, 1);
  int32_t layer = 0;
  float percent = 0.0f;
  if (data->bossHpData->IsBoss()) {
    // In boss mode `hp` holds the damage dealt so far, so a redraw starts the count again from 0.
    hp = 0.0;
    GetBossLayerAndPercent(0.0, layer, percent);
  } else {
    hp = data->hp;
    GetLayerAndPercent(hp, layer, percent);
  }
  SetCurrentLayer(layer, percent);
  SetTargetLayer(layer, percent);
  hp_size = percent;
}

void BattleHudBoss::ResetSp() { HOOK(ResetSp); }

void BattleHudBoss::SetMp(float fraction) {
  HOOK(SetMp, fraction);
  if (mp_bar) mp_bar->SetFillAmount(fraction);
  UpdateIndicator(RectOf(mp_indicator), mp_indicator_height_curve, mp_indicator_posy_curve, fraction);
}

void BattleHudBoss::GetLayerAndPercent(double value, int32_t& layer, float& percent) {
  HOOK(GetLayerAndPercent, value, layer, percent);
  if (hpPerLayer == 0.0) {
    // A record never filled has no layers to cut.
    layer = 0;
    percent = 0.0f;
    return;
  }
  // With 250 per layer, 600 gives floor(2.4) = layer 2 and a share of 100 / 250 = 0.4.
  layer = LayerOf(std::floor(static_cast<float>(value / hpPerLayer)));
  const double share = (value - hpPerLayer * layer) / hpPerLayer;
  percent = static_cast<float>(share);
  // 500 first gives layer 2 with share 0 and becomes layer 1 full; a full pool of 1000 likewise
  // becomes layer 3, not an empty layer 4. Layer 0 is left out, so 0 HP shows as empty.
  if (share < kBoundary && layer >= 1) {
    layer -= 1;
    percent = 1.0f;
  }
}

void BattleHudBoss::GetBossLayerAndPercent(double value, int32_t& layer, float& percent) {
  HOOK(GetBossLayerAndPercent, value, layer, percent);
  layer = 0;
  percent = 0.0f;
  const List<Ref<BossHpData>>& segments = data->bossHpData->data;
  for (int32_t i = 0; i < segments.Count(); ++i) {
    layer = i;
    // The last segment takes whatever no earlier one matched, and its bounds are not read. With no
    // segments the loop is skipped and the result stays layer 0, empty.
    if (i == segments.Count() - 1) {
      percent = 1.0f;
      break;
    }
    const Ref<BossHpData>& segment = segments[i];
    // The end is exclusive, so a boundary value opens the next segment: with 0 to 100 and 100 to
    // 300, a total of 100 gives layer 1 at 0, and 150 gives 50 / 200 = 0.25. A match also implies
    // hpEnd > hpStart, so the division is never by 0.
    if (segment->hpStart <= value && value < segment->hpEnd) {
      percent = static_cast<float>((value - segment->hpStart) / (segment->hpEnd - segment->hpStart));
      break;
    }
  }
}

void BattleHudBoss::SetCurrentLayer(int32_t layer, float percent) {
  HOOK(SetCurrentLayer, layer, percent);
  currentLayer = layer;
  currentPercent = percent;
  ShowLayer(bar_di, layer, percent);
  needSort = true;
}

void BattleHudBoss::SetTargetLayer(int32_t layer, float percent) {
  HOOK(SetTargetLayer, layer, percent);
  targetLayer = layer;
  targetPercent = percent;
  ShowLayer(bar, layer, percent);
  UpdateIndicator(RectOf(hp_indicator), hp_indicator_height_curve, hp_indicator_posy_curve, percent);
  if (layerText) {
    if (data->bossHpData->IsBoss()) {
      // Layers count up from 0 here, so the number equals the segments already passed, and the
      // first segment has no label.
      layerText->SetText(targetLayer != 0 ? Format("x{0}", targetLayer) : std::string());
    } else {
      // Layer 0 is the last one left and reads "x1". The sum is widened because a layer saturated
      // at the int32_t maximum would overflow.
      layerText->SetText(Format("x{0}", static_cast<int64_t>(targetLayer) + 1));
    }
  }
  needSort = true;
}

void BattleHudBoss::UpdateIndicator(const Ref<Engine::RectTransform>& marker, const Engine::Curve& heightCurve,
                                    const Engine::Curve& posYCurve, float percent) {
  HOOK(UpdateIndicator, marker, heightCurve, posYCurve, percent);
  if (!marker) return;
  // Only the height follows the curve; the width is written back as it is.
  marker->SetSize({marker->GetRect().width, heightCurve.Evaluate(percent)});
  marker->SetAnchoredPosition({indicator_posx_curve.Evaluate(percent), posYCurve.Evaluate(percent)});
}

float BattleHudBoss::GetDistance(int32_t startLayer, float startPercent, int32_t endLayer, float endPercent) {
  HOOK(GetDistance, startLayer, startPercent, endLayer, endPercent);
  // Signed, in layers: from layer 2 at 0.4 to layer 0 at 0.8 is -2 + 0.8 - 0.4 = -1.6. The
  // subtraction is done in 64 bits so that far-apart layers cannot overflow.
  return static_cast<float>(static_cast<int64_t>(endLayer) - startLayer) + endPercent - startPercent;
}

Ref<Image> BattleHudBoss::GetHpBar(int32_t layer) {
  HOOK(GetHpBar, layer);
  return LayerImage(bar, layer);
}

Ref<Image> BattleHudBoss::GetDiBar(int32_t layer) {
  HOOK(GetDiBar, layer);
  return LayerImage(bar_di, layer);
}

void BattleHudBoss::AnimateHp(int32_t deltaHp, uint32_t from, uint32_t caster, int32_t dmg) {
  HOOK(AnimateHp, deltaHp, from, caster, dmg);
  int32_t layer = 0;
  float percent = 0.0f;
  if (data->bossHpData->IsBoss()) {
    // Damage arrives negative and counts upwards, unscaled.
    hp = Clamp(hp - deltaHp, 0.0, data->hp_max);
    GetBossLayerAndPercent(hp, layer, percent);
    SetCurrentLayer(layer, percent);
    SetTargetLayer(layer, percent);
    if (BattleEvent::OnBattleBossHpChange.Count() > 0)
      BattleEvent::OnBattleBossHpChange.Raise(deltaHp, hp, data->hp_max);
    return;
  }
  // For large-HP records one unit of `hp` stands for 1000 units of the delta, so -5000 takes off
  // 5.
  const double d = data->isLargeHp ? deltaHp * 0.001 : static_cast<double>(deltaHp);
  hp = Clamp(hp + d, 0.0, data->hp_max);
  GetLayerAndPercent(hp, layer, percent);
  // A heal, or a change of 0, also ends a drain still under way, as the trail jumps to the value.
  if (deltaHp >= 0) {
    SetCurrentLayer(layer, percent);
    SetTargetLayer(layer, percent);
    return;
  }
  // The trail is redrawn where it stands, so a second hit during a drain continues from there.
  SetCurrentLayer(currentLayer, currentPercent);
  SetTargetLayer(layer, percent);
  const float distance = std::abs(GetDistance(currentLayer, currentPercent, layer, percent));
  // The max form of distance / min(distance / speed, longest time), which a distance of 0 would make 0 / 0.
  if (distance > 0.0f) {
    const float speed = manager && manager->style ? manager->style->bossHpAnimSpeed : 0.5f;
    const float longest = manager && manager->style ? manager->style->bossHpAnimMaxTime : 1.0f;
    // A short way runs at the style's speed, a long one fast enough to finish in about `longest`
    // seconds: 1.6 layers with speed 0.5 and longest 1 gives 1.6 per second.
    hpSpeed = std::max(speed, distance / longest);
  }
}

void BattleHudBoss::AnimateMp(int32_t deltaMp) {
  HOOK(AnimateMp, deltaMp);
  mp = static_cast<float>(Clamp(mp + static_cast<float>(deltaMp), 0.0, data->mp_max));
  mp_size = data->mp_max == 0.0f ? 0.0f : mp / data->mp_max;
  // Measured from the fill on screen, so a change during a move sets its speed from the way still
  // to go. Without a bar the distance is 0 and the speed stays as it was.
  const float distance = std::abs(mp_size - (mp_bar ? mp_bar->GetFillAmount() : mp_size));
  if (distance > 0.0f) {
    const float speed = manager && manager->style ? manager->style->bossMpAnimSpeed : 0.5f;
    const float longest = manager && manager->style ? manager->style->bossMpAnimMaxTime : 1.0f;
    mpSpeed = std::max(speed, distance / longest);
  }
}

void BattleHudBoss::AnimateSp(int32_t deltaSp) { HOOK(AnimateSp, deltaSp); }

void BattleHudBoss::SetScale(Engine::Vector3 scale) { HOOK(SetScale, scale); }

void BattleHudBoss::OnUpdate() {
  HOOK(OnUpdate);
  if (!data) return;
  const float dt = Engine::Time::DeltaTime();
  if (targetLayer == currentLayer) {
    if (currentPercent != targetPercent)
      SetCurrentLayer(currentLayer, MoveTowards(currentPercent, targetPercent, hpSpeed * dt));
  } else {
    // While the value is in another layer, the trail heads for the bottom of its own layer, not
    // for targetPercent.
    const float p = MoveTowards(currentPercent, 0.0f, hpSpeed * dt);
    if (p != 0.0f) {
      SetCurrentLayer(currentLayer, p);
    } else {
      // The emptied layer gives way to the full one below, and whatever was left of this frame's
      // step is dropped. The test above needs MoveTowards to return exactly 0 on arrival.
      SetCurrentLayer(Below(currentLayer), 1.0f);
    }
  }
  if (mp_bar && mp_bar->GetFillAmount() != mp_size) SetMp(MoveTowards(mp_bar->GetFillAmount(), mp_size, mpSpeed * dt));
  if (needSort) {
    Sort();
    needSort = false;
  }
}

void BattleHudBoss::Sort() {
  HOOK(Sort);
  sortinglist.Clear();
  Ref<Image> value = GetHpBar(targetLayer);
  Ref<Image> valueBelow = GetHpBar(Below(targetLayer));
  Ref<Image> trail = GetDiBar(currentLayer);
  Ref<Image> trailBelow = GetDiBar(Below(currentLayer));
  Tint(value, 1.0f);
  Tint(valueBelow, kBelowShade);
  // The half steps put a value between trails: with both at layer 2 the order upwards is 1 (trail
  // below), 1.5, 2, 2.5 (value). With the value at layer 0 and the trail still at 2, the trail
  // lies over it.
  sortinglist.Add({static_cast<float>(targetLayer) + 0.5f, value});
  sortinglist.Add({static_cast<float>(targetLayer) - 0.5f, valueBelow});
  sortinglist.Add({static_cast<float>(currentLayer), trail});
  sortinglist.Add({static_cast<float>(currentLayer) - 1.0f, trailBelow});
  // The comparison has no result for equal keys, so it relies on the half steps to keep value and
  // trail keys apart.
  sortinglist.Sort([](const SortEntry& a, const SortEntry& b) { return a.key < b.key ? -1 : 1; });
  // Ascending order matters, because each call puts its image above the ones before; the label and
  // markers follow for the same reason.
  for (const SortEntry& entry : sortinglist) ToTop(entry.image);
  ToTop(layerText);
  ToTop(hp_indicator);
  ToTop(mp_indicator);
}

}  // namespace Orrin::Battle
