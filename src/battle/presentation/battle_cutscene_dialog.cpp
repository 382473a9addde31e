/*
 * Plays the shots through nested routines: `PlayWork` awaits `PlayShot`, which for each line
 * awaits the typing and then a timed wait or a choice. Battle taps and panel choices both end up
 * in `signaled`, and the step then running decides what that means: complete the typing, cut a
 * pause short or close a panel. The step that acts on the signal also clears it. The tap handler
 * is registered when play starts and withdrawn at its end or in `Stop`.
 */
#include "battle/presentation/battle_cutscene_dialog.h"

#include "battle/battle_event.h"
#include "core/text.h"
#include "engine/animation/animation_clip.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "ui/text_helpers.h"

namespace Orrin::Battle {

namespace {

void SetActive(const Ref<Engine::Component>& component, bool active) {
  if (component && component->Owner()) component->Owner()->SetActive(active);
}

}  // namespace

// Registering and deregistering both build their handler here, so both name the same object and
// method.
BattleInput::ClickHandler BattleCutsceneDialog::Handler() {
  return BattleInput::ClickHandler(Ref<BattleCutsceneDialog>(this), &BattleCutsceneDialog::OnClick);
}

void BattleCutsceneDialog::Play() {
  HOOK(Play);
  if (!isPlaying) StartRoutine(PlayWork());
}

bool BattleCutsceneDialog::IsPlaying() {
  HOOK(IsPlaying);
  return isPlaying;
}

void BattleCutsceneDialog::Stop() {
  HOOK(Stop);
  StopAllRoutines();
  // `PlayWork` is cut off before its own clean-up, so the same steps are repeated here. A
  // registration made through `CaptureInput` is not recorded in `registered_` and stays until
  // `ReleaseInput`.
  if (registered_) registered_->DeregisterOnClickHandler(Handler());
  registered_ = nullptr;
  isPlaying = false;
}

void BattleCutsceneDialog::CaptureInput(const Ref<BattleInput>& input) {
  HOOK(CaptureInput, input);
  if (input) input->RegisterOnClickHandler(Handler());
}

void BattleCutsceneDialog::ReleaseInput(const Ref<BattleInput>& input) {
  HOOK(ReleaseInput, input);
  if (input) input->DeregisterOnClickHandler(Handler());
}

bool BattleCutsceneDialog::OnClick(Engine::Vector2 position) {
  HOOK(OnClick, position);
  Signal();
  return true;
}

void BattleCutsceneDialog::OnSelect() {
  HOOK(OnSelect);
  Signal();
}

void BattleCutsceneDialog::Signal() {
  HOOK(Signal);
  signaled = true;
}

bool BattleCutsceneDialog::CheckInput(bool reset) {
  HOOK(CheckInput, reset);
  // The flag holds one signal, not a count: two taps before the next check act as one.
  bool tapped = signaled;
  if (tapped && reset) signaled = false;
  return tapped;
}

Engine::Routine BattleCutsceneDialog::PlayWork() {
  HOOK_ROUTINE(PlayWork);
  isPlaying = true;
  // On top of the cutscene episode's own registration, which it withdraws itself.
  if (Ref<BattleInput> input = BattleTapInput()) {
    input->RegisterOnClickHandler(Handler());
    // Remembered so that the handler is later withdrawn from the very input it was added to.
    registered_ = input;
  }
  if (!shotList.IsNull())
    for (const Shot& shot : shotList) {
      Engine::Routine playing = PlayShot(shot);
      co_await std::move(playing);
    }
  if (registered_) registered_->DeregisterOnClickHandler(Handler());
  registered_ = nullptr;
  isPlaying = false;
}

// The shot is taken by value, so the routine keeps its own copy across the frames it is suspended.
Engine::Routine BattleCutsceneDialog::PlayShot(Shot shot) {
  HOOK_ROUTINE(PlayShot, shot);
  int32_t lines = shot.scripts.IsNull() ? 0 : shot.scripts.Count();
  if (lines == 0) {
    // With no line a shot that has both clips plays only its opening.
    Ref<Engine::AnimationClip> clip = shot.fadeIn ? shot.fadeIn : shot.fadeOut;
    if (clip) {
      Engine::Routine animation = PlayAnimation(clip);
      co_await std::move(animation);
    }
    co_return;
  }
  // Started without awaiting, so the first line is typed while the opening clip still plays.
  if (shot.fadeIn) StartRoutine(PlayAnimation(shot.fadeIn));
  for (int32_t i = 0; i < lines; ++i) {
    Ref<Engine::Text> label = shot.scripts[i];
    // An empty entry is passed over together with its panel; `i` still advances, so later lines
    // keep their own panels.
    if (!label) continue;
    SetActive(label, true);
    Engine::Routine typing = ShowTextOneByOne(label);
    co_await std::move(typing);
    Ref<Engine::SceneObject> panel =
        !shot.selection.IsNull() && i < shot.selection.Count() ? shot.selection[i] : nullptr;
    Engine::Routine waiting = panel ? WaitForSelection(panel) : WaitForAutoNext();
    co_await std::move(waiting);
    SetActive(nextButton, false);
    SetActive(label, false);
  }
  // Not awaited either: the next shot, or the end of the cutscene, can come while this clip is
  // running.
  if (shot.fadeOut) StartRoutine(PlayAnimation(shot.fadeOut));
}

Engine::Routine BattleCutsceneDialog::ShowTextOneByOne(Ref<Engine::Text> text) {
  HOOK_ROUTINE(ShowTextOneByOne, text);
  if (report)
    if (auto key = text->Owner()->FindComponent<UI::LocalizationText>())
      BattleEvent::OnBattleDialog.Raise(key->TextKey);
  std::string full = text->GetText();
  text->SetText("");
  float timer = 0.0f;
  std::string shown;
  for (size_t at = 0; at < full.size();) {
    if (CheckInput(true)) {
      text->SetText(full);
      break;
    }
    // A tap ends this wait but is only peeked at; the check at the top of the loop consumes it and
    // shows the whole line. The timer restarts from 0 and one character is added per pass, so with
    // 0.05 s per character and 40 ms frames a character appears every 80 ms.
    while (timer < textSpeed && !CheckInput(false)) {
      co_await Engine::NextFrame();
      timer += Engine::Time::DeltaTime();
    }
    timer = 0.0f;
    // `DecodeUtf8` moves `at` past one whole character, which is the loop's only step and keeps
    // multi-byte characters from being split.
    AppendUtf8(shown, DecodeUtf8(full, at));
    text->SetText(shown);
  }
  // Also consumes a tap that came while the last character was due, so it ends this pause and not
  // the wait that follows.
  while (timer < textSpeed && !CheckInput(true)) {
    co_await Engine::NextFrame();
    timer += Engine::Time::DeltaTime();
  }
  SetActive(nextButton, true);
}

Engine::Routine BattleCutsceneDialog::WaitForAutoNext() {
  HOOK_ROUTINE(WaitForAutoNext);
  float timer = 0.0f;
  while (timer < autoNext && !CheckInput(true)) {
    co_await Engine::NextFrame();
    timer += Engine::Time::DeltaTime();
  }
}

// Has no time-out: the panel stays until something signals. The signal is cleared at the end, or
// it would complete the next line's typing at once.
Engine::Routine BattleCutsceneDialog::WaitForSelection(Ref<Engine::SceneObject> panel) {
  HOOK_ROUTINE(WaitForSelection, panel);
  panel->SetActive(true);
  while (!signaled) co_await Engine::NextFrame();
  panel->SetActive(false);
  signaled = false;
}

Engine::Routine BattleCutsceneDialog::PlayAnimation(Ref<Engine::AnimationClip> clip) {
  HOOK_ROUTINE(PlayAnimation, clip);
  // The clip's final instant itself is not sampled.
  for (float time = 0.0f; time < clip->length; time += Engine::Time::DeltaTime()) {
    clip->SampleAnimation(Owner(), time);
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::Battle
