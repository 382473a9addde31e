/*
 * Shows one actor's HP, MP and shield bars, its warning effects and its buff icons. The change
 * methods update the shown value and a target size, and OnUpdate then moves the slower images
 * towards that target. The layout from direction() decides whether a size is a width, a height or
 * a fill share, so a target must be read in the layout that wrote it. SetData has to come before
 * ResetHud and the change methods, which read the record unchecked, and OnCreate before the fill
 * layout's shield code, which needs spFillHelp. Clear gives back pooled objects and restores
 * materials.
 */
#include "battle/presentation/battle_hud.h"

#include <cmath>

#include "base/scene_object_pool.h"
#include "battle/presentation/battle_hud_manager.h"
#include "core/format.h"
#include "core/log.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

using Base::PoolType;
using Base::SceneObjectPool;
using Engine::Color;
using Engine::Image;
using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;

namespace {

/// Pooled effects show at this scale under the HUD's root, whose canvas units are small.
constexpr float kEffectScale = 100.0f;
/// A living actor always shows at least this share of its HP bar.
constexpr float kMinLivingFraction = 0.01f;
// A material without this property is never switched to blinking; the property and the keyword are
// set together.
constexpr const char* kBlinkProperty = "_UseUIBlink";
constexpr const char* kBlinkKeyword = "UI_BLINK";

// A record that was never filled has maxima of 0: its bars read as empty instead of NaN.
double Fraction(double value, double max) { return max == 0.0 ? 0.0 : value / max; }
float Fraction(float value, float max) { return max == 0.0f ? 0.0f : value / max; }

float Width(const Ref<Image>& image) { return image->GetRectTransform()->GetRect().width; }
float Height(const Ref<Image>& image) { return image->GetRectTransform()->GetRect().height; }

// Skips the call when the object already has the wanted state; a null object is ignored.
void SetActiveIfChanged(const Ref<Engine::SceneObject>& object, bool active) {
  if (object && object->IsActiveSelf() != active) object->SetActive(active);
}

// The whole local placement is written, since a pooled effect may still have that of its last use.
// Returns the same object.
Ref<Engine::SceneObject> PlaceEffect(const Ref<Engine::SceneObject>& effect, Vector3 offset) {
  Ref<Engine::Transform> transform = effect->GetTransform();
  transform->SetLocalPosition(offset);
  transform->SetLocalScale({kEffectScale, kEffectScale, kEffectScale});
  transform->SetLocalRotation(Engine::Quaternion::Identity());
  return effect;
}

Ref<Engine::SceneObject> OwnerOf(const Ref<Engine::Transform>& transform) {
  return transform ? transform->Owner() : nullptr;
}

}  // namespace

// ImageFillHelp

void BattleHud::ImageFillHelp::SetFillTarget(float target) {
  HOOK(SetFillTarget, target);
  fillTarget = target;
}

// The limit is the HP share, which UpdateFill subtracts once HP and shield together pass 1.
void BattleHud::ImageFillHelp::SetHorizontalChangeOriginLimit(float limit) {
  HOOK(SetHorizontalChangeOriginLimit, limit);
  horizontalChangeOriginLimit = limit;
}

float BattleHud::ImageFillHelp::UpdateFillAmount(float current, float target, float delta) {
  HOOK(UpdateFillAmount, current, target, delta);
  return BattleHud::MoveTowards(current, target, delta);
}

