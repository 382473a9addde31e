/*
 * Connects the tracks of a cast's timeline to the scene objects they act on. Bind looks up a
 * handler by the full class name of the track, and the handler derives the caster, the player and
 * the hit targets from the episode action. It then writes what it found into the director's
 * binding, the track's named fields or its muted flag. The constructor fills the dictionary with
 * the built-in handlers and then with those of the Hotfix class of the same name. Tracks are
 * reused between casts, so values left from an earlier cast matter throughout.
 */
#include "battle/battle_tracks_binding.h"

#include <string_view>
#include <utility>

#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/episode_action.h"
#include "battle/presentation/card.h"
#include "battle/role.h"
#include "battle/track_binding_stamp.h"
#include "core/log.h"
#include "core/registry_call.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

// The battle's tracks live in the presentation timelines, above this folder, so their fields are read and written
// by name. The field types are fixed by both sides: `segment` int32, `bindingStamp` TrackBindingStamp, `bindEpisode`
// an Episode, `parents` List<Ref<Engine::Transform>>, `source` a BattleActorNode, `dest` and a flash clip's `nodes`
// List<Ref<BattleActorNode>>, `targetPosSet` List<int32_t>.

namespace Orrin::Battle {
namespace {

using NodeList = List<Ref<BattleActorNode>>;

/// What a handler needs of a cast, gathered once.
struct Casting {
  Ref<EpisodeAction> action;
  Ref<Role> caster;
  Ref<BattleActorNode> node;
  Ref<BattlePlayer> player;  // the caster's

  // Follows action, caster, node and player as far as they exist and leaves the rest null.
  // Handlers can therefore build a Casting from a null action and test only the part they need.
  explicit Casting(const Ref<EpisodeAction>& skill) : action(skill) {
    if (action) caster = action->role;
    if (caster) {
      node = caster->node;
      // The role holds its player weakly. Locking it here keeps the player alive for as long as
      // this Casting exists.
      player = caster->player.Lock();
    }
  }

  /// The number of target entries, one per hit segment.
  int32_t SegmentCount() const { return action && action->targets ? action->targets.Count() : 0; }
  /// True when `segment` names a target entry.
  bool HasSegment(int32_t segment) const { return segment >= 0 && segment < SegmentCount(); }
  /// The registered participants of a segment's targets, in target order; an id the player does not know is
  /// skipped (after the player's log line).
  std::vector<Ref<Role>> Targets(int32_t segment) const {
    std::vector<Ref<Role>> found;
    if (!player || !HasSegment(segment)) return found;
    const List<uint32_t> ids = action->targets[segment];
    if (!ids) return found;
    // Skipped ids close the gap: with ids 7, 9 and 12 and 9 unknown, the result holds 7 and 12. An
    // index in the result is therefore not an index in the segment's id list.
    for (uint32_t id : ids)
      if (Ref<Role> target = player->GetRole(id, true)) found.push_back(std::move(target));
    return found;
  }
  // Targets without a node are dropped as well, so this list can be shorter than the one from
  // Targets.
  NodeList TargetNodes(int32_t segment) const {
    NodeList nodes;
    for (const Ref<Role>& target : Targets(segment))
      if (target->node) nodes.Add(target->node);
    return nodes;
  }
  Ref<Engine::Transform> CasterObjectTransform() const {
    return caster && caster->roleGO ? caster->roleGO->GetTransform() : nullptr;
  }
  /// The caster's root transform, or the director's own when it has none (with `handler`'s error line).
  Ref<Engine::Transform> RootTransform(const Ref<Engine::Director>& director, std::string_view handler) const {
    // Both a missing caster and a caster without a root transform fall through to the error line
    // and the director's transform.
    if (caster)
      if (Ref<Engine::Transform> root = caster->GetRoleTransform()) return root;
    LogError(std::string(handler) + " can not find role's root transform");
    return director ? director->GetTransform() : nullptr;
  }
};

// Read by name because the track classes are not known in this folder. Nothing is range-checked
// here; callers rely on HasSegment or IsTrackValid.
int32_t Segment(const Ref<Engine::TrackAsset>& track) {
  return static_cast<int32_t>(Reflect::Get(track, "segment").AsInteger());
}

TrackBindingStamp Stamp(const Ref<Engine::TrackAsset>& track) {
  return static_cast<TrackBindingStamp>(Reflect::Get(track, "bindingStamp").AsInteger());
}

// Binding_Default does not count as a source here, so a flash track with that stamp takes the
// targets. BindingParticleSpawnTrack treats the default as the caster instead.
bool IsSourceStamp(TrackBindingStamp stamp) {
  return stamp == TrackBindingStamp::Binding_Src || stamp == TrackBindingStamp::Binding_SrcArea;
}

// A null value is still passed on, so a cast without the wanted object replaces the binding of the
// cast before it. Only a missing director skips the call.
void BindTo(const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& track,
            const Ref<Engine::EngineObject>& value) {
  if (director) director->SetBinding(track, value);
}

void MuteUnlessValid(const Casting& cast, const Ref<Engine::TrackAsset>& track) {
  // Assigned in both directions, so a track muted by an earlier cast sounds or shows again when
  // this cast's segment is valid. Without an action the track is muted.
  track->muted = !(cast.action && cast.action->IsTrackValid(Segment(track)));
}

Ref<Engine::Animator> CardAnimator(const Casting& cast) {
  return cast.node && cast.node->card ? cast.node->card->animator : nullptr;
}

/// The audio tracks play at the time scale of the bind, whatever it becomes while they play.
void BindAudio(const Casting& cast, const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& track) {
  // Read once before the loop so that all clips of the track get the same scale.
  const double timeScale = Engine::Time::TimeScale();
  for (const Ref<Engine::TimelineClip>& clip : track->clips)
    if (clip) clip->timeScale = timeScale;
  BindTo(director, track, cast.caster ? cast.caster->audio : nullptr);
}

void BindToCasterNode(const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& track,
                      const Ref<EpisodeAction>& action) {
  // Without a caster this binds null, unlike the animator handlers below, which leave the binding
  // alone when there is no card.
  BindTo(director, track, Casting(action).node);
}

}  // namespace

void BattleTracksBinding::BindingAnimationSpeedTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                     Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingAnimationTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                Ref<EpisodeAction> action) {
  const Casting cast(action);
  // Returns before BindTo, so an actor without a card keeps whatever the director had bound to
  // this track.
  if (!cast.node || !cast.node->card) return;
  BindTo(director, binding, CardAnimator(cast));
}

