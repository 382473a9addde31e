/*
 * Runs a state machine over clips for the enabled animators, which sit in one static list that a
 * single animation stage handler walks. A new state is reached through Enter alone, whether from
 * Play, OnEnable or a transition, so the clocks, the entry flag and the first pose change
 * together. Set triggers wait in a list until DueTransition spends them; Advance asks it once
 * before the clip moves and again when a clip that does not loop has run out.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

std::vector<Ref<Animator>>& Live() {
  static std::vector<Ref<Animator>> animators;
  return animators;
}

void AdvanceAll() {
  // Works on a copy, because an event called by a clip can enable or disable animators and change
  // the list during the loop. One disabled meanwhile is skipped by the check below; one added
  // waits for the next frame.
  std::vector<Ref<Animator>> animators = Live();
  float delta = Time::DeltaTime();
  for (const Ref<Animator>& animator : animators)
    if (animator && animator->IsActiveAndEnabled())
      Runtime::Guard("Animator.Advance", animator.Get(), [&] { animator->Advance(delta); });
}

}  // namespace

List<Ref<AnimationClip>> AnimatorController::AnimationClips() const {
  List<Ref<AnimationClip>> clips;
  if (states)
    for (const Ref<AnimatorState>& state : states)
      if (state && state->clip && !clips.Contains(state->clip)) clips.Add(state->clip);
  return clips;
}

Ref<AnimatorState> AnimatorController::FindState(std::string_view name) const {
  if (states)
    for (const Ref<AnimatorState>& state : states)
      if (state && state->name == name) return state;
  return nullptr;
}

Ref<AnimatorState> AnimatorController::FindState(int32_t hash) const {
  if (states)
    for (const Ref<AnimatorState>& state : states)
      if (state && Animator::StringToHash(state->name) == hash) return state;
  return nullptr;
}

Ref<AnimatorState> AnimatorController::DefaultState() const {
  // A default name that matches no state gives null, not the first state, and the animator then
  // has nothing to play.
  if (!defaultState.empty()) return FindState(std::string_view(defaultState));
  return states && states.Count() > 0 ? states[0] : nullptr;
}

int32_t Animator::StringToHash(std::string_view name) {
  // FNV-1a: stable across runs and builds, which stored hashes need.
  uint32_t hash = 2166136261u;
  // The unsigned char matters outside ASCII: byte 0xE9 enters as 233, where a signed char would
  // spread its sign over the upper bits and change the hash.
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return static_cast<int32_t>(hash);
}

void Animator::SetTrigger(const std::string& name) {
  // Each name is held at most once, so a trigger set twice before it is used pays for one
  // transition.
  if (!IsTriggerSet(name)) triggers_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { std::erase(triggers_, name); }

bool Animator::IsTriggerSet(const std::string& name) const {
  return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::Play(const std::string& name, int32_t layer, float normalizedTime) {
  Ref<AnimatorState> state = controller ? controller->FindState(std::string_view(name)) : nullptr;
  if (!state) {
    LogWarning("Animator on \"" + (Owner() ? Owner()->Name() : std::string()) + "\" has no state " + name);
    return;
  }
  Enter(state, normalizedTime * (state->clip ? state->clip->length : 0.0f));
}

void Animator::Play(int32_t hash, int32_t layer, float normalizedTime) {
  Ref<AnimatorState> state = controller ? controller->FindState(hash) : nullptr;
  if (!state) {
    LogWarning("Animator on \"" + (Owner() ? Owner()->Name() : std::string()) + "\" has no state of hash " +
               std::to_string(hash));
    return;
  }
  Enter(state, normalizedTime * (state->clip ? state->clip->length : 0.0f));
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int32_t layer) const {
  AnimatorStateInfo info;
  if (!state_) return info;
  info.fullPathHash = info.shortNameHash = StringToHash(state_->name);
  info.length = state_->clip ? state_->clip->length : 0.0f;
  info.loop = state_->clip && state_->clip->loop;
  info.speed = state_->speed;
  // Without a length this reports 1, which also avoids dividing by zero. On a clip that does not
  // loop the value grows past 1 while the last pose is held.
  info.normalizedTime = info.length > 0.0f ? time_ / info.length : 1.0f;
  return info;
}

void Animator::Enter(const Ref<AnimatorState>& state, float time) {
  state_ = state;
  // time_ keeps the laps and clipTime_ drops them: entering a looping two-second clip at 1.25 laps
  // leaves 2.5 in the first and 0.5 in the second.
  time_ = clipTime_ = std::max(0.0f, time);
  if (state_ && state_->clip && state_->clip->loop && state_->clip->length > 0.0f)
    clipTime_ = std::fmod(clipTime_, state_->clip->length);
  entered_ = true;
  if (state_ && state_->clip) state_->clip->SampleAnimation(Owner(), clipTime_);
}

Ref<AnimatorTransition> Animator::DueTransition(bool atEnd) {
  auto due = [&](const List<Ref<AnimatorTransition>>& transitions) -> Ref<AnimatorTransition> {
    if (!transitions) return nullptr;
    for (const Ref<AnimatorTransition>& transition : transitions) {
      if (!transition) continue;
      // A transition without a trigger is due only at the end, while a triggered one can be taken
      // in either call. The first match in list order wins and only its trigger is spent.
      if (transition->trigger.empty() ? atEnd : IsTriggerSet(transition->trigger)) {
        ResetTrigger(transition->trigger);
        return transition;
      }
    }
    return nullptr;
  };
  if (state_)
    if (Ref<AnimatorTransition> transition = due(state_->transitions)) return transition;
  return controller ? due(controller->anyStateTransitions) : nullptr;
}

void Animator::Advance(float deltaTime) {
  Ref<Animator> self(this);
  if (!controller) return;
  if (!state_) Enter(controller->DefaultState(), 0.0f);
  if (!state_) return;
  if (Ref<AnimatorTransition> transition = DueTransition(false)) {
    // An unknown destination leaves the current state playing, though the trigger is already used
    // up.
    if (Ref<AnimatorState> next = controller->FindState(std::string_view(transition->destination))) Enter(next, 0.0f);
  }
  Ref<AnimationClip> clip = state_->clip;
  float step = deltaTime * speed * state_->speed;
  // Returning here keeps entered_ set, so the entry events still wait for the first step that is
  // not negative.
  if (!clip || step < 0.0f) return;
  float from = clipTime_;
  bool includeFrom = std::exchange(entered_, false);
  time_ += step;
  clipTime_ = clip->Advance(Owner(), from, from + step, includeFrom);
  // Events may have entered another state during the clip's advance, so the end counts only while
  // the state still has the clip that was advanced.
  if (!clip->loop && clipTime_ >= clip->length && state_ && state_->clip == clip) {
    if (Ref<AnimatorTransition> transition = DueTransition(true))
      if (Ref<AnimatorState> next = controller->FindState(std::string_view(transition->destination))) Enter(next, 0.0f);
  }
}

void Animator::OnEnable() {
  // The function-local static registers the handler once, on the first enable, however many
  // animators follow.
  static const int32_t stage = Runtime::AddStageHandler(FrameStage::Animation, &AdvanceAll);
  (void)stage;
  Live().push_back(Ref<Animator>(this));
  triggers_.clear();
  if (controller) Enter(controller->DefaultState(), 0.0f);
}

void Animator::OnDisable() {
  std::erase_if(Live(), [&](const Ref<Animator>& held) { return held.Get() == this; });
}

}  // namespace Engine
