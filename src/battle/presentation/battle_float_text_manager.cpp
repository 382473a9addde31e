/*
 * Shows short texts over battle nodes and takes them down again. FloatText gets a record and a
 * scene object, new or pooled, shortens the numbers in the text, writes a scale chosen from them
 * into the style, binds it all together and puts a new record in textList. OnUpdate walks that
 * list and sends the object and the record of a finished text back to goPools and textPools.
 * OnCreate has to come first, because CreateTextGO yields nothing until template_ is found.
 * OnStart sets the manager as textManager in the battle player's hub.
 */
#include "battle/presentation/battle_float_text_manager.h"

#include <cmath>
#include <limits>

#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_hud_data.h"
#include "battle/role.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "core/regex.h"
#include "core/text.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {

namespace {

// Both limits are inclusive: 99999 stays as it is, and 1000000 still reads "1000k".
constexpr int32_t kPlainLimit = 99999;
constexpr int32_t kThousandsLimit = 1000000;
constexpr int32_t kThousand = 1000;
constexpr int32_t kMillion = 1000000;
// A range holding this scale makes no choice, and CalculateTextScale goes on to the next info.
constexpr float kNoScale = -1.0f;

/// The sign, spaces, and the digits with an optional fraction of each signed number in a text.
const Regex& NumberRegex() {
  // The sign is required, so "x3" is left alone while "+12.5" and "- 300" match. The pattern is
  // built once, on the first call.
  static const Regex pattern("([\\+-])( *)(\\d+\\.?\\d*)");
  return pattern;
}

/// A value truncated towards zero into 32 bits, saturating outside the range.
int32_t SaturatingInt32(double value) {
  // NaN fails both comparisons below, and converting it to an integer is undefined, so it is
  // answered first.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

/// The maximum HP of the role a text floats over; 0 when it has none.
double CasterMaxHp(const Ref<Role>& caster);
/// The camera of the battle scene the manager belongs to.
Ref<Engine::Camera> BattleCameraOf(const BattleComponent& manager);

/// The scale of the first range at or above `value`, else of the last range.
float ScaleOf(const List<BattleFloatTextStyle::ScaleRange>& ranges, double value) {
  // The ranges must not be empty and need rising maxima: with 0.1, 0.5 and 1.0, a value of 0.3
  // takes the second.
  for (const BattleFloatTextStyle::ScaleRange& range : ranges)
    if (static_cast<double>(range.max) >= value) return range.scale;
  return ranges[ranges.Count() - 1].scale;
}

}  // namespace

void BattleFloatTextManager::OnCreate() {
  HOOK(OnCreate);
  BattleComponent::OnCreate();
  if (Ref<Engine::CanvasScaler> scaler = Owner()->FindComponent<Engine::CanvasScaler>(); scaler && hub)
    hub->scalers.Add(scaler);
  template_ = Owner()->Find("FloatText");
  if (template_) template_->SetActive(false);
}

void BattleFloatTextManager::OnStart() {
  HOOK(OnStart);
  Ref<Engine::SceneObject> parent = Owner()->GetParent();
  Ref<BattlePlayer> player = parent ? parent->FindComponent<BattlePlayer>() : nullptr;
  if (player && player->hub) player->hub->textManager = Ref<BattleFloatTextManager>(this);
}

void BattleFloatTextManager::OnUpdate() {
  HOOK(OnUpdate);
  const Ref<Engine::Camera> camera = BattleCameraOf(*this);
  const float dt = Engine::Time::DeltaTime();
  for (auto node = textList.begin(); node != textList.end();) {
    // Taken before the erase, which invalidates this node but no other iterator of a std::list.
    auto next = std::next(node);
    Ref<BattleFloatText> text = *node;
    if (text->Update(dt, camera)) {
      // Unbind hands over the object, so it runs before the record becomes free for another text.
      DestryTextGO(text->Unbind());
      DestryFloatText(text);
      textList.erase(node);
    }
    node = next;
  }
}

int32_t BattleFloatTextManager::FloatText(const std::string& style, const std::string& text,
                                          const Ref<Engine::Transform>& space, float delay, bool revert,
                                          Engine::Vector2 offset, const Ref<Role>& caster) {
  HOOK(FloatText, style, text, space, delay, revert, offset, caster);
  return FloatText(style, text, space, delay, revert, offset, caster, nullptr, "", -1);
}

int32_t BattleFloatTextManager::FloatText(const std::string& style, const std::string& text,
                                          const Ref<Engine::Transform>& space, float delay, bool revert,
                                          Engine::Vector2 offset, const Ref<Role>& caster,
                                          const Ref<BattleFloatText>& floatText, const std::string& multiSegmentStyle,
                                          int32_t segment) {
  HOOK(FloatText, style, text, space, delay, revert, offset, caster, floatText, multiSegmentStyle, segment);
  // Decides what happens on failure: a new record goes back to its pool, while a reused one
  // belongs to its earlier call and is left as it was.
  const bool reused = static_cast<bool>(floatText);
  Ref<BattleFloatText> record = reused ? floatText : CreateFloatText();
  Ref<Engine::SceneObject> go = reused ? floatText->root : CreateTextGO();
  if (!go) {
    // A reused text that has finished is in the pool already: a second entry would hand one record to two texts.
    if (!reused) DestryFloatText(record);
    return record->uuid;
  }
  Ref<BattleFloatTextStyle> multi;
  if (!multiSegmentStyle.empty() && styles) multi = styles->GetStyleByName(multiSegmentStyle);
  Ref<BattleFloatTextStyle> main;
  if (styles) {
    main = styles->GetStyleByName(style);
  } else {
    LogError("Battle Float Text can not find style:" + style);
  }
  if (!main) {
    if (!reused) {
      DestryTextGO(go);
      DestryFloatText(record);
    }
    // The id is returned on failure too. A new record never entered textList, so FindFloatText
    // gives null for it.
    return record->uuid;
  }
  numberSet.Clear();
  // Has to precede the scale choice, because it fills the numberSet that CalculateTextScale reads.
  // This relies on a List passed by value sharing its elements with the original.
  const std::string shown = FormatByUnits(text, numberSet);
  CalculateTextScale(main, numberSet, caster, segment);
  if (multi) CalculateTextScale(multi, numberSet, caster, segment);
  record->Bind(main, go, space, shown, delay, revert, offset, multi);
  if (!main->identifyingName.empty()) {
    Ref<IdentifyingInfo> info = identifySet ? identifySet->GetAssetByName(main->identifyingName) : nullptr;
    if (info) {
      record->SetIdentifying(info);
    } else {
      LogError("标识图片资源中未配置:" + main->identifyingName);
    }
  }
  // A reused record was listed by its first call; a second entry would advance it twice a frame.
  if (!reused) textList.push_back(record);
  return record->uuid;
}

Ref<BattleFloatText> BattleFloatTextManager::FindFloatText(int32_t uuid) {
  HOOK(FindFloatText, uuid);
  for (const Ref<BattleFloatText>& text : textList)
    if (text->uuid == uuid) return text;
  return nullptr;
}

std::string BattleFloatTextManager::Number2UnitsFormat(int32_t number) {
  HOOK_STATIC(Number2UnitsFormat, number);
  if (number <= kPlainLimit) return ToText(number);
  // Integer division drops the rest: 123456 becomes "123k" and 1999999 becomes "1m".
  if (number <= kThousandsLimit) return ToText(number / kThousand) + "k";
  return ToText(number / kMillion) + "m";
}

std::string BattleFloatTextManager::FormatByUnits(const std::string& text, List<double> numbers) {
  HOOK(FormatByUnits, text, numbers);
  // Matches report UTF-16 places; each number is replaced in its own place, so that one number's digits
  // never rewrite another's.
  const std::u16string units = ToUtf16(text);
  std::u16string out;
  int copied = 0;
  for (const RegexMatch& match : NumberRegex().Matches(text)) {
    // For "-123456" the digits start at 1 with length 6: "-" is copied, "123k" is appended, and
    // copied moves on to 7.
    const RegexGroup& digits = match[3];
    const std::optional<double> value = TryParse<double>(digits.Value());
    if (!value) continue;
    if (numbers) numbers.Add(match[1].Value() == "+" ? *value : -*value);
    // The fraction is lost here, so "12.5" becomes "12".
    const std::string shortened = Number2UnitsFormat(SaturatingInt32(*value));
    // Leaving copied where it is lets the unchanged digits go out with the next piece of source
    // text.
    if (shortened == digits.Value()) continue;
    out.append(units, copied, digits.Index() - copied);
    out += ToUtf16(shortened);
    copied = digits.Index() + digits.Length();
  }
  // A replaced number follows its sign, so copied is above 0 once anything was replaced.
  if (copied == 0) return text;
  out.append(units, copied);
  return ToUtf8(out);
}

void BattleFloatTextManager::CalculateTextScale(const Ref<BattleFloatTextStyle>& style, List<double> numbers,
                                                const Ref<Role>& caster, int32_t segment) {
  HOOK(CalculateTextScale, style, numbers, caster, segment);
  if (!numbers || numbers.Count() == 0 || !style->scaleInfos) return;
  // The infos are tried in order and the first real scale wins. If none gives one, the style keeps
  // the scale it had.
  for (const BattleFloatTextStyle::ScaleInfo& info : style->scaleInfos) {
    if (!info.enable || !info.scaleRanges) continue;
    double value;
    if (info.playerProperty == BattleFloatTextStyle::PlayerProperty::Segment) {
      value = segment;
    } else if (info.playerProperty == BattleFloatTextStyle::PlayerProperty::HP) {
      // Later numbers in the text do not count. "-500" against a maximum of 2000 HP gives 0.25;
      // with a maximum of 0 the hit counts as the full bar.
      const double first = numbers[0];
      if (first > 0.0) continue;  // heals keep the last chosen scale
      const double maxHp = CasterMaxHp(caster);
      value = maxHp == 0.0 ? 1.0 : -first / maxHp;
    } else {
      continue;
    }
    if (info.scaleRanges.Count() == 0) continue;
    const float scale = ScaleOf(info.scaleRanges, value);
    if (scale != kNoScale) {
      style->SetScale({scale, scale, scale});
      return;
    }
  }
}

Ref<BattleFloatText> BattleFloatTextManager::CreateFloatText() {
  HOOK(CreateFloatText);
  Ref<BattleFloatText> record;
  if (textPools.Count() > 0) {
    record = textPools[textPools.Count() - 1];
    textPools.RemoveAt(textPools.Count() - 1);
  } else {
    record = New<BattleFloatText>();
  }
  // A pooled record gets a new id as well, so an id kept from its earlier use does not reach the
  // new text.
  record->uuid = floatTextId++;
  return record;
}

Ref<Engine::SceneObject> BattleFloatTextManager::CreateTextGO() {
  HOOK(CreateTextGO);
  if (!template_) return nullptr;
  if (goPools.Count() > 0) {
    Ref<Engine::SceneObject> go = goPools[goPools.Count() - 1];
    goPools.RemoveAt(goPools.Count() - 1);
    return go;
  }
  Ref<Engine::SceneObject> go = Engine::SceneObject::Copy(template_, Owner());
  go->SetParent(Owner(), false);
  // Done after the parent is set, so the copy ends up with the template's own local position and
  // scale.
  go->GetTransform()->SetLocalPosition(template_->GetTransform()->LocalPosition());
  go->GetTransform()->SetLocalScale(template_->GetTransform()->LocalScale());
  return go;
}

void BattleFloatTextManager::DestryFloatText(const Ref<BattleFloatText>& floatText) {
  HOOK(DestryFloatText, floatText);
  // Duplicates are not checked: hand a record over once, or two texts will share it.
  if (floatText) textPools.Add(floatText);
}

void BattleFloatTextManager::DestryTextGO(const Ref<Engine::SceneObject>& go) {
  HOOK(DestryTextGO, go);
  if (!go) return;
  if (go->IsActiveSelf()) go->SetActive(false);
  goPools.Add(go);
}

namespace {

double CasterMaxHp(const Ref<Role>& caster) { return caster && caster->hudData ? caster->hudData->hp_max : 0.0; }

Ref<Engine::Camera> BattleCameraOf(const BattleComponent& manager) {
  return manager.hub ? manager.hub->battleCamera : nullptr;
}

}  // namespace

}  // namespace Orrin::Battle
