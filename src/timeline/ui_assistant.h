#pragma once
// The UI timeline player: it plays a skill-style timeline on a card shown in the UI, without a battle. It binds the
// timeline's tracks to the card's node, the card's animator and an audio source by a fixed table keyed by the exact
// track class, plays the director, and tells its listeners "PlayBegin" and "PlayEnd". Tracks the table does not
// name (events, HUD, camera shake, extended audio, move-attack, crazing) stay unbound.
//
// There is one player per class set: each binds its own set's tracks, and both bind the engine's animation and
// audio tracks.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "battle/battle_actor_node.h"
#include "core/callback.h"
#include "core/event.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/timeline/director.h"
#include "timeline/track_framework.h"

/// Plays a timeline on a UI card and reports its start and end.
class NO_HOOKS REACH_PUBLIC UIAssistant : public Engine::Component {
  ORRIN_CLASS(UIAssistant, Engine::Component);

 public:
  /// Binds one output (its track) for the player.
  using BindingHandler = Orrin::Callback<void(Ref<Engine::TrackAsset>, Ref<UIAssistant>)>;
  /// The listeners of a play, each told the event's name.
  using EventHandler = Orrin::Event<void(std::string)>;

  UIAssistant() = default;

  Ref<Engine::Director> director;
  /// The UI card's node.
  Ref<Orrin::Battle::BattleActorNode> node;
  /// The source of the engine's audio tracks.
  Ref<Engine::AudioSource> audioSource;
  /// Hears "PlayBegin" and "PlayEnd".
  NOT_STORED EventHandler onEvent;
  /// The newest play routine, kept after it ends.
  NOT_STORED Ref<Engine::RoutineHandle> routine;

  /// The handlers by exact track class; made once, never changed.
  HOST_ONLY static const std::unordered_map<const Orrin::ClassInfo*, BindingHandler>& bindings();

  /// Sets `timeline` as the director's asset, binds it and starts the play routine.
  void Play(const Ref<Engine::TimelineAsset>& timeline);
  /// Binds every output of `timeline` by the table; the component's own director takes the bindings.
  void Bind(const Ref<Engine::Director>& director, const Ref<Engine::TimelineAsset>& timeline);
  /// Raises "PlayBegin", plays the director, waits while it plays, raises "PlayEnd".
  Engine::Routine PlayWork();
  /// Stops the newest routine (without "PlayEnd"), and a playing director, whose asset it clears.
  void Stop();
  bool IsPlaying();
  /// Adds a listener to `onEvent`, again when it is already there.
  void RegisterHandler(Orrin::Callback<void(std::string)> handler);

  static void BindingToAnimator(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingAnimationSpeedTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingToNode(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingAudioTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  /// Binds the node only for a source stamp (`Binding_Src`, `Binding_SrcArea`).
  static void BindingFlashTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  /// Binds the node's transform only for `Binding_Default` and `Binding_Src`.
  static void BindingParticleSpawnTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  /// Sets the track's source to the node and its targets to none, and binds the director's own transform.
  static void BindingParticleAttackTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
};

namespace Orrin::Hotfix {

/// The player of the hookable track set.
class UIAssistant : public Engine::Component {
  ORRIN_CLASS(UIAssistant, Engine::Component);

 public:
  using BindingHandler = Callback<void(Ref<Engine::TrackAsset>, Ref<UIAssistant>)>;
  using EventHandler = Event<void(std::string)>;

  UIAssistant() = default;

  Ref<Engine::Director> director;
  Ref<Battle::BattleActorNode> node;
  Ref<Engine::AudioSource> audioSource;
  NOT_STORED EventHandler onEvent;
  NOT_STORED Ref<Engine::RoutineHandle> routine;

  HOST_ONLY static const std::unordered_map<const ClassInfo*, BindingHandler>& bindings();

  void Play(const Ref<Engine::TimelineAsset>& timeline);
  void Bind(const Ref<Engine::Director>& director, const Ref<Engine::TimelineAsset>& timeline);
  Engine::Routine PlayWork();
  void Stop();
  bool IsPlaying();
  void RegisterHandler(Callback<void(std::string)> handler);

  static void BindingToAnimator(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingAnimationSpeedTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingToNode(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingAudioTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingFlashTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingParticleSpawnTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
  static void BindingParticleAttackTrack(const Ref<Engine::TrackAsset>& binding, const Ref<UIAssistant>& assistant);
};

}  // namespace Orrin::Hotfix
