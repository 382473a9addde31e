/*
 * Fills an introduction bubble from its data and switches between its faces. OnCreate finds the
 * parts by path and records the authored geometry of three frames; SetData writes all the texts
 * before SwitchState chooses which parts are active. Showing the introduction starts a routine
 * that measures the two text labels a frame later and grows the frames from the recorded values,
 * and Reset puts those values back for the next use. The manager supplies the font size and the
 * emblems, so it has to be set before SetData.
 */
#include "battle/presentation/battle_introduction_bubble.h"

#include <algorithm>
#include <utility>

#include "base/utility_tool.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;
using State = BattleIntroductionBubble::BubbleState;

namespace {

struct StarRow {
  int32_t level;
  const char* color;
  int32_t langKey;
};

// Levels below 2 or above 15 have no row, so SetStar leaves the label untouched for them. Each
// colour name has to be a key of bubbleColor, where the constructor looks it up.
constexpr StarRow kStars[] = {
    {2, "green", 60110},  {3, "blue", 60042},   {4, "blue", 60043},   {5, "purple", 60044}, {6, "yellow", 60045},
    {7, "yellow", 60046}, {8, "red", 60047},    {9, "red", 60048},    {10, "white", 60049}, {11, "white", 60055},
    {12, "white", 60056}, {13, "white", 60057}, {14, "white", 60058}, {15, "white", 60059},
};

template <class T>
Ref<T> PartAt(const Engine::SceneObject& owner, std::string_view path) {
  Ref<Engine::SceneObject> part = owner.Find(path);
  return part ? part->FindComponent<T>() : nullptr;
}

void SetActive(const Ref<Engine::Component>& part, bool active) {
  // Compares the object's own flag first, so the setter runs only on a real change.
  if (part && part->Owner()->IsActiveSelf() != active) part->Owner()->SetActive(active);
}

/// The font size the battle player asks of introduction lines; 0 leaves the label's own.
float PlayerFontSize(const Ref<BattleTalkingBubbleManager>& manager) {
  // A missing manager, hub or player ends in 0, and the setters then skip the font size.
  Ref<BattlePlayer> player = manager && manager->hub ? Cast<BattlePlayer>(manager->hub->player) : nullptr;
  return player ? static_cast<float>(player->fontSize) : 0.0f;
}

/// The star label is the text on the star rectangle's object or under it.
Ref<Engine::Text> StarLabel(const Ref<RectTransform>& stars) {
  return stars ? stars->Owner()->FindComponent<Engine::Text>(Engine::ComponentSearch::SelfAndDescendants) : nullptr;
}

}  // namespace

BattleIntroductionBubble::BattleIntroductionBubble() {
  // The colour is stored by value, so a later change to bubbleColor does not reach the table of a
  // bubble that already exists.
  for (const StarRow& row : kStars) starDesc.Set(row.level, BubbleStarInfo{row.langKey, bubbleColor.Get(row.color)});
}

void BattleIntroductionBubble::OnCreate() {
  HOOK(OnCreate);
  const Engine::SceneObject& owner = *Owner();
  // These paths must match the object names under the bubble. One that finds nothing leaves its
  // field null, and the later code skips that part.
  bubbleFrame = PartAt<RectTransform>(owner, "BubbleFrame");
  textFrame1 = PartAt<RectTransform>(owner, "BubbleFrame/TextFrame1");
  info1 = PartAt<Engine::Text>(owner, "BubbleFrame/TextFrame1/Text");
  _info1 = PartAt<Engine::Text>(owner, "BubbleFrame/TextFrame1/Text/Text");
  textFrame2 = PartAt<RectTransform>(owner, "BubbleFrame/TextFrame2");
  info2 = PartAt<Engine::Text>(owner, "BubbleFrame/TextFrame2/Text");
  _info2 = PartAt<Engine::Text>(owner, "BubbleFrame/TextFrame2/Text/Text");
  camp = PartAt<Engine::Image>(owner, "BubbleFrame/Camp");
  heroName = PartAt<Engine::Text>(owner, "BubbleFrame/Name");
  stars = PartAt<RectTransform>(owner, "BubbleFrame/Star");
  words = PartAt<Engine::Text>(owner, "BubbleFrame/Words");
  tipsWord = PartAt<Engine::Text>(owner, "BubbleFrame/TipsWord");
  superStar = PartAt<RectTransform>(owner, "BubbleFrame/superStar");
  // Has to follow the lookups above, since it reads the three frames they set.
  InitBubbleDefaultInfo();
}