void BattleHud::ImageFillHelp::UpdateFill() {
  HOOK(UpdateFill);
  // Exact comparison is enough, because MoveTowards ends on the target itself rather than near it.
  if (curFillAmount == fillTarget) return;
  // Advances before the image is checked, so the value reaches its target even without a usable
  // image and the error below stops repeating.
  curFillAmount = UpdateFillAmount(curFillAmount, fillTarget, animateSpeed * Engine::Time::DeltaTime());
  if (!image) return;
  if (image->GetFillMethod() != Engine::FillMethod::Horizontal) {
    LogError("sp do not supported fill method:" + ToText(image->GetFillMethod()));
    return;
  }
  Ref<Engine::SceneObject> object = image->Owner();
  float fill;
  if (curFillAmount > 1.0f) {
    // The shield overflows the HP bar: drawn over it, from the right end.
    image->SetFillOrigin(static_cast<int32_t>(Engine::FillOrigin::Origin1));
    object->SetSiblingIndex(object->GetParent() ? object->GetParent()->ChildCount() - 1 : 0);
    // With HP at 0.8 and a shield of 0.5, curFillAmount ends at 1.3 and the image fills 1.3 - 0.8
    // = 0.5 from the right. Above animateMaxLimit the whole bar is filled.
    fill = curFillAmount > animateMaxLimit
               ? 1.0f
               : static_cast<float>(BattleHud::Clamp(curFillAmount - horizontalChangeOriginLimit, 0.0, 1.0));
  } else {
    // Under the HP bar, which covers its first part.
    image->SetFillOrigin(static_cast<int32_t>(Engine::FillOrigin::Origin0));
    object->SetSiblingIndex(0);
    // With HP at 0.6 and a shield of 0.2 the image fills 0.8 from the left, and the part beyond
    // 0.6 stays visible.
    fill = curFillAmount;
  }
  image->SetFillAmount(fill);
  // What the image shows, at most 1, whereas curFillAmount may be above 1.
  fillAmount = fill;
}

// Record and direction

BattleHud::Direction BattleHud::direction() {
  HOOK(direction);
  // The HUD's own setting wins over the manager's style. If neither gives a direction, the result
  // is Default and the bars are not resized.
  if (directionOverride != Direction::Default) return directionOverride;
  if (manager && manager->style) return manager->style->direction;
  return Direction::Default;
}

void BattleHud::SetData(const Ref<BattleHudData>& record) {
  HOOK(SetData, record);
  data = record;
}

bool BattleHud::HasData() {
  HOOK(HasData);
  return static_cast<bool>(data);
}

// Reset

void BattleHud::ResetHud() {
  HOOK(ResetHud);
  switch (direction()) {
    case Direction::Horizontal: ResetHudHorizontal(); break;
    case Direction::Vertical: ResetHudVertical(); break;
    case Direction::Fill: ResetHudFill(); break;
    case Direction::Default: break;
  }
  UpdateLevel(data->level);
  // Both refreshes compare the mp and hp taken over by the layout reset above, so they have to
  // follow it.
  RefreshMpEffect();
  RefreshHpEffect();
}

void BattleHud::ResetHudHorizontal() {
  HOOK(ResetHudHorizontal);
  // Sizes are measured against the background image, which stands for a full bar.
  mp_size = Width(mp_bg) * Fraction(data->mp, data->mp_max);
  SetWidth(mp_bar->GetRectTransform(), mp_size);
  mp = data->mp;
  hp_size = Width(hp_bg) * static_cast<float>(Fraction(data->hp, data->hp_max));
  SetWidth(hp_bar->GetRectTransform(), hp_size);
  // The trailing image is set at once as well; otherwise it would slide over from the previous
  // record's HP.
  SetWidth(hp_di->GetRectTransform(), hp_size);
  hp = data->hp;
  if (sp_bar) {
    sp_size = Width(sp_bg) * Fraction(data->sp, data->sp_max);
    SetWidth(sp_bar->GetRectTransform(), sp_size);
    sp = data->sp;
  }
}

void BattleHud::ResetHudVertical() {
  HOOK(ResetHudVertical);
  mp_size = Height(mp_bg) * Fraction(data->mp, data->mp_max);
  SetHeight(mp_bar->GetRectTransform(), mp_size);
  mp = data->mp;
  hp_size = Height(hp_bg) * static_cast<float>(Fraction(data->hp, data->hp_max));
  SetHeight(hp_bar->GetRectTransform(), hp_size);
  SetHeight(hp_di->GetRectTransform(), hp_size);
  hp = data->hp;
  if (sp_bar) {
    sp_size = Height(sp_bg) * Fraction(data->sp, data->sp_max);
    SetHeight(sp_bar->GetRectTransform(), sp_size);
    sp = data->sp;
  }
}

