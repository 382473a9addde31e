/*
 * Looks up styles and marker sprites by name and drives one floating text from `Bind` through
 * repeated `Update` calls to `Unbind`. A single clock, `timeElapsed`, decides the phase: below 0
 * the text is hidden and waiting, up to the clip's length it is animated and follows its node, and
 * after that it is held or finished. The root object is moved on screen while the clip is sampled
 * on `animated`, normally its child. `Update` needs a bound style, so it belongs only between
 * `Bind` and `Unbind`.
 */
#include "battle/presentation/battle_float_text.h"

#include "core/log.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"

namespace Orrin::Battle {

using Engine::Vector3;

namespace {

Vector3 Multiply(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

// Style and collections

Vector3 BattleFloatTextStyle::GetScale() {
  HOOK(GetScale);
  return scale;
}

void BattleFloatTextStyle::SetScale(Vector3 value) {
  HOOK(SetScale, value);
  scale = value;
}

void BattleFloatTextStyleCollection::OnEnable() {
  HOOK(OnEnable);
  enabled_ = true;
  // Starts from an empty map, so a repeated call drops names no longer in the list. Later changes
  // to `styles` are not seen until this runs again.
  stylesmap = Map<std::string, Ref<BattleFloatTextStyle>>();
  if (!styles) return;
  for (const Ref<BattleFloatTextStyle>& style : styles)
    if (style) stylesmap.Set(style->styleName, style);
}

Ref<BattleFloatTextStyle> BattleFloatTextStyleCollection::GetStyleByName(const std::string& name) {
  HOOK(GetStyleByName, name);
  // Builds the map on first use if `OnEnable` has not run yet; `enabled_` keeps later look-ups
  // from rebuilding it.
  if (!enabled_) OnEnable();
  if (const Ref<BattleFloatTextStyle>* style = stylesmap.TryGet(name)) return *style;
  LogError("Battle Float Text can not find style:" + name);
  return nullptr;
}

void BattleAssetIdentifyCollection::OnEnable() {
  HOOK(OnEnable);
  enabled_ = true;
  identifyingMap = Map<std::string, Ref<IdentifyingInfo>>();
  if (!identifyingSet) return;
  for (const Ref<IdentifyingInfo>& info : identifyingSet)
    if (info) identifyingMap.Set(info->name, info);
}

Ref<IdentifyingInfo> BattleAssetIdentifyCollection::GetAssetByName(const std::string& name) {
  HOOK(GetAssetByName, name);
  if (!enabled_) OnEnable();
  // Unlike a missing style, a missing marker is not logged.
  const Ref<IdentifyingInfo>* info = identifyingMap.TryGet(name);
  return info ? *info : nullptr;
}

// One live text

void BattleFloatText::Bind(const Ref<BattleFloatTextStyle>& mainStyle, const Ref<Engine::SceneObject>& go,
                           const Ref<Engine::Transform>& node, const std::string& text, float delay, bool revert,
                           Engine::Vector2 textOffset, const Ref<BattleFloatTextStyle>& multi) {
  HOOK(Bind, mainStyle, go, node, text, delay, revert, textOffset, multi);
  rect = Cast<Engine::RectTransform>(go->GetTransform());
  // With a child, the clip can animate position or scale there without disturbing the placement of
  // the root.
  animated = go->ChildCount() > 0 ? go->GetChild(0) : go;
  // Wording, font, colour and size come from the main style even when a multi-hit style is given.
  if (Ref<Engine::Text> label = animated->FindComponent<Engine::Text>(Engine::ComponentSearch::SelfAndDescendants)) {
    label->SetText(text);
    if (mainStyle->font) label->SetFont(mainStyle->font);
    label->SetColor(mainStyle->color);
    if (mainStyle->fontSize > 0) label->SetFontSize(static_cast<float>(mainStyle->fontSize));
  }
  localScale = multi ? multi->GetScale() : mainStyle->GetScale();
  // A multi-hit style's own scale must survive the clip's sampling too, not only the main style's.
  if (mainStyle->GetScale() != Vector3::One() || localScale != Vector3::One()) needScale = true;
  animated->GetTransform()->SetLocalScale(localScale);
  // Turns off a marker left from an earlier use, so `SetIdentifying` has to come after `Bind` to
  // have a lasting effect.
  if (Ref<Engine::Image> marker = animated->FindComponent<Engine::Image>(Engine::ComponentSearch::SelfAndDescendants))
    marker->SetEnabled(false);
  style = mainStyle;
  multiStyle = multi;
  binded = node;
  root = go;
  offset = textOffset;
  if (delay != 0.0f) {
    // A delay of 0.5 starts the clock at -0.5, and `Update` counts it up to 0 before showing the
    // text.
    timeElapsed = -delay;
    go->SetActive(false);
  } else {
    timeElapsed = 0.0f;
    go->SetActive(true);
  }
  // Forces a placement on the first animated frame, even if the node stands where `prePosition`
  // already points.
  hasSyncPosition = false;
}

void BattleFloatText::SetIdentifying(const Ref<IdentifyingInfo>& info) {
  HOOK(SetIdentifying, info);
  if (!animated || !info) return;
  if (Ref<Engine::Image> marker = animated->FindComponent<Engine::Image>(Engine::ComponentSearch::SelfAndDescendants)) {
    marker->SetEnabled(true);
    marker->SetSprite(info->sprite);
  }
}

Ref<Engine::SceneObject> BattleFloatText::Unbind() {
  HOOK(Unbind);
  // Kept before the fields are cleared, because the caller gets the object back.
  Ref<Engine::SceneObject> go = root;
  style = nullptr;
  multiStyle = nullptr;
  root = nullptr;
  animated = nullptr;
  rect = nullptr;
  binded = nullptr;
  localScale = Vector3::One();
  needScale = false;
  uuid = -1;
  return go;
}

bool BattleFloatText::Update(float dt, const Ref<Engine::Camera>& camera) {
  HOOK(Update, dt, camera);
  const Ref<BattleFloatTextStyle>& timing = multiStyle ? multiStyle : style;
  const Ref<Engine::AnimationClip>& clip = timing->animation;
  const float length = clip ? clip->length : 0.0f;
  // Without a clip the length is 0, so a text starting at exactly 0 passes here once, which is
  // enough to place it.
  if (timeElapsed >= 0.0f && timeElapsed <= length) {
    if (needScale) {
      // Sampling writes only the curves the clip has: without a scale curve the factor would compound.
      animated->GetTransform()->SetLocalScale(Vector3::One());
    }
    if (clip) clip->SampleAnimation(animated, timeElapsed);
    if (needScale) {
      Ref<Engine::Transform> transform = animated->GetTransform();
      // A clip scale of 1.2 with a `localScale` of 1.5 gives 1.8; a clip without a scale curve
      // gives 1.5 on every frame.
      tmpLocalScale = Multiply(transform->LocalScale(), localScale);
      transform->SetLocalScale(tmpLocalScale);
    }
    if (binded && camera && rect) {
      const Vector3 position = binded->Position();
      // Projects again only when the node has moved or the text has not been placed yet.
      if (position != prePosition || !hasSyncPosition) {
        const Engine::Vector2 screen = Engine::RectUtility::WorldToScreenPoint(camera, position);
        Ref<Engine::SceneObject> parent = root->GetParent();
        Ref<Engine::RectTransform> parentRect = parent ? Cast<Engine::RectTransform>(parent->GetTransform()) : nullptr;
        Engine::Vector2 local;
        // The anchored position is relative to the parent, so the screen point is first converted
        // into the parent's rectangle. If that fails, the text keeps its position.
        if (parentRect && Engine::RectUtility::ScreenPointToLocal(parentRect, screen, camera, local))
          rect->SetAnchoredPosition(local + offset);
        prePosition = position;
        hasSyncPosition = true;
      }
    }
    timeElapsed += dt;
    return false;
  }
  if (timeElapsed < 0.0f) {
    timeElapsed += dt;
    // Any overshoot is kept: -0.01 plus a 0.04 frame starts the clip at 0.03, sampled on the next
    // call.
    if (timeElapsed >= 0.0f) {
      prePosition = Vector3();
      root->SetActive(true);
    }
    return false;
  }
  // The duration counts from the clip's start but cannot cut the clip short. With a 0.6 s clip,
  // 1.0 holds the text about 0.4 s longer, while 0.5 ends it just after the clip.
  if (timing->animationInfo.durationType == BattleFloatTextStyle::AnimationDuration::FixedTime) {
    if (timing->animationInfo.duration == -1.0f) return false;
    if (timeElapsed <= timing->animationInfo.duration) {
      timeElapsed += dt;
      return false;
    }
  }
  // Hides the text but leaves it bound; the object is handed back only by `Unbind`.
  root->SetActive(false);
  return true;
}

}  // namespace Orrin::Battle
