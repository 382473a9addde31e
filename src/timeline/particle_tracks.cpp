/*
 * Turns the targets that tracks carry into particle drivers and steps those drivers with the
 * clip's clock. Data moves one way: CreateMixer writes a track's targets onto its clips,
 * CreatePlayable copies them from a clip to a new behaviour, and OnStart makes drivers from that
 * copy. So the mixer has to run before the clips' playables are made, and the targets have to be
 * in place before OnStart. The callbacks share one piece of state, the behaviour's `drivers` list,
 * whose order matches the target list. The classes are thin: the root and Hotfix sets forward to
 * the same ParticleLogic templates, the latter after a HOOK line.
 */
#include "timeline/particle_tracks.h"

#include "base/switches.h"
#include "battle/battle_actor_node.h"
#include "engine/scene/runtime.h"

namespace Orrin::Timeline {

using Battle::BattleActorNode;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;

/// The particle-track logic of both sets; `Driver` is the set's driver class.
struct ParticleLogic {
  /// A driver of the behaviour's template, made at least as long as the clip in play mode.
  template <class Driver, class Behaviour>
  static Ref<Driver> Make(Behaviour& self, const Ref<Playable>& playable, const Ref<Transform>& attachTo = nullptr,
                          Vector3 offset = Vector3::Zero()) {
    // `self` may be a behaviour of either set; it needs only `templateObject` and `drivers`.
    Ref<Driver> driver = New<Driver>(self.templateObject);
    // A null `attachTo` leaves the driver unplaced. Attack and flash use this when they have nodes
    // to work with, and attach in their play step instead.
    if (attachTo) driver->Attach(attachTo, offset);
    // Outside play mode the driver is still made and listed, so the later callbacks reach it, but
    // its system is not prepared.
    if (Engine::Runtime::IsPlaying()) driver->PrepareParticleSystem(static_cast<float>(playable->Duration()));
    // Appending keeps the drivers in the order of the Make calls. AttackPlay and FlashPlay pair
    // driver i with target i by this order alone, so do not sort the list or insert into it.
    self.drivers.Add(driver);
    return driver;
  }

  template <class Behaviour>
  static void PlayAll(Behaviour& self) {
    // Spawn drivers were attached when they were made, so playing needs no placement step, unlike
    // attack and flash.
    for (const auto& driver : self.drivers) driver->Play();
  }

  template <class Behaviour>
  static void Step(Behaviour& self, const Ref<Playable>& playable) {
    // Both values are read once per frame, so every driver of the clip is given the same moment.
    // Simulate gets the clip's local time, not the step since the last frame.
    float time = static_cast<float>(playable->LocalTime());
    float duration = static_cast<float>(playable->Duration());
    for (const auto& driver : self.drivers) driver->Simulate(time, duration);
  }

  template <class Behaviour>
  static void ClearAll(Behaviour& self) {
    // The drivers stay in the list, so a clip that is played again after a pause reuses them; only
    // Release lets them go.
    for (const auto& driver : self.drivers) driver->Clear();
  }

  template <class Behaviour>
  static void Release(Behaviour& self) {
    // Destroy has to come before the list is emptied, because the list is how the behaviour
    // reaches its drivers. With the list empty afterwards, a second Release does nothing.
    for (const auto& driver : self.drivers) driver->Destroy();
    self.drivers.Clear();
  }

  // Particle spawn.

  template <class Driver, class Behaviour>
  static void SpawnStart(Behaviour& self, const Ref<Playable>& playable) {
    // The list wins over the single transform: with three entries in `parents` and `parent` set as
    // well, three drivers are made and `parent` gets none. With neither, no driver is made and the
    // later callbacks loop over nothing.
    if (self.parents && self.parents.Count() > 0) {
      // A null entry still yields a driver, only an unattached one, so the driver count equals the
      // entry count.
      for (const Ref<Transform>& entry : self.parents) Make<Driver>(self, playable, entry, self.offset);
    } else if (self.parent) {
      Make<Driver>(self, playable, self.parent, self.offset);
    }
  }

  /// A live binding hands itself and the track's list on. Unbound, a track with several targets still hands its
  /// list on, so that each target gets its effect; with none the clips keep what they had.
  template <class Mixer, class Clip, class Track>
  static Ref<Playable> SpawnMixer(const Track& track, const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                  int32_t inputCount) {
    Ref<Transform> bound = BindingOf<Transform>(owner, track);
    bool several = track.parents && track.parents.Count() > 0;
    // Three cases: bound, both fields are written; unbound with two targets, only `parents` is
    // written; unbound with none, the clips are not touched.
    if (bound || several)
      ForEachClip<Clip>(track, [&](const Ref<Clip>& clip) {
        // Guarded so that an unbound track with several targets does not wipe a `parent` the clip
        // already has.
        if (bound) clip->parent = bound;
        // When bound, an empty list is written as well. That replaces targets left on the clip
        // from an earlier use, which would otherwise win over the new `parent` in SpawnStart.
        clip->parents = track.parents;
      });
    return MakeMixer<Mixer>(graph, inputCount);
  }

