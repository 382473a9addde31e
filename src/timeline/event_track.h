#pragma once
// The event track tells the battle when something happens at a point of a skill's animation: a hit lands, a target
// dies, the next step may begin, the scripts are to be called back. Each clip carries an event name and a parameter;
// the event is raised once per play on the battle player of the episode the track is bound to: when the clip
// starts, or, for a clip that playback never reached, when the graph stops. So a skill cut short still delivers
// every event it holds.
//
// The battle's binder sets `bindEpisode` before the timeline plays and mutes the track when the cast lacks its
// `segment`; the track hands the episode to its clips when its mixer is made.

#include <cstdint>
#include <string>

#include "battle/episode.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct EventLogic;
}

/// Raises one battle event, once per play.
class NO_HOOKS REACH_PUBLIC EventBehaviour : public Engine::PlayableBehaviour, public iEditClip {
  ORRIN_CLASS(EventBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::EventLogic;

 public:
  EventBehaviour() = default;

  /// "OnHit", "OnDie", "OnNext" or "OnLuaCallback" reach a handler of the battle player; other names are ignored
  /// there.
  std::string eventName;
  /// The text handed with the event.
  std::string param;
  /// The episode the event is raised for, copied from the clip.
  NOT_STORED Ref<Orrin::Battle::Episode> bindEvent;

  /// Raises the event on the live player of `bindEvent`; nothing without one.
  void ExeEvent();
  /// The event's name.
  PROPERTY SCRIPT_NAME(configId) std::string GetconfigId() const override;
  PROPERTY SCRIPT_NAME(configId) void SetconfigId(std::string value) override;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  bool excuted = false;
};

class NO_HOOKS REACH_PUBLIC EventClip : public Engine::PlayableAsset {
  ORRIN_CLASS(EventClip, Engine::PlayableAsset);

 public:
  EventClip();
  STORED SCRIPT_NAME(template) Ref<EventBehaviour> template_;

  /// The episode the track handed over; not stored.
  PROPERTY SCRIPT_NAME(bindEvent) Ref<Orrin::Battle::Episode> GetbindEvent() const { return bindEvent_; }
  PROPERTY SCRIPT_NAME(bindEvent) void SetbindEvent(const Ref<Orrin::Battle::Episode>& value) { bindEvent_ = value; }

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;

 private:
  Ref<Orrin::Battle::Episode> bindEvent_;
};

/// Not bound through the director: it hands `bindEpisode` to its clips, when set.
class NO_HOOKS REACH_PUBLIC EventTrack : public Engine::TrackAsset {
  ORRIN_CLASS(EventTrack, Engine::TrackAsset);

 public:
  EventTrack() = default;

  /// The skill's hit segment this track belongs to.
  int32_t segment = 0;
  /// The casting episode, set by the battle's binder.
  NOT_STORED Ref<Orrin::Battle::Episode> bindEpisode;

  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

/// One event configuration, stored on its own.
ORRIN_INSTANCE(EventAsset, TimelineConfig<EventBehaviour>);

namespace Orrin::Hotfix {

class EventBehaviour : public Engine::PlayableBehaviour, public iEditClip {
  ORRIN_CLASS(EventBehaviour, Engine::PlayableBehaviour);

 public:
  EventBehaviour() = default;

  std::string eventName;
  std::string param;
  NOT_STORED Ref<Battle::Episode> bindEvent;
  NOT_STORED bool excuted = false;

  void ExeEvent();
  PROPERTY SCRIPT_NAME(configId) std::string GetconfigId() const override;
  PROPERTY SCRIPT_NAME(configId) void SetconfigId(std::string value) override;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class EventClip : public Engine::PlayableAsset {
  ORRIN_CLASS(EventClip, Engine::PlayableAsset);

 public:
  EventClip();
  STORED SCRIPT_NAME(template) Ref<EventBehaviour> template_;
  NOT_STORED Ref<Battle::Episode> bindEvent;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class EventTrack : public Engine::TrackAsset {
  ORRIN_CLASS(EventTrack, Engine::TrackAsset);

 public:
  EventTrack() = default;

  NOT_STORED Ref<Battle::Episode> bindEpisode;

  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

ORRIN_INSTANCE(EventAsset, TimelineConfig<EventBehaviour>);

}  // namespace Orrin::Hotfix
