#pragma once
// Skill track binding: before a skill timeline plays on a caster's director, each of its tracks is bound to the
// objects of this cast (the caster's animator, audio source, node and root transform, the targets of the track's
// hit segment) by a handler chosen by the track's exact class.
//
// Two binders exist. `Orrin.Battle.BattleTracksBinding` holds the built-in handlers and, copied when it is made,
// the handlers the scripts had registered by then. `Orrin.Hotfix.BattleTracksBinding` holds only what the scripts
// register, and sees additions at once. Handlers are keyed by the track class's full name: the battle's own tracks
// have no namespace ("EventTrack"), the engine's are "Engine.AnimationTrack" and "Engine.AudioTrack".
//
// The tracks belong to the presentation timelines, above this folder: the handlers reach their fields by name.

#include <string>

#include "core/callback.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Engine {
class Director;
class TrackAsset;
}  // namespace Engine

namespace Orrin::Battle {
class EpisodeAction;
}

namespace Orrin::Hotfix {

/// The binder of the scripts' handlers.
class BattleTracksBinding : public Object {
  ORRIN_CLASS(BattleTracksBinding, Object);

 public:
  /// Binds one output of a timeline (its track) for a cast.
  using BindingHandler =
      Callback<void(Ref<Engine::Director>, Ref<Engine::TrackAsset>, Ref<Orrin::Battle::EpisodeAction>)>;

  BattleTracksBinding() = default;

  /// Track class name to handler; the scripts add theirs through `GetAllBindings`.
  static inline Map<std::string, BindingHandler> bindings;

  /// The handler of `binding`'s exact class, as `bindings` holds it now, called with the same arguments;
  /// nothing for a class without one.
  void Bind(const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& binding,
            const Ref<Orrin::Battle::EpisodeAction>& action);
  /// The dictionary itself.
  static Map<std::string, BindingHandler> GetAllBindings();
};

}  // namespace Orrin::Hotfix

namespace Orrin::Battle {

/// The built-in binder: nineteen handlers, then the scripts' handlers present when it is made. A script handler
/// for a built-in track class makes the construction fail.
class NO_HOOKS BattleTracksBinding : public Object {
  ORRIN_CLASS(BattleTracksBinding, Object);

 public:
  using BindingHandler = Orrin::Hotfix::BattleTracksBinding::BindingHandler;

  /// Throws `ArgumentError` naming a track class that has two handlers.
  BattleTracksBinding();

  Map<std::string, BindingHandler> bindings;

  /// The handler of `binding`'s exact class, called with the same arguments; a class without one keeps whatever
  /// binding it had.
  void Bind(const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& binding,
            const Ref<EpisodeAction>& action);

  // The built-in handlers. "The caster" is the action's participant; a track "valid" for its segment is one that
  // `EpisodeAction::IsTrackValid` accepts, and every other segment track is muted for this cast.

  /// Bound to the caster's node.
  static void BindingAnimationSpeedTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                         Ref<EpisodeAction> action);
  /// Bound to the animator of the caster's card; nothing without a card.
  static void BindingAnimationTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                    Ref<EpisodeAction> action);
  /// Bound to the animator of the caster's card and muted unless valid; nothing at all without a card.
  static void BindingAnimationTriggerTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                           Ref<EpisodeAction> action);
  /// Every clip runs at the time scale of this moment; bound to the caster's audio source.
  static void BindingAudioTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                Ref<EpisodeAction> action);
  /// As the audio track, then muted unless valid.
  static void BindingAudioExTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                  Ref<EpisodeAction> action);
  static void BindingCardDissolveTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                       Ref<EpisodeAction> action);
  /// Bound to the animator of the battle hub.
  static void BindingCameraShakeTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                      Ref<EpisodeAction> action);
  /// Unbound; its events report to the action, and it is muted unless valid.
  static void BindingEventTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                Ref<EpisodeAction> action);
  /// Each clip flashes the caster's node (source stamps) or the nodes of the segment's targets; bound to the
  /// caster's node.
  static void BindingFlashTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                Ref<EpisodeAction> action);
  static void BindingGraynessTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                   Ref<EpisodeAction> action);
  static void BindingHudTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                              Ref<EpisodeAction> action);
  static void BindingJumpoutTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                  Ref<EpisodeAction> action);
  /// Source stamps: the caster's transform. A destination stamp: one target's transform, or, for several, the
  /// track's `parents` and no binding. Every bind but the several-targets one leaves `parents` a new empty list,
  /// so that an earlier cast's list cannot outlive it.
  static void BindingParticleSpawnTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                        Ref<EpisodeAction> action);
  /// `source`, `dest` of the segment's targets, muted unless valid; bound to the caster's root transform.
  static void BindingParticleAttackTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                         Ref<EpisodeAction> action);
  static void BindingShrinkTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                 Ref<EpisodeAction> action);
  /// The caster's node, or the first target's for a destination stamp.
  static void BindingSpriteColorTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                      Ref<EpisodeAction> action);
  static void BindingTransformAnimationTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                             Ref<EpisodeAction> action);
  /// `source`, `dest` and `targetPosSet` of the segment's targets; bound to the caster's root transform.
  static void BindingMoveAttackTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                     Ref<EpisodeAction> action);
  /// `source`; bound to the caster's root transform.
  static void BindCrazingTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                               Ref<EpisodeAction> action);
};

}  // namespace Orrin::Battle