  template <class Behaviour, class Clip>
  static Ref<Playable> SpawnPlayable(const Clip& clip, const Ref<PlayableGraph>& graph) {
    Ref<Behaviour> made;
    // MakePlayable hands the new behaviour back through `made`, which is filled in below. Giving
    // the clip another `parent` after this point does not reach this behaviour.
    Ref<Playable> playable = MakePlayable(graph, clip.template_, made);
    made->parent = clip.parent;
    made->parents = clip.parents;
    // Each behaviour begins with a newly constructed list, whatever the template held, so Release
    // destroys just the drivers this behaviour made.
    made->drivers = decltype(made->drivers)();
    return playable;
  }

  // Particle attack.

  template <class Driver, class Behaviour>
  static void AttackStart(Behaviour& self, const Ref<Playable>& playable) {
    // Order of choice: targets, then the caster alone, then the bound transform. Four targets give
    // four drivers; a caster without targets gives one.
    if (self.dest && self.dest.Count() > 0) {
      // No transform is passed, since these drivers are placed between caster and target in
      // AttackPlay.
      for (int32_t i = 0; i < self.dest.Count(); ++i) Make<Driver>(self, playable);
    } else if (self.source) {
      Make<Driver>(self, playable);
    } else if (self.parent) {
      Make<Driver>(self, playable, self.parent, Vector3::Zero());
    }
  }

  /// The i-th driver belongs to the i-th target; the first is the main instance.
  template <class Behaviour>
  static void AttackPlay(Behaviour& self) {
    // Has to be the same test as in AttackStart, so that the play step picks the case the drivers
    // were made for.
    bool targets = self.dest && self.dest.Count() > 0;
    int32_t index = 0;
    for (const auto& driver : self.drivers) {
      bool isMain = index == 0;
      // The bound matters if the list is shorter than at the start: with three drivers and two
      // targets left, the third driver skips the attach and just plays.
      if (targets && index < self.dest.Count()) {
        driver->Attach(self.source, self.dest[index], isMain);
      } else if (!targets && self.source) {
        // The caster serves as both ends. A driver made under `parent` matches neither branch, as
        // Make has already attached it.
        driver->Attach(self.source, self.source, isMain);
      }
      // Attaching comes first and is repeated at every play, so the effect starts from the nodes
      // set for this run.
      driver->Play();
      ++index;
    }
  }

  template <class Mixer, class Clip, class Track>
  static Ref<Playable> AttackMixer(const Track& track, const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                   int32_t inputCount) {
    // Unlike SpawnMixer, filled targets do not count without a binding: the clips then keep all
    // three fields as they were.
    if (Ref<Transform> bound = BindingOf<Transform>(owner, track))
      ForEachClip<Clip>(track, [&](const Ref<Clip>& clip) {
        clip->parent = bound;
        clip->source = track.source;
        clip->dest = track.dest;
      });
    return MakeMixer<Mixer>(graph, inputCount);
  }

  template <class Behaviour, class Clip>
  static Ref<Playable> AttackPlayable(const Clip& clip, const Ref<PlayableGraph>& graph) {
    Ref<Behaviour> made;
    // The same steps as SpawnPlayable, with caster and targets in place of the transform list.
    Ref<Playable> playable = MakePlayable(graph, clip.template_, made);
    made->parent = clip.parent;
    made->source = clip.source;
    made->dest = clip.dest;
    made->drivers = decltype(made->drivers)();
    return playable;
  }

  // Flash.

  template <class Driver, class Behaviour>
  static void FlashStart(Behaviour& self, const Ref<Playable>& playable) {
    // Nodes win over `parent`, and their drivers are made unattached; FlashPlay puts each one on
    // its node.
    if (self.nodes && self.nodes.Count() > 0) {
      for (int32_t i = 0; i < self.nodes.Count(); ++i) Make<Driver>(self, playable);
    } else if (self.parent) {
      Make<Driver>(self, playable, self.parent, Vector3::Zero());
    }
  }

