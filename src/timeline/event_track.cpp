/*
 * Raises a named event on the battle player of an episode when a clip starts, or when the graph
 * stops if the clip was never played. The episode passes from the track to its clips while the
 * mixer is made, and from a clip to its behaviour when the playable is made, so an episode set on
 * a clip later does not reach a behaviour already made. Both sets of classes run the same logic
 * here.
 */
#include "timeline/event_track.h"

#include <optional>

#include "battle/battle_player.h"
#include "battle/episode.h"

namespace Orrin::Timeline {

/// The event logic of both sets.
struct EventLogic {
  // Without an episode, or once its player is gone, the event is dropped silently. `Play` has set
  // its mark by then, so the stop does not try again.
  template <class Behaviour>
  static void Raise(Behaviour& self) {
    if (!self.bindEvent) return;
    Ref<Battle::BattlePlayer> player = self.bindEvent->player.Lock();
    if (!player) return;
    Ref<Battle::Episode> episode = self.bindEvent;  // the handler may rebind the behaviour
    // The parameter is always wrapped, so an empty one arrives as a present but empty string, not
    // as no value.
    player->OnEventEpisode(self.eventName, std::optional<std::string>(self.param), episode);
  }

  /// Marked before it is raised: a handler that stops the director reaches this behaviour's stop, which must not
  /// raise the event a second time.
  template <class Behaviour>
  static void Play(Behaviour& self) {
    if (self.excuted) return;
    self.excuted = true;
    // Called through the behaviour, not as `Raise`, so that in the hookable set it passes the hook
    // in `ExeEvent`.
    self.ExeEvent();
  }

  /// An event whose clip was never reached is raised when the graph stops.
  template <class Behaviour>
  static void Stop(Behaviour& self) {
    if (!self.excuted) self.ExeEvent();
  }

  template <class Mixer, class Clip, class Track>
  static Ref<Engine::Playable> MakeTrackMixer(const Track& track, const Ref<Engine::PlayableGraph>& graph,
                                              int32_t inputCount) {
    // With no episode on the track the clips keep the one they had.
    if (Ref<Battle::Episode> episode = track.bindEpisode)
      ForEachClip<Clip>(track, [&](const Ref<Clip>& clip) { SetClipEpisode(*clip, episode); });
    return MakeMixer<Mixer>(graph, inputCount);
  }

  // The two clip types take the episode differently, one through a setter and one in an open
  // field; overloading lets the template serve both.
  static void SetClipEpisode(::EventClip& clip, const Ref<Battle::Episode>& episode) { clip.SetbindEvent(episode); }
  static void SetClipEpisode(Hotfix::EventClip& clip, const Ref<Battle::Episode>& episode) { clip.bindEvent = episode; }
};

}  // namespace Orrin::Timeline

using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::Timeline::EventLogic;

void EventBehaviour::ExeEvent() { EventLogic::Raise(*this); }

// The id is `eventName` under another name, so setting it changes which event is raised.
std::string EventBehaviour::GetconfigId() const { return eventName; }

void EventBehaviour::SetconfigId(std::string value) { eventName = std::move(value); }

void EventBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) { EventLogic::Play(*this); }

void EventBehaviour::OnStop(const Ref<Playable>& playable) { EventLogic::Stop(*this); }

EventClip::EventClip() : template_(New<EventBehaviour>()) {}

Ref<Playable> EventClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  Ref<EventBehaviour> made;
  Ref<Playable> playable = Orrin::Timeline::MakePlayable(graph, template_, made);
  made->bindEvent = bindEvent_;
  return playable;
}

const Orrin::ClassInfo* EventTrack::ClipType() const { return &EventClip::StaticClass(); }

Ref<Playable> EventTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                      int32_t inputCount) {
  return EventLogic::MakeTrackMixer<DefaultMixerBehaviour, EventClip>(*this, graph, inputCount);
}

namespace Orrin::Hotfix {

void EventBehaviour::ExeEvent() {
  HOOK(ExeEvent);
  EventLogic::Raise(*this);
}

std::string EventBehaviour::GetconfigId() const {
  HOOK(GetconfigId);
  return eventName;
}

void EventBehaviour::SetconfigId(std::string value) {
  HOOK(SetconfigId, value);
  eventName = std::move(value);
}

void EventBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  EventLogic::Play(*this);
}

void EventBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  EventLogic::Stop(*this);
}

EventClip::EventClip() : template_(New<EventBehaviour>()) {}

Ref<Playable> EventClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  Ref<EventBehaviour> made;
  Ref<Playable> playable = Orrin::Timeline::MakePlayable(graph, template_, made);
  made->bindEvent = bindEvent;
  return playable;
}

const ClassInfo* EventTrack::ClipType() const { return &EventClip::StaticClass(); }

Ref<Playable> EventTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                      int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  // `EventClip` here is this namespace's own, which picks the overload that writes the field.
  return EventLogic::MakeTrackMixer<DefaultMixerBehaviour, EventClip>(*this, graph, inputCount);
}

}  // namespace Orrin::Hotfix