void BattleHud::ResetHudFill() {
  HOOK(ResetHudFill);
  mp_bar->SetFillAmount(Fraction(data->mp, data->mp_max));
  // Read back from the image, so that OnUpdate finds bar and target equal and starts no animation.
  mp_size = mp_bar->GetFillAmount();
  mp = data->mp;
  const float f = static_cast<float>(Fraction(data->hp, data->hp_max));
  hp_bar->SetFillAmount(f);
  hp_di->SetFillAmount(f);
  hp_size = f;
  hp = data->hp;
  if (sp_bar) {
    // The shield's share comes from the record, not from whatever the image showed last.
    sp_size = Fraction(data->sp, data->sp_max);
    sp = data->sp;
    // The shield is drawn as the end of HP plus shield, so the target is the sum: 0.6 and 0.2 give
    // 0.8. Unlike the other bars it is animated to its place.
    spFillHelp->SetFillTarget(hp_size + sp_size);
    spFillHelp->SetHorizontalChangeOriginLimit(hp_size);
    UpdateSpActive();
  }
}

// Per-hit and absolute changes

void BattleHud::AnimateHp(int32_t deltaHp, uint32_t from, uint32_t caster, int32_t dmg) {
  HOOK(AnimateHp, deltaHp, from, caster, dmg);
  // With isLargeHp the record counts in thousands while changes arrive in single points: a hit of
  // -2500 becomes -2.5.
  const double d = data->isLargeHp ? deltaHp * 0.001 : static_cast<double>(deltaHp);
  // Changes the shown hp but not data->hp, which ModifyHp and ModifyMaxHp write.
  hp = Clamp(hp + d, 0.0, data->hp_max);
  float f = static_cast<float>(Fraction(hp, data->hp_max));
  // 5 of 1000 HP would give 0.005 and is raised to 0.01; at exactly 0 HP the bar does empty.
  if (f < kMinLivingFraction && hp > 0.0) f = kMinLivingFraction;
  switch (direction()) {
    case Direction::Horizontal:
      // Rounded up to whole units: a third of a 200 wide bar becomes 67. The front bar jumps there
      // now, and hp_di follows in OnUpdate.
      hp_size = std::ceil(f * Width(hp_bg));
      SetWidth(hp_bar->GetRectTransform(), hp_size);
      break;
    case Direction::Vertical:
      hp_size = std::ceil(f * Height(hp_bg));
      SetHeight(hp_bar->GetRectTransform(), hp_size);
      break;
    case Direction::Fill:
      hp_size = f;
      hp_bar->SetFillAmount(f);
      if (spFillHelp) {
        // The shield starts where HP ends, so a change of HP moves its target and its limit too.
        spFillHelp->SetFillTarget(sp_size + hp_size);
        spFillHelp->SetHorizontalChangeOriginLimit(hp_size);
      }
      break;
    case Direction::Default: break;
  }
  RefreshHpEffect();
}

void BattleHud::ModifyHp(uint32_t caster, double _hp) {
  HOOK(ModifyHp, caster, _hp);
  double v = data->isLargeHp ? _hp * 0.001 : _hp;
  v = Clamp(v, 0.0, data->hp_max);
  // An unchanged value ends here, after scaling and clamping, so repeated calls cost no redraw.
  if (v == hp) return;
  hp = v;
  data->hp = v;
  // A delta of 0 resizes the bar and refreshes the warnings from the hp just stored.
  AnimateHp(0, 0, caster, 0);
}

void BattleHud::ModifyMaxHp(uint32_t caster, double _maxhp) {
  HOOK(ModifyMaxHp, caster, _maxhp);
  double m = data->isLargeHp ? _maxhp * 0.001 : _maxhp;
  // Keeps the maximum usable as a divisor. The floor is in the record's units, so it means 1000
  // points with isLargeHp.
  if (m < 1.0) m = 1.0;
  if (m == data->hp_max) return;
  data->hp_max = m;
  // A smaller maximum pulls HP down with it; a larger one leaves HP as it is.
  if (m < hp) {
    hp = m;
    data->hp = m;
  }
  // The share changes even when HP does not: 500 HP is half of 1000 but a quarter of 2000.
  AnimateHp(0, 0, caster, 0);
}