void BattleTracksBinding::BindingAnimationTriggerTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                       Ref<EpisodeAction> action) {
  const Casting cast(action);
  // The early return also skips the muting, so without a card neither the binding nor the muted
  // flag changes.
  if (!cast.node || !cast.node->card) return;
  BindTo(director, binding, CardAnimator(cast));
  MuteUnlessValid(cast, binding);
}

void BattleTracksBinding::BindingAudioTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                            Ref<EpisodeAction> action) {
  BindAudio(Casting(action), director, binding);
}

void BattleTracksBinding::BindingAudioExTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                              Ref<EpisodeAction> action) {
  const Casting cast(action);
  BindAudio(cast, director, binding);
  // The only difference from BindingAudioTrack: the clips are scaled and bound in the same way,
  // but the track falls silent when its segment is not valid for this action.
  MuteUnlessValid(cast, binding);
}

void BattleTracksBinding::BindingCardDissolveTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                   Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingCameraShakeTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                  Ref<EpisodeAction> action) {
  // Takes the player from the action itself and not from the caster, so the camera can be found
  // for an action without a role. A break anywhere in the chain binds null.
  Ref<BattlePlayer> player = action ? action->player.Lock() : nullptr;
  Ref<BattleComponentHub> hub = player ? player->hub : nullptr;
  Ref<Engine::SceneObject> rig = hub ? hub->Owner() : nullptr;
  BindTo(director, binding, rig ? rig->FindComponent<Engine::Animator>() : nullptr);
}

void BattleTracksBinding::BindingEventTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                            Ref<EpisodeAction> action) {
  // The track receives the action itself and not a director binding. It is written even when it is
  // null, so that events do not reach the episode of an earlier cast.
  Reflect::Set(binding, "bindEpisode", Any(action));
  MuteUnlessValid(Casting(action), binding);
}

void BattleTracksBinding::BindingFlashTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                            Ref<EpisodeAction> action) {
  const Casting cast(action);
  const int32_t segment = Segment(binding);
  // If the player or the segment is missing, the clips keep the nodes they had; only the binding
  // below is still renewed.
  if (cast.player && cast.HasSegment(segment)) {
    NodeList nodes;
    if (IsSourceStamp(Stamp(binding))) {
      if (cast.node) nodes.Add(cast.node);
    } else {
      nodes = cast.TargetNodes(segment);
    }
    // The nodes to flash are stored on the clip assets, since a director binding holds one object
    // and a segment may have several targets.
    for (const Ref<Engine::TimelineClip>& clip : binding->clips)
      if (clip && clip->asset) Reflect::Set(clip->asset, "nodes", Any(nodes));
  }
  // The track is bound to the caster's node even when the clips flash the targets.
  BindTo(director, binding, cast.node);
}

