/*
 * Plays narration lines strictly one after another: `PlayWork` awaits each shot, a shot awaits
 * each of its lines, and a line runs its appearance and then its optional wait. Because nothing
 * overlaps, the routines can share the one clock `timeElapsed`. Taps only set `signaled`; they do
 * not shorten an appearance, but end the wait after it. Playing does not register for taps itself,
 * so they arrive only between `CaptureInput` and `ReleaseInput`.
 */
#include "battle/presentation/battle_cutscene_narration.h"

#include <algorithm>

#include "battle/battle_event.h"
#include "core/text.h"
#include "engine/animation/animation_clip.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "ui/text_helpers.h"

namespace Orrin::Battle {

namespace {

// Tests one bit, so styles can be combined: a value of 6 holds both Flow (2) and Type (4), and
// `ShowTextOneByOne` then picks Flow because it asks for that first.
bool Has(BattleCutsceneNarration::AnimationStyle style, BattleCutsceneNarration::AnimationStyle flag) {
  return static_cast<int32_t>(style) & static_cast<int32_t>(flag);
}

// Takes the last key as the latest, which relies on the keys being in time order. A curve without
// keys counts as ending at 0.
float LastKeyTime(const Engine::Curve& curve) { return curve.keys.empty() ? 0.0f : curve.keys.back().time; }

void SetOpacity(Engine::Text& label, float alpha) {
  Engine::Color color = label.GetColor();
  color.a = alpha;
  label.SetColor(color);
}

}  // namespace

BattleInput::ClickHandler BattleCutsceneNarration::Handler() {
  return BattleInput::ClickHandler(Ref<BattleCutsceneNarration>(this), &BattleCutsceneNarration::OnClick);
}

float BattleCutsceneNarration::AnimationEnd() const { return std::max(LastKeyTime(posy), LastKeyTime(alpha)); }

void BattleCutsceneNarration::Play() {
  HOOK(Play);
  if (!isPlaying) StartRoutine(PlayWork());
}

bool BattleCutsceneNarration::IsPlaying() {
  HOOK(IsPlaying);
  return isPlaying;
}

void BattleCutsceneNarration::Skip() {
  HOOK(Skip);
  StopAllRoutines();
  // The stopped `PlayWork` can no longer clear this itself. Labels keep whatever text and opacity
  // they had reached.
  isPlaying = false;
}

void BattleCutsceneNarration::CaptureInput(const Ref<BattleInput>& input) {
  HOOK(CaptureInput, input);
  if (input) input->RegisterOnClickHandler(Handler());
}

void BattleCutsceneNarration::ReleaseInput(const Ref<BattleInput>& input) {
  HOOK(ReleaseInput, input);
  if (input) input->DeregisterOnClickHandler(Handler());
}

bool BattleCutsceneNarration::OnClick(Engine::Vector2 position) {
  HOOK(OnClick, position);
  Signal();
  return true;
}

void BattleCutsceneNarration::Signal() {
  HOOK(Signal);
  signaled = true;
}

bool BattleCutsceneNarration::CheckInput(bool reset) {
  HOOK(CheckInput, reset);
  bool tapped = signaled;
  if (tapped && reset) signaled = false;
  return tapped;
}

Engine::Routine BattleCutsceneNarration::PlayWork() {
  HOOK_ROUTINE(PlayWork);
  isPlaying = true;
  if (!shotList.IsNull())
    for (const Shot& shot : shotList) {
      Engine::Routine playing = PlayShot(shot);
      co_await std::move(playing);
    }
  // Runs after the last line has finished with the clock. With a `waitTime` of 0 the body is not
  // entered and play ends in the same step.
  for (timeElapsed = 0.0f; timeElapsed < waitTime; timeElapsed += Engine::Time::DeltaTime())
    co_await Engine::NextFrame();
  isPlaying = false;
}

Engine::Routine BattleCutsceneNarration::PlayShot(Shot shot) {
  HOOK_ROUTINE(PlayShot, shot);
  if (shot.scripts.IsNull()) co_return;
  // Hides all the shot's labels before the first one starts, so that no later line is visible
  // ahead of its turn. Only this shot's labels are touched; earlier shots stay on screen.
  for (const Script& script : shot.scripts)
    if (script.txt) script.txt->SetColor(Engine::Color(1, 1, 1, 0));
  for (const Script& script : shot.scripts) {
    if (!script.txt) continue;
    Engine::Routine line = ShowTextOneByOne(script);
    co_await std::move(line);
  }
}

Engine::Routine BattleCutsceneNarration::ShowTextOneByOne(Script script) {
  HOOK_ROUTINE(ShowTextOneByOne, script);
  using Style = AnimationStyle;
  Ref<Engine::Text> label = script.txt;
  CheckInput(true);  // a tap before the line counts for nothing
  if (report)
    if (auto key = label->Owner()->FindComponent<UI::LocalizationText>())
      BattleEvent::OnBattleDialog.Raise(key->TextKey);
  // Makes the label opaque again after `PlayShot` hid it. A fading line gets its first curve value
  // before the routine next yields, so the full opacity does not show for a frame.
  label->SetColor(Engine::Color::White());
  if (Has(script.style, Style::FadeIn)) {
    // A curve without keys leaves its part alone.
    float end = AnimationEnd();
    // The end is included, so even an end of 0 gives one pass. `AnimationEnd` counts `posy` as
    // well: with last keys at 0.5 for `alpha` and 0.8 for `posy`, a FadeIn line also takes 0.8
    // seconds.
    for (timeElapsed = 0.0f; timeElapsed <= end; timeElapsed += Engine::Time::DeltaTime()) {
      if (alpha.KeyCount() > 0) SetOpacity(*label, alpha.Evaluate(timeElapsed));
      co_await Engine::NextFrame();
    }
  } else if (Has(script.style, Style::Flow)) {
    if (posy.KeyCount() == 0 || alpha.KeyCount() == 0) co_return;  // shown as it is, without its pause
    float end = AnimationEnd();
    Ref<Engine::RectTransform> place = label->GetRectTransform();
    for (timeElapsed = 0.0f; timeElapsed <= end; timeElapsed += Engine::Time::DeltaTime()) {
      SetOpacity(*label, alpha.Evaluate(timeElapsed));
      // Only the height follows the curve; x is read back each frame and kept.
      if (place) place->SetAnchoredPosition({place->AnchoredPosition().x, posy.Evaluate(timeElapsed)});
      co_await Engine::NextFrame();
    }
  } else if (Has(script.style, Style::Type)) {
    std::string full = label->GetText();
    std::string shown;
    label->SetText("");
    float timer = 0.0f;
    for (size_t at = 0; at < full.size();) {
      // Taps are not looked at here, so the line is always typed to its end. Each pass adds one
      // character after at least one frame when `textSpeed` is above 0.
      while (timer < textSpeed) {
        co_await Engine::NextFrame();
        timer += Engine::Time::DeltaTime();
      }
      timer = 0.0f;
      AppendUtf8(shown, DecodeUtf8(full, at));
      label->SetText(shown);
    }
  }
  // A tap made during the appearance is still pending, so it ends this wait at once. Without
  // `needClick` it is left alone, and the next line drops it when it starts.
  if (script.needClick)
    for (timeElapsed = 0.0f; !CheckInput(true) && timeElapsed < autoNext; timeElapsed += Engine::Time::DeltaTime())
      co_await Engine::NextFrame();
}

Engine::Routine BattleCutsceneNarration::PlayAnimation(Ref<Engine::AnimationClip> clip) {
  HOOK_ROUTINE(PlayAnimation, clip);
  // A clip of 0.1 s at 40 ms frames is sampled at 0, 0.04 and 0.08; a clip of length 0 is not
  // sampled at all.
  for (float time = 0.0f; time < clip->length; time += Engine::Time::DeltaTime()) {
    clip->SampleAnimation(Owner(), time);
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::Battle