void BattleHud::AnimateMp(int32_t deltaMp) {
  HOOK(AnimateMp, deltaMp);
  // There is no upper bound here: mp may pass mp_max, and just the share drawn below is clamped to
  // 1.
  mp = mp + static_cast<float>(deltaMp);
  if (mp < 0.0f) {
    LogError("异常扣除能量，能量为负:" + ToText(mp));
    mp = 0.0f;
  }
  const float f = static_cast<float>(Clamp(Fraction(mp, data->mp_max), 0.0, 1.0));
  // Sets the target alone; OnUpdate moves mp_bar there, whereas AnimateHp resizes hp_bar at once.
  switch (direction()) {
    case Direction::Horizontal: mp_size = std::ceil(f * Width(mp_bg)); break;
    case Direction::Vertical: mp_size = std::ceil(f * Height(mp_bg)); break;
    case Direction::Fill: mp_size = f; break;
    case Direction::Default: break;
  }
  RefreshMpEffect();
}

void BattleHud::AnimateSp(int32_t deltaSp) {
  HOOK(AnimateSp, deltaSp);
  // sp_max is the divisor below, so a record without a shield maximum is refused before sp
  // changes.
  if (data->sp_max == 0.0f) {
    LogError("Invalid sp max value");
    return;
  }
  sp = static_cast<float>(Clamp(sp + static_cast<float>(deltaSp), 0.0, data->sp_max));
  // A HUD without a shield bar still keeps sp up to date.
  if (!sp_bar) return;
  const float f = sp / data->sp_max;
  switch (direction()) {
    case Direction::Horizontal: sp_size = std::ceil(f * Width(sp_bg)); break;
    case Direction::Vertical: sp_size = std::ceil(f * Height(sp_bg)); break;
    case Direction::Fill:
      sp_size = f;
      spFillHelp->SetFillTarget(f + hp_size);
      break;
    case Direction::Default: break;
  }
  UpdateSpActive();
}

void BattleHud::UpdateSpActive() {
  HOOK(UpdateSpActive);
  // The bar and its background take turns: the bar is active while there is a shield, the
  // background while there is none.
  if (sp_bar) SetActiveIfChanged(sp_bar->Owner(), sp > 0.0f);
  if (sp_bg) SetActiveIfChanged(sp_bg->Owner(), sp <= 0.0f);
}

void BattleHud::UpdateSpFill() {
  HOOK(UpdateSpFill);
  if (sp_bar && spFillHelp) spFillHelp->UpdateFill();
}

// Per frame

void BattleHud::OnUpdate() {
  HOOK(OnUpdate);
  if (!data) return;
  switch (direction()) {
    case Direction::Horizontal:
      // hp_bar is missing here because AnimateHp sets it directly. An image is moved until it
      // equals its target exactly.
      if (Width(hp_di) != hp_size) AnimateWidth(hp_di->GetRectTransform(), Width(hp_bg), hp_size);
      if (Width(mp_bar) != mp_size) AnimateWidth(mp_bar->GetRectTransform(), Width(mp_bg), mp_size);
      if (sp_bar && Width(sp_bar) != sp_size) AnimateWidth(sp_bar->GetRectTransform(), Width(sp_bg), sp_size);
      break;
    case Direction::Vertical:
      if (Height(hp_di) != hp_size) AnimateHeight(hp_di->GetRectTransform(), Height(hp_bg), hp_size);
      if (Height(mp_bar) != mp_size) AnimateHeight(mp_bar->GetRectTransform(), Height(mp_bg), mp_size);
      if (sp_bar && Height(sp_bar) != sp_size) AnimateHeight(sp_bar->GetRectTransform(), Height(sp_bg), sp_size);
      break;
    case Direction::Fill:
      if (hp_di->GetFillAmount() != hp_size) AnimateFill(hp_di, hp_size);
      if (mp_bar->GetFillAmount() != mp_size) AnimateFill(mp_bar, mp_size);
      UpdateSpFill();
      break;
    case Direction::Default: break;
  }
}

float BattleHud::MoveTowards(float current, float target, float delta) {
  HOOK_STATIC(MoveTowards, current, target, delta);
  // The limit prevents overshooting: from 0.9 to 0.5 in steps of 0.3 the value goes to 0.6 and
  // then to 0.5.
  if (current > target) return std::max(current - delta, target);
  if (current < target) return std::min(current + delta, target);
  return current;
}

