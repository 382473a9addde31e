/*
 * Plays speech bubbles and picks the templates for them. Show starts a routine that registers the
 * bubble with its manager, stays transparent for a frame, sizes the image around the text, follows
 * the scale and alpha curves, then unregisters and destroys its own object. The collection draws a
 * speech bubble at random from those matching a style, but takes the first introduction bubble
 * that matches. Static bubbles only show or hide a text and run no routine.
 */
#include "battle/presentation/battle_talking_bubble.h"

#include <algorithm>
#include <cmath>

#include "battle/presentation/battle_talking_bubble_manager.h"
#include "core/text.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/text/font_face.h"

namespace Orrin::Battle {

using Engine::Vector2;
using Engine::Vector3;

namespace {

/// The time of a curve's last key; an empty curve ends at once.
float EndOf(const Engine::Curve& curve) { return curve.keys.empty() ? 0.0f : curve.keys.back().time; }

/// The face a label draws with: its font's, or the built-in one.
Ref<Engine::FontFace> FaceOf(const Engine::Text& label) {
  return label.GetFont() ? Engine::FontFace::Of(label.GetFont()) : Engine::FontFace::Default();
}

/// The code points of a UTF-8 text, a bad sequence read as U+FFFD.
std::u32string CodePoints(const std::string& content) {
  std::u32string out;
  const std::u16string units = ToUtf16(content);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra
    // step skips its second half.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

Vector2 SpriteSize(const Ref<Engine::Image>& image) {
  Ref<Engine::Sprite> sprite = image ? image->ActiveSprite() : nullptr;
  if (!sprite) return {};
  // A rectangle without extent falls back to the whole texture. With no sprite the result is zero,
  // and the text alone then sets the bubble's size.
  if (sprite->rect.width > 0.0f || sprite->rect.height > 0.0f) return {sprite->rect.width, sprite->rect.height};
  if (sprite->texture)
    return {static_cast<float>(sprite->texture->Width()), static_cast<float>(sprite->texture->Height())};
  return {};
}

}  // namespace

// Collection

void BattleTalkingBubbleCollection::OnEnable() {
  HOOK(OnEnable);
  temp = List<Ref<BattleTalkingBubble>>();
}

Ref<BattleTalkingBubble> BattleTalkingBubbleCollection::SelectTalkingBubble(int32_t style,
                                                                            const Ref<BattleRandom>& random) {
  HOOK(SelectTalkingBubble, style, random);
  if (!temp) temp = List<Ref<BattleTalkingBubble>>();
  // The list is scratch space kept between calls, so earlier matches must go first.
  temp.Clear();
  if (bubbles)
    for (const Ref<BattleTalkingBubble>& bubble : bubbles)
      if (bubble && SharesBubbleStyle(bubble->style, static_cast<BubbleStyle>(style))) temp.Add(bubble);
  if (temp.Count() == 0) return nullptr;
  // Reached only with a match, so a miss draws no random number and does not touch random.
  return temp[random->Range(0, temp.Count())];
}

Ref<BattleIntroductionBubble> BattleTalkingBubbleCollection::SelectIntroductionBubble(int32_t style) {
  HOOK(SelectIntroductionBubble, style);
  if (!introductionBubbles) return nullptr;
  for (const Ref<BattleIntroductionBubble>& bubble : introductionBubbles)
    if (bubble && SharesBubbleStyle(bubble->style, static_cast<BubbleStyle>(style))) return bubble;
  return nullptr;
}

Ref<Engine::Sprite> BattleTalkingBubbleCollection::GetSpriteByCampID(int32_t id) {
  HOOK(GetSpriteByCampID, id);
  // Ids count from 1: id 1 reads entry 0, and 0, negative ids or ids past the count give null.
  if (!camps || id < 1 || id > camps.Count()) return nullptr;
  return camps[id - 1];
}

// Speech bubble

void BattleTalkingBubble::OnCreate() {
  HOOK(OnCreate);
  image = Owner()->FindComponent<Engine::Image>();
  text = Owner()->FindComponent<Engine::Text>(Engine::ComponentSearch::SelfAndDescendants);
}

void BattleTalkingBubble::Show(const std::string& content) {
  HOOK(Show, content);
  StartRoutine(Play(content));
}

// Takes the text by value because the routine resumes on later frames, when the string passed to
// Show may be gone.
Engine::Routine BattleTalkingBubble::Play(std::string content) {
  HOOK_ROUTINE(Play, content);
  if (manager) manager->dynamicBubbles.Add(Ref<BattleTalkingBubble>(this));
  if (text) {
    // Asked a frame ahead, so that the glyphs are in the font's atlas when the frame is sized.
    if (Ref<Engine::FontFace> face = FaceOf(*text))
      for (char32_t c : CodePoints(content)) face->GetGlyph(c, text->GetFontSize(), text->GetFontStyle());
    text->SetText(content);
  }
  // Keeps the bubble invisible for the frame in which its size is not yet known.
  SetAlpha(0.0f);
  co_await Engine::NextFrame();

  const Vector2 size = DeterminSize(content);
  if (text && image) {
    Ref<Engine::RectTransform> label = text->GetRectTransform();
    const Vector2 offsetMin = Engine::RectUtility::OffsetMin(label);
    const Vector2 offsetMax = Engine::RectUtility::OffsetMax(label);
    // Turns the offsets into margins. With offsetMin.x 10 and offsetMax.x -10, a text 120 wide
    // asks for 140; a sprite 160 wide keeps the image at 160.
    const float left = offsetMin.x, right = -offsetMax.x, top = -offsetMax.y, bottom = offsetMin.y;
    const Vector2 sprite = SpriteSize(image);
    image->GetRectTransform()->SetSize(
        {std::max(sprite.x, size.x + left + right), std::max(sprite.y, size.y + top + bottom)});
  }
  // DeterminSize blanks the label to measure one line, so the text has to be put back.
  if (text) text->SetText(content);
  // The curve multiplies this starting scale; using the current scale would compound the factor
  // every frame.
  const Vector3 snapshot = GetTransform()->LocalScale();
  Ref<BattleTalkingBubbleStyle> curves = manager ? manager->style : nullptr;
  // The longer curve sets the length. Without a style it is 0, so the loop that reads curves is
  // skipped and the bubble goes at once.
  const float duration = curves ? std::max(EndOf(curves->scale), EndOf(curves->alpha)) : 0.0f;
  float t = 0.0f;
  while (t < duration) {
    SetScale(curves->scale.Evaluate(t), snapshot);
    SetAlpha(curves->alpha.Evaluate(t));
    t += Engine::Time::DeltaTime();
    co_await Engine::NextFrame();
  }
  // Unregistering precedes the destruction, so the manager's list does not hold on to a destroyed
  // bubble.
  if (manager) manager->dynamicBubbles.Remove(Ref<BattleTalkingBubble>(this));
  Engine::EngineObject::Destroy(Owner());
}

Vector2 BattleTalkingBubble::DeterminSize(const std::string& content) {
  HOOK(DeterminSize, content);
  if (!text) return {};
  text->SetText("");
  // The empty label's preferred height stands for the height of one line.
  const float h = text->PreferredHeight();
  int64_t line = 0;  // whole canvas units, wide enough for any text
  int64_t breaks = 0;
  if (Ref<Engine::FontFace> face = FaceOf(*text)) {
    for (char32_t c : CodePoints(content)) {
      // A character the face lacks adds no width.
      if (!face->HasGlyph(c)) continue;
      const int64_t advance =
          static_cast<int64_t>(std::lround(face->GetGlyph(c, text->GetFontSize(), text->GetFontStyle()).advance));
      // Breaks before the glyph that would overflow. With maxWidth 100, a line at 90 and an
      // advance of 20, breaks goes up by one and the new line starts at 20.
      if (maxWidth < static_cast<float>(line + advance)) {
        ++breaks;
        line = 0;
      }
      line += advance;
    }
  }
  // Unbroken text keeps its own width; broken text takes maxWidth. Two breaks with h 30 and a line
  // spacing of 2 give 3 * 30 + 2 * 2 = 94 in height.
  if (breaks == 0) return {static_cast<float>(line), h};
  return {maxWidth, h * static_cast<float>(breaks + 1) + text->GetLineSpacing() * static_cast<float>(breaks)};
}

Engine::Color BattleTalkingBubble::SetAlpha(Engine::Color color, float alpha) {
  HOOK_STATIC(SetAlpha, color, alpha);
  color.a = alpha;
  return color;
}

void BattleTalkingBubble::SetAlpha(float alpha) {
  HOOK(SetAlpha, alpha);
  if (image) image->SetColor(SetAlpha(image->GetColor(), alpha));
  if (text) text->SetColor(SetAlpha(text->GetColor(), alpha));
}

void BattleTalkingBubble::SetScale(float factor, Vector3 snapshot) {
  HOOK(SetScale, factor, snapshot);
  GetTransform()->SetLocalScale(snapshot * factor);
}

// Static bubble

void BattleStaticBubble::OnCreate() {
  HOOK(OnCreate);
  image = Owner()->FindComponent<Engine::Image>();
  text = Owner()->FindComponent<Engine::Text>(Engine::ComponentSearch::SelfAndDescendants);
}

void BattleStaticBubble::Show(const std::optional<std::string>& content) {
  HOOK(Show, content);
  // An absent value hides the bubble and leaves its last text in the label.
  if (content && text) text->SetText(*content);
  const bool shown = content.has_value();
  if (Owner()->IsActiveSelf() != shown) Owner()->SetActive(shown);
}

}  // namespace Orrin::Battle