  template <class Behaviour>
  static void FlashPlay(Behaviour& self) {
    bool listed = self.nodes && self.nodes.Count() > 0;
    int32_t index = 0;
    for (const auto& driver : self.drivers) {
      // Driver i goes to node i. The single driver made under `parent` skips this, because
      // `listed` is false for it.
      if (listed && index < self.nodes.Count()) driver->Attach(self.nodes[index]);
      driver->Play();
      ++index;
    }
  }

  template <class Behaviour, class Clip>
  static Ref<Playable> FlashPlayable(const Clip& clip, const Ref<PlayableGraph>& graph) {
    Ref<Behaviour> made;
    Ref<Playable> playable = MakePlayable(graph, clip.template_, made);
    made->parent = clip.parent;
    made->nodes = clip.nodes;
    made->drivers = decltype(made->drivers)();
    return playable;
  }

  // Crazing.

  /// The caster's stencil bit, as its card's materials compare against it.
  static int32_t MaskReference(const BattleActorNode& node) {
    // Keeps the shift within 0 to 31; shifting a 32-bit value by 32 or more is undefined in C++.
    constexpr uint32_t kShiftBits = 31;
    // MaskID 3 gives 1 << 3 = 8, and MaskID 35 gives 8 too, since 35 & 31 = 3. The shift is done
    // unsigned so that bit 31 can be set before the cast.
    return static_cast<int32_t>(1u << (static_cast<uint32_t>(node.MaskID) & kShiftBits));
  }

  static void CrazingStart(::CrazingBehaviour& self, const Ref<Playable>& playable) {
    // Without a caster or with the switch off, `drivers` stays empty, and OnFrame and OnStop then
    // have nothing to do.
    if (!self.source || !Base::Config::EnableCrazingBehaviour) return;
    // Built here and not through Make, because the stencil calls below need the derived driver
    // type.
    Ref<::ParticleSystemStencilDriver> driver = New<::ParticleSystemStencilDriver>(self.templateObject);
    if (Engine::Runtime::IsPlaying()) {
      driver->PrepareParticleSystem(static_cast<float>(playable->Duration()));
      driver->InitStencilData();
      // Equal draws only where the stencil value matches the caster's reference, and Keep leaves
      // the stencil buffer as it was, so the effect does not disturb the mask it is clipped by.
      driver->SetStencil(MaskReference(*self.source), Engine::CompareFunction::Equal, Engine::StencilOp::Keep);
    }
    self.drivers.Add(driver);
  }

  static void CrazingPlay(::CrazingBehaviour& self) {
    // The switch is read again here: turned off after the graph started, it keeps the existing
    // driver from being attached and played, though OnFrame still steps it.
    if (!self.source || !Base::Config::EnableCrazingBehaviour) return;
    int32_t index = 0;
    for (const auto& driver : self.drivers) {
      // The post-increment compares the old index, so the first driver is the main instance.
      driver->Attach(self.source, self.source, index++ == 0);
      driver->Play();
    }
  }
};

}  // namespace Orrin::Timeline

using Engine::EngineObject;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Engine::Transform;
using Orrin::ClassInfo;
using Orrin::Battle::BattleActorNode;
using Orrin::Timeline::ParticleLogic;

// ---- root set -----------------------------------------------------------------------------------------------------

void ParticleSpawnBehaviour::OnStart(const Ref<Playable>& playable) {
  // The driver class is named by the caller, while the behaviour type is deduced from `*this`;
  // this lets both sets share one template.
  ParticleLogic::SpawnStart<ParticleSystemDriver>(*this, playable);
}

void ParticleSpawnBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  ParticleLogic::PlayAll(*this);
}

// Only clears; the drivers are needed again if the clip is re-entered before OnStop.
void ParticleSpawnBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  ParticleLogic::ClearAll(*this);
}

void ParticleSpawnBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                     const Ref<EngineObject>& playerData) {
  ParticleLogic::Step(*this, playable);
}

void ParticleSpawnBehaviour::OnStop(const Ref<Playable>& playable) { ParticleLogic::Release(*this); }

// The clip owns a template from construction on, so CreatePlayable has one to pass even when
// nothing was loaded into it.
ParticleSpawnClip::ParticleSpawnClip() : template_(New<ParticleSpawnBehaviour>()) {}

// `owner` is not used: the transforms were resolved against it in CreateMixer and are already on
// the clip.
Ref<Playable> ParticleSpawnClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return ParticleLogic::SpawnPlayable<ParticleSpawnBehaviour>(*this, graph);
}

ParticleSpawnTrack::ParticleSpawnTrack() : parents(List<Ref<Transform>>()) {}

// Must agree with the type that SpawnMixer asks BindingOf for.
const ClassInfo* ParticleSpawnTrack::BindingType() const { return &Transform::StaticClass(); }