double BattleHud::Clamp(double value, double min, double max) {
  HOOK_STATIC(Clamp, value, min, max);
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

void BattleHud::AnimateFill(const Ref<Image>& image, float target) {
  HOOK(AnimateFill, image, target);
  // Without a style the speed is 0 and the image stays where it is.
  const float speed = manager && manager->style ? manager->style->animatSpeed : 0.0f;
  image->SetFillAmount(MoveTowards(image->GetFillAmount(), target, speed * Engine::Time::DeltaTime()));
}

void BattleHud::AnimateWidth(const Ref<RectTransform>& rect, float full, float target) {
  HOOK(AnimateWidth, rect, full, target);
  const float speed = manager && manager->style ? manager->style->animatSpeed : 0.0f;
  // The speed is a share of the full bar per second: 0.5 on a 200 wide bar moves 100 units a
  // second, so long and short bars take equal time.
  SetWidth(rect, MoveTowards(rect->GetRect().width, target, speed * full * Engine::Time::DeltaTime()));
}

void BattleHud::AnimateHeight(const Ref<RectTransform>& rect, float full, float target) {
  HOOK(AnimateHeight, rect, full, target);
  const float speed = manager && manager->style ? manager->style->animatSpeed : 0.0f;
  SetHeight(rect, MoveTowards(rect->GetRect().height, target, speed * full * Engine::Time::DeltaTime()));
}

void BattleHud::SetWidth(const Ref<RectTransform>& rect, float target) {
  HOOK(SetWidth, rect, target);
  rect->SetSize({target, rect->GetRect().height});
}

void BattleHud::SetHeight(const Ref<RectTransform>& rect, float target) {
  HOOK(SetHeight, rect, target);
  rect->SetSize({rect->GetRect().width, target});
}

// Effects

void BattleHud::RefreshMpEffect() {
  HOOK(RefreshMpEffect);
  if (mp >= data->mp_max) {
    // The effect held here marks that it is already showing, so full MP takes one instance from
    // the pool, not one per refresh.
    if (effect) return;
    Ref<BattleHudStyle> s = manager ? manager->style : nullptr;
    if (!s || !s->mpEffect) return;  // nothing to show, as when the pool gives nothing
    Ref<Engine::SceneObject> instance =
        SceneObjectPool::GetTemplatePoolSceneObject(s->mpEffect, PoolType::MpEffect, OwnerOf(root), false);
    if (!instance) return;
    effect = PlaceEffect(instance, s->mpEffectOffset);
  } else if (effect) {
    SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::MpEffect, effect);
    effect = nullptr;
  }
}

void BattleHud::RefreshHpEffect() {
  HOOK(RefreshHpEffect);
  // The warnings divide by the maximum; without one they stay as they are.
  if (data->hp_max <= 0.0) return;
  RefreshHPWarningEffect();
  RefreshHPWarningBlink();
}

void BattleHud::RefreshHPWarningEffect() {
  HOOK(RefreshHPWarningEffect);
  Ref<BattleHudStyle> s = manager ? manager->style : nullptr;
  if (!s || !s->hpWarningEffect) return;
  // The limit itself is not low: at 0.3, 300 of 1000 HP shows no warning and 299 does.
  if (hp / data->hp_max < s->hpWarningMinLimit) {
    if (hpWarningEffect) return;
    Ref<Engine::SceneObject> instance =
        SceneObjectPool::GetTemplatePoolSceneObject(s->hpWarningEffect, PoolType::HudEffect, OwnerOf(root), false);
    if (!instance) return;
    hpWarningEffect = PlaceEffect(instance, s->hpWarningEffectOffset);
  } else if (hpWarningEffect) {
    SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::HudEffect, hpWarningEffect);
    hpWarningEffect = nullptr;
  }
}