void BattleTracksBinding::BindingGraynessTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                               Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingHudTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                          Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingJumpoutTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                              Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingParticleSpawnTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                    Ref<EpisodeAction> action) {
  const Casting cast(action);
  // A fresh list on every bind: running behaviours may still hold the old one, and a list left from an earlier
  // cast on several targets would otherwise override this cast's single target.
  List<Ref<Engine::Transform>> parents;
  // Stays null unless one single parent is found. Any other stamp then ends with no binding and an
  // empty parents list.
  Ref<Engine::Transform> bound;
  switch (Stamp(binding)) {
    case TrackBindingStamp::Binding_Default:
    case TrackBindingStamp::Binding_Src: bound = cast.CasterObjectTransform(); break;
    case TrackBindingStamp::Binding_Dest: {
      // The segment's ids decide between parents and a binding; ids nobody registered are then skipped.
      const int32_t segment = Segment(binding);
      const List<uint32_t> ids = cast.HasSegment(segment) ? action->targets[segment] : nullptr;
      const std::vector<Ref<Role>> targets = cast.Targets(segment);
      // The count of ids decides, not the count of targets found. With ids 7 and 9 and 9 unknown,
      // parents holds only the transform of 7 and the binding is null. With the single id 7,
      // parents stays empty and 7 is bound.
      if (ids && ids.Count() >= 2) {
        for (const Ref<Role>& target : targets)
          if (target->roleGO) parents.Add(target->roleGO->GetTransform());
      } else if (targets.size() == 1 && targets.front()->roleGO) {
        bound = targets.front()->roleGO->GetTransform();
      }
      break;
    }
    default: break;
  }
  // Both results are written on each bind, so that a switch from several targets to one, or back,
  // leaves nothing of the former choice.
  Reflect::Set(binding, "parents", Any(parents));
  BindTo(director, binding, bound);
}

void BattleTracksBinding::BindingParticleAttackTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                     Ref<EpisodeAction> action) {
  const Casting cast(action);
  // Without a player, the fields and the muted flag stay untouched and only the root transform is
  // bound.
  if (cast.player) {
    const int32_t segment = Segment(binding);
    Reflect::Set(binding, "source", Any(cast.node));
    // A segment out of range gives an empty list here, which replaces the targets of an earlier
    // cast.
    Reflect::Set(binding, "dest", Any(cast.TargetNodes(segment)));
    MuteUnlessValid(cast, binding);
  }
  BindTo(director, binding, cast.RootTransform(director, "BindingParticleAttackTrack"));
}

void BattleTracksBinding::BindingShrinkTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                             Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingSpriteColorTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                  Ref<EpisodeAction> action) {
  const Casting cast(action);
  // The caster's node is the fallback for each case that does not yield a target node, including
  // stamps other than Binding_Dest.
  Ref<BattleActorNode> node = cast.node;
  const int32_t segment = Segment(binding);
  if (cast.HasSegment(segment) && Stamp(binding) == TrackBindingStamp::Binding_Dest && cast.player) {
    const List<uint32_t> ids = action->targets[segment];
    // Only the first id is tried. With ids 9 and 7 and 9 unknown, the caster's node is bound, not
    // that of 7.
    if (ids && ids.Count() > 0)
      if (Ref<Role> first = cast.player->GetRole(ids[0], true); first && first->node) node = first->node;
  }
  BindTo(director, binding, node);
}

void BattleTracksBinding::BindingTransformAnimationTrack(Ref<Engine::Director> director,
                                                         Ref<Engine::TrackAsset> binding, Ref<EpisodeAction> action) {
  BindToCasterNode(director, binding, action);
}

void BattleTracksBinding::BindingMoveAttackTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                                 Ref<EpisodeAction> action) {
  const Casting cast(action);
  if (cast.player) {
    const int32_t segment = Segment(binding);
    Reflect::Set(binding, "source", Any(cast.node));
    // Nodes and positions are gathered in one pass and so follow the same target order.
    if (cast.HasSegment(segment)) {
      NodeList dest;
      List<int32_t> positions;
      for (const Ref<Role>& target : cast.Targets(segment)) {
        if (target->node) dest.Add(target->node);
        positions.Add(target->position);
      }
      Reflect::Set(binding, "dest", Any(dest));
      Reflect::Set(binding, "targetPosSet", Any(positions));
    } else {
      // Empty values clear both fields, so that the track does not move towards the targets of an
      // earlier cast.
      Reflect::Set(binding, "dest", Any());
      Reflect::Set(binding, "targetPosSet", Any());
    }
  }
  BindTo(director, binding, cast.RootTransform(director, "BindingMoveAttackTrack"));
}