void BattleIntroductionBubble::InitBubbleDefaultInfo() {
  HOOK(InitBubbleDefaultInfo);
  // A filled map already holds the authored geometry. Recording again later could store frames
  // that DetermineFrameSize has grown, and Reset would then restore the wrong sizes.
  if (defaultBubbleInfo.Count() > 0) return;
  for (const Ref<RectTransform>& frame : {bubbleFrame, textFrame1, textFrame2})
    if (frame) defaultBubbleInfo.Set(frame, New<BubbleInfo>(frame->SizeDelta(), frame->LocalPosition()));
}

void BattleIntroductionBubble::SetData(const Ref<BattleBubbleData>& data, int32_t state, const std::string& tip) {
  HOOK(SetData, data, state, tip);
  SetName(data->heroName);
  SetStar(data->starLv);
  // Without a collection the emblem is set to null, so a reused bubble does not keep the emblem of
  // its previous actor.
  Ref<BattleTalkingBubbleCollection> collection = manager ? manager->collection : nullptr;
  SetCamp(collection ? collection->GetSpriteByCampID(data->campID) : nullptr);
  SetIntroduction1(data->info1);
  SetIntroduction2(data->info2);
  SetWords(data->words);
  SetTipWords(tip);
  // Comes last because the introduction face measures the labels, which must hold the new texts by
  // then.
  SwitchState(state);
}

void BattleIntroductionBubble::SetName(const std::string& name) {
  HOOK(SetName, name);
  if (heroName) heroName->SetText(name);
}

void BattleIntroductionBubble::SetStar(int32_t starLv) {
  HOOK(SetStar, starLv);
  const auto& language = Base::UtilityTool::GetLanguage;
  if (!language) return;
  const BubbleStarInfo* info = starDesc.TryGet(starLv);
  Ref<Engine::Text> label = StarLabel(stars);
  if (!info || !label) return;
  label->SetColor(info->color);
  // An id the callback cannot resolve blanks the label instead of leaving the previous wording.
  label->SetText(language(info->langKey).value_or(""));
}

void BattleIntroductionBubble::SetCamp(const Ref<Engine::Sprite>& sprite) {
  HOOK(SetCamp, sprite);
  if (camp) camp->SetSprite(sprite);
}

void BattleIntroductionBubble::SetIntroduction1(const std::string& text) {
  HOOK(SetIntroduction1, text);
  const float size = PlayerFontSize(manager);
  // Both labels get the same text and size to stay in step; DetermineFrameSize measures info1
  // alone.
  for (const Ref<Engine::Text>& label : {_info1, info1}) {
    if (!label) continue;
    label->SetText(text);
    if (size > 0.0f) label->SetFontSize(size);
  }
}

void BattleIntroductionBubble::SetIntroduction2(const std::string& text) {
  HOOK(SetIntroduction2, text);
  const float size = PlayerFontSize(manager);
  // As with the first line, info2 is the label that gets measured, so it must not differ from its
  // twin.
  for (const Ref<Engine::Text>& label : {_info2, info2}) {
    if (!label) continue;
    label->SetText(text);
    if (size > 0.0f) label->SetFontSize(size);
  }
}

void BattleIntroductionBubble::SetWords(const std::string& text) {
  HOOK(SetWords, text);
  if (words) words->SetText(text);
}

void BattleIntroductionBubble::SetTipWords(const std::string& text) {
  HOOK(SetTipWords, text);
  if (tipsWord) tipsWord->SetText(text);
}

namespace {

void ShowIntroduction(BattleIntroductionBubble& bubble, bool shown) {
  for (const Ref<Engine::Component>& part : std::initializer_list<Ref<Engine::Component>>{
           bubble.textFrame1, bubble.info1, bubble._info1, bubble.textFrame2, bubble.info2, bubble._info2, bubble.camp,
           bubble.stars, bubble.heroName})
    SetActive(part, shown);
}

}  // namespace

void BattleIntroductionBubble::SwitchState(int32_t state) {
  HOOK(SwitchState, state);
  // Asking for the current face again would otherwise start a second measuring routine.
  if (state == static_cast<int32_t>(curState)) return;
  // A number without a case below is still stored, but it changes no part.
  curState = static_cast<State>(state);
  switch (curState) {
    case State::STATE_INTRADUCTION:
      ShowIntroduction(*this, true);
      SetActive(words, false);
      SetActive(tipsWord, false);
      // Started after the parts are active and the texts are set, as the routine reads the labels'
      // heights on a later frame.
      StartRoutine(DetermineFrameSize(0.0f));
      break;
    case State::STATE_TALKING:
      ShowIntroduction(*this, false);
      SetActive(words, true);
      SetActive(superStar, false);
      SetActive(tipsWord, false);
      break;
    case State::STATE_TIPS_CLICK:
      ShowIntroduction(*this, false);
      SetActive(words, false);
      SetActive(superStar, false);
      SetActive(tipsWord, true);
      break;
    default: break;
  }
}