void BattleHud::RefreshHPWarningBlink() {
  HOOK(RefreshHPWarningBlink);
  Ref<BattleHudStyle> s = manager ? manager->style : nullptr;
  if (!s || !s->enableHpWarningBlink) return;
  const bool low = hp / data->hp_max < s->hpWarningMinLimit;
  // The flag limits the work to the moment HP crosses the limit; further hits while low pass by.
  if (low && !isHpBlinking) {
    isHpBlinking = true;
    for (const GraphicShowType& marked : hpBlinkGraphics) {
      const Ref<Engine::Graphic>& graphic = marked.graphic;
      if (!graphic) continue;
      // Trigger graphics are switched on for the time of the blinking and off again when it ends.
      if (marked.showModel == ShowModel::Trigger && !graphic->Owner()->IsActiveSelf())
        graphic->Owner()->SetActive(true);
      Ref<Engine::Material> current = graphic->GetMaterial();
      if (!current || !current->HasProperty(kBlinkProperty)) continue;
      GraphicShowType entry;
      if (const GraphicShowType* known = hpBlinkDefSetting.TryGet(graphic)) {
        entry = *known;
        if (current != entry.defMaterial && current != entry.material) Engine::EngineObject::Destroy(current);
      } else {
        entry = marked;
        // Remembered before the blink material replaces it, as it is what the graphic gets back
        // later.
        entry.defMaterial = current;
      }
      if (!entry.material) {
        // Blinking is switched on in a copy, so other graphics that use the default material do
        // not blink along.
        entry.material = New<Engine::Material>(entry.defMaterial);
        // Marks the copy as the HUD's own, which is what lets Clear destroy it.
        ownBlinkMaterials_.insert(entry.material.Get());
      }
      hpBlinkDefSetting[graphic] = entry;
      graphic->SetMaterial(entry.material);
      entry.material->SetFloat(kBlinkProperty, 1.0f);
      entry.material->EnableKeyword(kBlinkKeyword);
    }
  } else if (!low && isHpBlinking) {
    isHpBlinking = false;
    for (const GraphicShowType& marked : hpBlinkGraphics) {
      const Ref<Engine::Graphic>& graphic = marked.graphic;
      if (!graphic) continue;
      if (marked.showModel == ShowModel::Trigger) graphic->Owner()->SetActive(false);
      Ref<Engine::Material> current = graphic->GetMaterial();
      const GraphicShowType* entry = hpBlinkDefSetting.TryGet(graphic);
      // The entry keeps its blink material, so the next warning reuses it instead of making
      // another copy.
      if (current && current->HasProperty(kBlinkProperty) && entry) graphic->SetMaterial(entry->defMaterial);
    }
  }
}

// Buffs

void BattleHud::AddBuff(int32_t id, const std::string& icon) {
  HOOK(AddBuff, id, icon);
  if (!buffs) buffs = Map<int32_t, BuffSlot>();
  if (const BuffSlot* known = buffs.TryGet(id)) {
    // A repeated buff only counts up; its sprite stays.
    BuffSlot slot = *known;
    slot.count += 1;
    UpdateBuffGo(slot.icon, std::nullopt, slot.count);
    // The slot is a copy of the map's value, so the new count has to be stored back.
    buffs.Set(id, slot);
    return;
  }
  Ref<BattleHudStyle> s = manager ? manager->style : nullptr;
  // Without icons or a template the buff is not recorded, and a later RemoveBuff for it does
  // nothing.
  if (!s || !s->buffIcons || !s->buffTemplate) return;
  Ref<Engine::SceneObject> go =
      SceneObjectPool::GetTemplatePoolSceneObject(s->buffTemplate, PoolType::BuffIcon, OwnerOf(buffList), false);
  if (!go) return;
  go->GetTransform()->SetLocalScale(Vector3::One());
  go->SetActive(true);
  UpdateBuffGo(go, icon, 1);
  // Recorded after the icon exists, so an entry always has an object to update and to release.
  buffs.Set(id, BuffSlot{go, 1});
}

void BattleHud::RemoveBuff(int32_t id) {
  HOOK(RemoveBuff, id);
  const BuffSlot* known = buffs ? buffs.TryGet(id) : nullptr;
  if (!known) return;
  BuffSlot slot = *known;
  slot.count -= 1;
  // The icon goes back to the pool with the last count. Before that, the lower count is shown and
  // stored.
  if (slot.count <= 0) {
    SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::BuffIcon, slot.icon);
    buffs.Remove(id);
    return;
  }
  UpdateBuffGo(slot.icon, std::nullopt, slot.count);
  buffs.Set(id, slot);
}

void BattleHud::ClearAllBuff() {
  HOOK(ClearAllBuff);
  if (!buffs) return;
  for (const auto& entry : buffs) SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::BuffIcon, entry.value.icon);
  buffs.Clear();
}

