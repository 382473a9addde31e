/*
 * Plays single clips without states: the enabled players sit in a static list that one animation
 * stage handler advances. Both Play calls go through Start, which sets the playing clip and
 * rewinds, so the first pose shows at once while the events at time zero wait for the next
 * Advance.
 */
#include "engine/animation/clip_player.h"

#include <vector>

#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

std::vector<Ref<ClipPlayer>>& Live() {
  static std::vector<Ref<ClipPlayer>> players;
  return players;
}

void AdvanceAll() {
  // The copy keeps the loop valid when an event enables or disables a player.
  std::vector<Ref<ClipPlayer>> players = Live();
  float delta = Time::DeltaTime();
  for (const Ref<ClipPlayer>& player : players)
    if (player && player->IsActiveAndEnabled())
      Runtime::Guard("ClipPlayer.Advance", player.Get(), [&] { player->Advance(delta); });
}

}  // namespace

bool ClipPlayer::Play() {
  if (!clip) return false;
  Start(clip);
  return true;
}

bool ClipPlayer::Play(const std::string& name) {
  if (clip && clip->Name() == name) {
    Start(clip);
    return true;
  }
  if (clips)
    for (const Ref<AnimationClip>& candidate : clips)
      if (candidate && candidate->Name() == name) {
        Start(candidate);
        return true;
      }
  return false;
}

void ClipPlayer::Rewind() {
  time_ = 0.0f;
  fromStart_ = true;
  // With nothing playing, the pose comes from `clip`, and playback does not start.
  if (Ref<AnimationClip> shown = playing_ ? playing_ : clip) shown->SampleAnimation(Owner(), 0.0f);
}

void ClipPlayer::Stop() { playing_ = nullptr; }

void ClipPlayer::Start(const Ref<AnimationClip>& played) {
  playing_ = played;
  Rewind();
}

void ClipPlayer::Advance(float deltaTime) {
  Ref<ClipPlayer> self(this);
  Ref<AnimationClip> played = playing_;
  if (!played) return;
  float step = deltaTime * speed;
  if (step < 0.0f) return;
  float from = time_;
  // The flag is cleared before the clip runs, so a restart made by an event can set it again.
  time_ = played->Advance(Owner(), from, from + step, std::exchange(fromStart_, false));
  // A different clip started by an event during the advance is left playing.
  if (!played->loop && time_ >= played->length && playing_ == played) playing_ = nullptr;
}

void ClipPlayer::OnEnable() {
  static const int32_t stage = Runtime::AddStageHandler(FrameStage::Animation, &AdvanceAll);
  (void)stage;
  Live().push_back(Ref<ClipPlayer>(this));
  if (playAutomatically) Play();
}

void ClipPlayer::OnDisable() {
  std::erase_if(Live(), [&](const Ref<ClipPlayer>& held) { return held.Get() == this; });
}

}  // namespace Engine