void BattleIntroductionBubble::SwitchState() {
  HOOK(SwitchState);
  switch (curState) {
    case State::STATE_INTRADUCTION: SwitchState(static_cast<int32_t>(State::STATE_TALKING)); break;
    case State::STATE_TALKING:
      // Without a manager a tap here does nothing and the words stay up.
      if (manager) manager->DestroyBattleIntroductionBubble();
      break;
    case State::STATE_TIPS_CLICK: SwitchState(static_cast<int32_t>(State::STATE_INTRADUCTION)); break;
    default: break;
  }
}

void BattleIntroductionBubble::onClick() {
  HOOK(onClick);
  SwitchState();
}

Engine::Routine BattleIntroductionBubble::DetermineFrameSize(float wait) {
  HOOK_ROUTINE(DetermineFrameSize, wait);
  co_await Engine::NextFrame();
  const auto heightOf = [](const Ref<Engine::Text>& label) {
    return label ? label->GetRectTransform()->GetRect().height : 0.0f;
  };
  // Only the height beyond one line counts: at a defaultHeight of 30.667 a label 61.334 high gives
  // 30.667, while a missing or shorter label gives 0.
  const float offset1 = std::max(heightOf(info1) - defaultHeight, 0.0f);
  const float offset2 = std::max(heightOf(info2) - defaultHeight, 0.0f);
  if (offset1 <= 0.0f && offset2 <= 0.0f) co_return;
  const Ref<BubbleInfo>* frame = bubbleFrame ? defaultBubbleInfo.TryGet(bubbleFrame) : nullptr;
  const Ref<BubbleInfo>* first = textFrame1 ? defaultBubbleInfo.TryGet(textFrame1) : nullptr;
  const Ref<BubbleInfo>* second = textFrame2 ? defaultBubbleInfo.TryGet(textFrame2) : nullptr;
  // Growth starts from the authored values, not the current ones, so repeated runs do not add up.
  if (frame) bubbleFrame->SetSizeDelta((*frame)->sizeDelta);
  if (second) textFrame2->SetLocalPosition((*second)->localPosition);
  if (frame) {
    const Vector2 size = (*frame)->sizeDelta;
    // The outer frame takes both growths. With offsets of 30 and 20, an authored height of 200
    // becomes 250, while textFrame1 grows by 30 and textFrame2 by 20.
    bubbleFrame->SetSizeDelta({size.x, size.y + offset1 + offset2});
  }
  if (first) {
    const Vector2 size = (*first)->sizeDelta;
    textFrame1->SetSizeDelta({size.x, size.y + offset1});
  }
  // The two bottom styles are joined as bits so that one test covers either corner.
  const bool bottom =
      SharesBubbleStyle(style, static_cast<BubbleStyle>(static_cast<int32_t>(BubbleStyle::BottomLeft) |
                                                        static_cast<int32_t>(BubbleStyle::BottomRight)));
  const float sign = bottom ? 1.0f : -1.0f;
  if (second) {
    const Vector2 size = (*second)->sizeDelta;
    textFrame2->SetSizeDelta({size.x, size.y + offset2});
    Vector3 position = textFrame2->LocalPosition();
    // The second frame makes room for the first one's growth: an offset1 of 30 moves it up 30 in a
    // bottom style and down 30 in the others. Its own growth, offset2, does not enter here.
    position.y += offset1 * sign;
    textFrame2->SetLocalPosition(position);
  }
}

void BattleIntroductionBubble::Reset() {
  HOOK(Reset);
  for (const Ref<RectTransform>& frame : {bubbleFrame, textFrame1, textFrame2}) {
    const Ref<BubbleInfo>* info = frame ? defaultBubbleInfo.TryGet(frame) : nullptr;
    if (info) frame->SetSizeDelta((*info)->sizeDelta);
  }
  // Only textFrame2 needs its position back, being the one frame that DetermineFrameSize moves.
  if (const Ref<BubbleInfo>* info = textFrame2 ? defaultBubbleInfo.TryGet(textFrame2) : nullptr)
    textFrame2->SetLocalPosition((*info)->localPosition);
  manager = nullptr;
  // Leaves no face current, so the next SetData gets past SwitchState's early return even when it
  // asks for the face shown last.
  curState = State::STATE_UNKNOWN;
}

float BattleIntroductionBubble::Clamp1(float value, float max) {
  HOOK_STATIC(Clamp1, value, max);
  return value / max;
}

}  // namespace Orrin::Battle