void BattleHud::UpdateBuffGo(const Ref<Engine::SceneObject>& go, const std::optional<std::string>& icon,
                             int32_t count) {
  HOOK(UpdateBuffGo, go, icon, count);
  if (!go) return;
  // No icon name means that the sprite stays, as when only the count changes.
  if (icon) {
    Ref<Image> image = go->FindComponent<Image>();
    Ref<BattleHudStyle> s = manager ? manager->style : nullptr;
    if (image && s && s->buffIcons) image->SetSprite(s->buffIcons->GetSpriteByName(*icon));
  }
  if (Ref<Engine::Text> label = go->FindComponent<Engine::Text>(Engine::ComponentSearch::SelfAndDescendants)) {
    // A single buff shows no number; the label appears from a count of 2.
    label->SetEnabled(count > 1);
    label->SetText(ToText(count));
  }
}

void BattleHud::UpdateLevel(int32_t value) {
  HOOK(UpdateLevel, value);
  if (level) level->SetText(ToText(value));
}

void BattleHud::UpdateFaction(const std::string& faction) { HOOK(UpdateFaction, faction); }

// Colour, alpha, clear, scale

void BattleHud::SetBarColor(Color color) {
  // Replaces the alpha as well, so a SetAlpha made earlier is lost on the graphics recoloured
  // here.
  HOOK(SetBarColor, color);
  for (const Ref<Engine::Graphic>& graphic :
       Owner()->FindComponents<Engine::Graphic>(Engine::ComponentSearch::SelfAndDescendants, false))
    graphic->SetColor(color);
}

void BattleHud::SetAlpha(float alpha) {
  HOOK(SetAlpha, alpha);
  for (const Ref<Engine::Graphic>& graphic :
       Owner()->FindComponents<Engine::Graphic>(Engine::ComponentSearch::SelfAndDescendants, false)) {
    // The colour is read first so that red, green and blue survive the change of alpha.
    Color color = graphic->GetColor();
    color.a = alpha;
    graphic->SetColor(color);
  }
}

void BattleHud::Clear() {
  HOOK(Clear);
  ClearAllBuff();
  for (const auto& remembered : hpBlinkDefSetting) {
    // Only the HUD's own copies go; an authored blink material may be shared.
    const GraphicShowType& entry = remembered.value;
    if (entry.material && ownBlinkMaterials_.count(entry.material.Get())) Engine::EngineObject::Destroy(entry.material);
    // The graphic gets its remembered material back, so it is not left with a destroyed copy. The
    // key is tested because the graphic may be gone.
    if (remembered.key) remembered.key->SetMaterial(entry.defMaterial);
  }
  // The set holds bare addresses. Left in place, one could match a later material at the same
  // address and have it destroyed as the HUD's own.
  ownBlinkMaterials_.clear();
  hpBlinkDefSetting.Clear();
  if (effect) SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::MpEffect, effect);
  if (hpWarningEffect) SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::HudEffect, hpWarningEffect);
  // Forgotten after release, so that neither is released twice and a later refresh can take a new
  // instance.
  effect = nullptr;
  hpWarningEffect = nullptr;
}

void BattleHud::SetScale(Vector3 scale) {
  HOOK(SetScale, scale);
  GetTransform()->SetLocalScale(scale);
}

void BattleHud::OnCreate() {
  HOOK(OnCreate);
  if (Ref<Engine::SceneObject> parent = Owner()->GetParent()) {
    // The search starts at the parent and goes upwards, so the manager need not be the direct
    // parent.
    manager = parent->FindComponent<BattleHudManager>(Engine::ComponentSearch::SelfAndAncestors);
    if (manager) manager->RegisterHud(Ref<BattleHud>(this));
  }
  // Made even without a shield bar; UpdateFill copes with a missing image.
  spFillHelp = New<ImageFillHelp>(sp_bar);
  if (manager && manager->style) {
    // Copied once, so a later change of the style does not reach the shield, while the other bars
    // read their speed from the style as they move.
    spFillHelp->animateSpeed = manager->style->animatSpeed;
    spFillHelp->animateMaxLimit = manager->style->spAnimateMaxLimit;
  }
}

}  // namespace Orrin::Battle