const ClassInfo* ParticleSpawnTrack::ClipType() const { return &ParticleSpawnClip::StaticClass(); }

Ref<Playable> ParticleSpawnTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                              int32_t inputCount) {
  return ParticleLogic::SpawnMixer<DefaultMixerBehaviour, ParticleSpawnClip>(*this, graph, owner, inputCount);
}

void ParticleAttackBehaviour::OnStart(const Ref<Playable>& playable) {
  ParticleLogic::AttackStart<ParticleSystemDriver>(*this, playable);
}

// Places the drivers as well as playing them, so an attack effect has no caster-to-target
// placement before this call.
void ParticleAttackBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  ParticleLogic::AttackPlay(*this);
}

void ParticleAttackBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  ParticleLogic::ClearAll(*this);
}

void ParticleAttackBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                      const Ref<EngineObject>& playerData) {
  ParticleLogic::Step(*this, playable);
}

void ParticleAttackBehaviour::OnStop(const Ref<Playable>& playable) { ParticleLogic::Release(*this); }

ParticleAttackClip::ParticleAttackClip() : template_(New<ParticleAttackBehaviour>()) {}

Ref<Playable> ParticleAttackClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return ParticleLogic::AttackPlayable<ParticleAttackBehaviour>(*this, graph);
}

const ClassInfo* ParticleAttackTrack::BindingType() const { return &Transform::StaticClass(); }

const ClassInfo* ParticleAttackTrack::ClipType() const { return &ParticleAttackClip::StaticClass(); }

Ref<Playable> ParticleAttackTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                               int32_t inputCount) {
  return ParticleLogic::AttackMixer<DefaultMixerBehaviour, ParticleAttackClip>(*this, graph, owner, inputCount);
}

// Starts from a constructed list, but FlashStart still tests for a null one, since CreatePlayable
// replaces it with the clip's.
FlashBehaviour::FlashBehaviour() : nodes(List<Ref<BattleActorNode>>()) {}

void FlashBehaviour::OnStart(const Ref<Playable>& playable) {
  ParticleLogic::FlashStart<ParticleSystemDriver>(*this, playable);
}

void FlashBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) { ParticleLogic::FlashPlay(*this); }

void FlashBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) { ParticleLogic::ClearAll(*this); }

void FlashBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                             const Ref<EngineObject>& playerData) {
  ParticleLogic::Step(*this, playable);
}

void FlashBehaviour::OnStop(const Ref<Playable>& playable) { ParticleLogic::Release(*this); }

FlashClip::FlashClip() : template_(New<FlashBehaviour>()), nodes(List<Ref<BattleActorNode>>()) {}

Ref<Playable> FlashClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return ParticleLogic::FlashPlayable<FlashBehaviour>(*this, graph);
}

const ClassInfo* FlashTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* FlashTrack::ClipType() const { return &FlashClip::StaticClass(); }

// Passes no nodes on, so a clip's own `nodes` must be set before its CreatePlayable runs.
Ref<Playable> FlashTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                      int32_t inputCount) {
  return Orrin::Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

void CrazingBehaviour::OnStart(const Ref<Playable>& playable) { ParticleLogic::CrazingStart(*this, playable); }

// There is no OnPause beside this, so nothing clears the effect when the clip pauses.
void CrazingBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  ParticleLogic::CrazingPlay(*this);
}

void CrazingBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                               const Ref<EngineObject>& playerData) {
  ParticleLogic::Step(*this, playable);
}

// The one place where a crazing driver is let go.
void CrazingBehaviour::OnStop(const Ref<Playable>& playable) { ParticleLogic::Release(*this); }

CrazingClip::CrazingClip() : template_(New<CrazingBehaviour>()) {}

Ref<Playable> CrazingClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  Ref<CrazingBehaviour> made;
  Ref<Playable> playable = Orrin::Timeline::MakePlayable(graph, template_, made);
  made->source = source;
  // The list holds the base driver type. CrazingStart adds stencil drivers to it, and the shared
  // Step and Release work on them through that base.
  made->drivers = List<Ref<ParticleSystemDriver>>();
  return playable;
}

const ClassInfo* CrazingTrack::BindingType() const { return &Transform::StaticClass(); }

const ClassInfo* CrazingTrack::ClipType() const { return &CrazingClip::StaticClass(); }