void BattleTracksBinding::BindCrazingTrack(Ref<Engine::Director> director, Ref<Engine::TrackAsset> binding,
                                           Ref<EpisodeAction> action) {
  const Casting cast(action);
  // Written without a test for the player, so a cast without a caster sets the source to null.
  Reflect::Set(binding, "source", Any(cast.node));
  BindTo(director, binding, cast.RootTransform(director, "BindCrazingTrack"));
}

BattleTracksBinding::BattleTracksBinding() {
  // The names have to match the full class name that Bind looks up, which is why the engine's own
  // tracks carry their namespace. A new kind of track needs an entry here or in the Hotfix
  // dictionary.
  const std::pair<const char*, void (*)(Ref<Engine::Director>, Ref<Engine::TrackAsset>, Ref<EpisodeAction>)>
      kBuiltIn[] = {
          {"AnimationSpeedTrack", &BindingAnimationSpeedTrack},
          {"Engine.AnimationTrack", &BindingAnimationTrack},
          {"AnimationTriggerTrack", &BindingAnimationTriggerTrack},
          {"Engine.AudioTrack", &BindingAudioTrack},
          {"AudioExTrack", &BindingAudioExTrack},
          {"CardDissolveTrack", &BindingCardDissolveTrack},
          {"CameraShakeTrack", &BindingCameraShakeTrack},
          {"EventTrack", &BindingEventTrack},
          {"FlashTrack", &BindingFlashTrack},
          {"GraynessTrack", &BindingGraynessTrack},
          {"HudTrack", &BindingHudTrack},
          {"JumpoutTrack", &BindingJumpoutTrack},
          {"ParticleSpawnTrack", &BindingParticleSpawnTrack},
          {"ParticleAttackTrack", &BindingParticleAttackTrack},
          {"ShrinkTrack", &BindingShrinkTrack},
          {"SpriteColorTrack", &BindingSpriteColorTrack},
          {"TransformAnimationTrack", &BindingTransformAnimationTrack},
          {"MoveAttackTrack", &BindingMoveAttackTrack},
          {"CrazingTrack", &BindCrazingTrack},
      };
  // Refuses a second handler for the same class instead of replacing the first. As the built-in
  // ones go in first, a Hotfix entry with one of their names makes the constructor throw.
  auto add = [this](const std::string& trackClass, BindingHandler handler) {
    if (bindings.ContainsKey(trackClass))
      throw ArgumentError("BattleTracksBinding: a handler for " + trackClass + " is already present");
    bindings.Set(trackClass, std::move(handler));
  };
  for (const auto& [trackClass, handler] : kBuiltIn) add(trackClass, BindingHandler(handler));
  // The Hotfix handlers are read once, during construction. One registered there later is not
  // added to this dictionary by the code here.
  for (const auto& [trackClass, handler] : Orrin::Hotfix::BattleTracksBinding::GetAllBindings())
    add(trackClass, handler);
}

// Defined through an alias: out-of-line definitions are matched to their class by its bare name, and this class's
// twin of the same name has hook slots while this one has none.
using BuiltInBinding = BattleTracksBinding;

void BuiltInBinding::Bind(const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& binding,
                          const Ref<EpisodeAction>& action) {
  if (!binding) return;
  // Copied out first: the handler may change the dictionary.
  BindingHandler handler;
  // The lookup uses the exact class of the track, with no search through base classes. An unknown
  // class leaves the handler empty, and the track is passed over without an error.
  if (const BindingHandler* found = bindings.TryGet(ClassOf(*binding).fullName)) handler = *found;
  if (handler) handler(director, binding, action);
}

}  // namespace Orrin::Battle

namespace Orrin::Hotfix {

void BattleTracksBinding::Bind(const Ref<Engine::Director>& director, const Ref<Engine::TrackAsset>& binding,
                               const Ref<Orrin::Battle::EpisodeAction>& action) {
  // The hook sees the call before the null test, so it also runs for a null track.
  HOOK(Bind, director, binding, action);
  if (!binding) return;
  // Copied out first: the handler may change the dictionary.
  BindingHandler handler;
  if (const BindingHandler* found = bindings.TryGet(ClassOf(*binding).fullName)) handler = *found;
  if (handler) handler(director, binding, action);
}

// Static, so that the constructor of the built-in class can fetch the handlers without an instance
// of this one.
Map<std::string, BattleTracksBinding::BindingHandler> BattleTracksBinding::GetAllBindings() {
  HOOK_STATIC(GetAllBindings);
  return bindings;
}

}  // namespace Orrin::Hotfix