Ref<Playable> CrazingTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                        int32_t inputCount) {
  // Runs without a binding test and overwrites unconditionally. A null `source` therefore removes
  // a caster left from an earlier use, and CrazingStart then makes no driver.
  Orrin::Timeline::ForEachClip<CrazingClip>(*this, [&](const Ref<CrazingClip>& clip) { clip->source = source; });
  return Orrin::Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

// ---- hookable set -------------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

void ParticleSpawnBehaviour::OnStart(const Ref<Playable>& playable) {
  // HOOK stands first in each hooked method and takes that method's own arguments in order; here
  // it runs before any driver has been made.
  HOOK(OnStart, playable);
  ParticleLogic::SpawnStart<ParticleSystemDriver>(*this, playable);
}

void ParticleSpawnBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  ParticleLogic::PlayAll(*this);
}

void ParticleSpawnBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  ParticleLogic::ClearAll(*this);
}

void ParticleSpawnBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                     const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  ParticleLogic::Step(*this, playable);
}

void ParticleSpawnBehaviour::OnStop(const Ref<Playable>& playable) {
  // Runs while the drivers are still listed, as Release destroys them only afterwards.
  HOOK(OnStop, playable);
  ParticleLogic::Release(*this);
}

ParticleSpawnClip::ParticleSpawnClip() : template_(New<ParticleSpawnBehaviour>()) {}

Ref<Playable> ParticleSpawnClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return ParticleLogic::SpawnPlayable<ParticleSpawnBehaviour>(*this, graph);
}

ParticleSpawnTrack::ParticleSpawnTrack() : parents(List<Ref<Transform>>()) {}

const ClassInfo* ParticleSpawnTrack::BindingType() const { return &Transform::StaticClass(); }

// Has to name the clip class that CreateMixer visits, or the targets would not reach this track's
// clips.
const ClassInfo* ParticleSpawnTrack::ClipType() const { return &ParticleSpawnClip::StaticClass(); }

Ref<Playable> ParticleSpawnTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                              int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  // Unqualified names are looked up in Orrin::Hotfix first, so ParticleSpawnClip is this set's
  // clip and not the root one of the same name.
  return ParticleLogic::SpawnMixer<DefaultMixerBehaviour, ParticleSpawnClip>(*this, graph, owner, inputCount);
}

void ParticleAttackBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  ParticleLogic::AttackStart<ParticleSystemDriver>(*this, playable);
}

void ParticleAttackBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  // The pairing of drivers and targets is the root set's; a change to AttackPlay alters both sets.
  ParticleLogic::AttackPlay(*this);
}

void ParticleAttackBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  ParticleLogic::ClearAll(*this);
}

void ParticleAttackBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                      const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  ParticleLogic::Step(*this, playable);
}

void ParticleAttackBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  ParticleLogic::Release(*this);
}

ParticleAttackClip::ParticleAttackClip() : template_(New<ParticleAttackBehaviour>()) {}

Ref<Playable> ParticleAttackClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  // Reads the fields that AttackMixer wrote onto this clip, so CreateMixer has to come first here
  // too.
  return ParticleLogic::AttackPlayable<ParticleAttackBehaviour>(*this, graph);
}

const ClassInfo* ParticleAttackTrack::BindingType() const { return &Transform::StaticClass(); }

const ClassInfo* ParticleAttackTrack::ClipType() const { return &ParticleAttackClip::StaticClass(); }

Ref<Playable> ParticleAttackTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                               int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return ParticleLogic::AttackMixer<DefaultMixerBehaviour, ParticleAttackClip>(*this, graph, owner, inputCount);
}

FlashBehaviour::FlashBehaviour() : nodes(List<Ref<BattleActorNode>>()) {}

void FlashBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  ParticleLogic::FlashStart<ParticleSystemDriver>(*this, playable);
}

void FlashBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  ParticleLogic::FlashPlay(*this);
}

void FlashBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  // Keeps the drivers for another play, as in the root set; OnStop is what empties the list.
  ParticleLogic::ClearAll(*this);
}

void FlashBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                             const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  ParticleLogic::Step(*this, playable);
}

void FlashBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  ParticleLogic::Release(*this);
}

// The template and the clip each get a list of their own; FlashPlayable gives the behaviour the
// clip's, so nodes belong on the clip.
FlashClip::FlashClip() : template_(New<FlashBehaviour>()), nodes(List<Ref<BattleActorNode>>()) {}

Ref<Playable> FlashClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return ParticleLogic::FlashPlayable<FlashBehaviour>(*this, graph);
}

const ClassInfo* FlashTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* FlashTrack::ClipType() const { return &FlashClip::StaticClass(); }

Ref<Playable> FlashTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                      int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  // `Timeline::` is found through the enclosing Orrin namespace, so the root set's longer
  // qualification is not needed here.
  return Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

}  // namespace Orrin::Hotfix
