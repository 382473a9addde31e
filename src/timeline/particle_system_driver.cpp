// The particle system driver of both sets.

#include "timeline/particle_system_driver.h"

#include <algorithm>

#include "base/scene_object_pool.h"
#include "battle/animator_hub.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/particle_config.h"
#include "battle/presentation/particle_utility.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "script/utility.h"

namespace Orrin::Timeline {

using Base::PoolType;
using Base::SceneObjectPool;
using Battle::BattleActorNode;
using Engine::ParticleSystem;
using Engine::SceneObject;
using Engine::Transform;

namespace {

/// Scrubbing: time jumps this far ahead restart the effect instead of stepping it.
constexpr float kMaxStepAhead = 0.2f;
/// Steps shorter than this, in seconds, are not worth simulating.
constexpr float kMinStep = 1.0f / 240.0f;
/// Fixed steps are used from this length on, or from two fixed time steps when those are longer.
constexpr float kFixedStepFrom = 0.1f;
/// A restart simulates only this last stretch before the time asked for at the fixed step.
constexpr float kFineStretch = 2.0f / 3.0f;

// A null object gives a null rig, so callers test only the result. The rig is looked up on each
// use and never kept in the driver.
Ref<Battle::ParticleConfig> RigOf(const Ref<SceneObject>& object) {
  return object ? object->FindComponent<Battle::ParticleConfig>() : nullptr;
}

}  // namespace

/// The driver logic of both sets.
struct DriverLogic {
  // Fills the driver's three references in order: the pooled instance first, then the particle
  // system and the animator hub found on it. The two lookups are independent, so an effect may
  // have either one without the other, and the later methods test the reference they need.
  template <class Driver>
  static void Construct(Driver& self, const Ref<SceneObject>& templateObject) {
    if (!templateObject) return;
    self.instance =
        SceneObjectPool::GetTemplatePoolSceneObject(templateObject, PoolType::ParticleSystemDriver, nullptr, false);
    if (!self.instance) return;
    self.particleSystem = self.instance->template FindComponent<ParticleSystem>();
    if (self.particleSystem) {
      // The system is stopped before its rig is reset, so an instance coming from the pool is not
      // left emitting until `Play`.
      self.particleSystem->Stop(true);
      if (Ref<Battle::ParticleConfig> rig = RigOf(self.particleSystem->Owner())) rig->Reset();
    }
    self.animatorHub = self.instance->template FindComponent<Battle::AnimatorHub>();
    if (self.animatorHub) self.animatorHub->SetSpeed(0.0f);
  }

  template <class Driver>
  static void Prepare(Driver& self, float duration) {
    // An effect of 2 s asked for 3 s becomes 3 s; asked for 1 s it stays at 2 s.
    if (self.particleSystem && duration > self.particleSystem->duration) self.particleSystem->duration = duration;
  }

  // Checks all three references before changing anything, so a failed call leaves the effect where
  // it was. Position and scale are written after the reparenting because both are local to the new
  // parent. No rotation is written here, unlike in `AttachToNode`.
  template <class Driver>
  static void AttachTo(Driver& self, const Ref<Transform>& transform, Engine::Vector3 offset) {
    if (!self.particleSystem || !transform || !self.instance) return;
    Ref<SceneObject> effect = self.particleSystem->Owner();
    effect->SetParent(transform->Owner(), false);
    effect->GetTransform()->SetLocalPosition(offset);
    effect->GetTransform()->SetLocalScale(Engine::Vector3::One());
    // Attaching stops the effect, so `Play` has to come after it; a later attach needs a new
    // `Play`.
    self.particleSystem->Stop(true);
    Script::Utility::SetLayer(self.instance, transform->Owner()->Layer());
  }

  // Moves nothing: it only sets up the rig, and does nothing for an effect that has none. `isMain`
  // reaches only `Initialize`, which runs before `Tweak` gets the two nodes.
  template <class Driver>
  static void Tune(Driver& self, const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest, bool isMain) {
    if (!self.particleSystem) return;
    Ref<Battle::ParticleConfig> rig = RigOf(self.particleSystem->Owner());
    if (!rig) return;
    rig->Initialize(isMain);
    rig->Tweak(source, dest);
  }

  // Needs only the instance, so an effect without a particle system is placed too. All of the
  // local pose is reset after the reparenting, and the node's meshes are fed in last. The layer is
  // not changed here, unlike in `AttachTo`.
  template <class Driver>
  static void AttachToNode(Driver& self, const Ref<BattleActorNode>& node) {
    if (!self.instance || !node) return;
    self.instance->SetParent(node->Owner(), false);
    Ref<Transform> transform = self.instance->GetTransform();
    transform->SetLocalPosition(Engine::Vector3::Zero());
    transform->SetLocalRotation(Engine::Quaternion::Identity());
    transform->SetLocalScale(Engine::Vector3::One());
    Battle::ParticleUtility::ReplaceMeshForNode(self.instance, node);
  }

  template <class Driver>
  static void Play(Driver& self) {
    // The two parts start independently, so an effect made only of animators still plays. The
    // speed of 1 undoes the freeze set in `Construct`.
    if (self.particleSystem) self.particleSystem->Play(true);
    if (self.animatorHub) self.animatorHub->SetSpeed(1.0f);
  }

  /// In play mode the effect runs by itself from `Play`; outside it, scrubbing steps it to the clip's time.
  template <class Driver>
  static void Simulate(Driver& self, float time, float duration) {
    if (!self.particleSystem) return;
    bool playing = Engine::Runtime::IsPlaying();
    // Called through `self`, as is `ResetSimulation` below, so each set runs its own method and
    // the hookable driver passes its `HOOK` line. It runs before any stepping, so that the
    // simulation already has the lengthened duration.
    if (!playing && !self.particleSystem->IsPlaying()) self.PrepareParticleSystem(duration);
    if (playing) return;
    // With a fixed time step of 0.02 s this gives 0.1 s, since 0.04 is shorter; with 0.06 s it
    // gives 0.12 s.
    float step = std::max(kFixedStepFrom, 2.0f * Engine::Time::FixedStep());
    float current = self.particleSystem->CurrentTime();
    // With the effect at 1.0 s and `step` at 0.1 s, a time of 0.9 or 1.25 restarts it, 1.15 is
    // reached in fixed steps, and 1.05 in one plain step. A time of 1.002 does nothing: the effect
    // stays at 1.0 s, so small advances add up until they exceed the minimum step. Going backwards
    // always restarts, because the other branches only move forward.
    if (time < current || time > current + kMaxStepAhead) {
      self.ResetSimulation(time);
    } else if (time > current + step) {
      self.particleSystem->Simulate(time - current, true, false, true);
    } else if (time > current + kMinStep) {
      self.particleSystem->Simulate(time - current, true, false, false);
    }
  }

  // For a time of 2.0 s, restarts and covers about 1.333 s coarsely, then the last 0.667 s in
  // fixed steps. This bounds the fine simulation however late the time is.
  template <class Driver>
  static void Reset(Driver& self, float time) {
    if (!self.particleSystem) return;
    // A time inside the fine stretch, such as 0.5 s, has no coarse part, so a single restart in
    // fixed steps covers it all.
    if (time < kFineStretch) {
      self.particleSystem->Simulate(time, true, true, true);
      return;
    }
    self.particleSystem->Simulate(time - kFineStretch, true, true, false);
    // This call must not restart: it continues from where the coarse one ended, and a restart
    // would leave the effect at 0.667 s instead of the time asked for.
    self.particleSystem->Simulate(kFineStretch, true, false, true);
  }

  template <class Driver>
  static void Destroy(Driver& self) {
    if (self.instance) SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::ParticleSystemDriver, self.instance);
    // Dropping the reference makes a second call release nothing, so the pool does not get the
    // same instance twice.
    self.instance = nullptr;
  }

  template <class Driver>
  static void Clear(Driver& self) {
    if (self.particleSystem) self.particleSystem->Clear(true);
  }
};

}  // namespace Orrin::Timeline

using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;
using Orrin::Battle::BattleActorNode;
using Orrin::Timeline::DriverLogic;

ParticleSystemDriver::ParticleSystemDriver(const Ref<SceneObject>& templateObject) {
  DriverLogic::Construct(*this, templateObject);
}

void ParticleSystemDriver::PrepareParticleSystem(float duration) { DriverLogic::Prepare(*this, duration); }

void ParticleSystemDriver::Attach(const Ref<Transform>& transform, Vector3 offset) {
  DriverLogic::AttachTo(*this, transform, offset);
}

void ParticleSystemDriver::Attach(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest, bool isMain) {
  DriverLogic::Tune(*this, source, dest, isMain);
}

void ParticleSystemDriver::Attach(const Ref<BattleActorNode>& node) { DriverLogic::AttachToNode(*this, node); }

void ParticleSystemDriver::Play() { DriverLogic::Play(*this); }

void ParticleSystemDriver::Simulate(float time, float duration) { DriverLogic::Simulate(*this, time, duration); }

void ParticleSystemDriver::ResetSimulation(float time) { DriverLogic::Reset(*this, time); }

// Virtual: the stencil driver overrides it and calls this version last, after writing its
// materials back.
void ParticleSystemDriver::Destroy() { DriverLogic::Destroy(*this); }

void ParticleSystemDriver::Clear() { DriverLogic::Clear(*this); }

namespace Orrin::Hotfix {

// The constructor has no `HOOK` line; each of the methods below has one ahead of the shared logic.
ParticleSystemDriver::ParticleSystemDriver(const Ref<SceneObject>& templateObject) {
  DriverLogic::Construct(*this, templateObject);
}

void ParticleSystemDriver::PrepareParticleSystem(float duration) {
  HOOK(PrepareParticleSystem, duration);
  DriverLogic::Prepare(*this, duration);
}

void ParticleSystemDriver::Attach(const Ref<Transform>& transform, Vector3 offset) {
  // The three overloads use the same hook name and differ only in the arguments they pass.
  HOOK(Attach, transform, offset);
  DriverLogic::AttachTo(*this, transform, offset);
}

void ParticleSystemDriver::Attach(const Ref<BattleActorNode>& source, const Ref<BattleActorNode>& dest, bool isMain) {
  HOOK(Attach, source, dest, isMain);
  DriverLogic::Tune(*this, source, dest, isMain);
}

void ParticleSystemDriver::Attach(const Ref<BattleActorNode>& node) {
  HOOK(Attach, node);
  DriverLogic::AttachToNode(*this, node);
}

void ParticleSystemDriver::Play() {
  HOOK(Play);
  DriverLogic::Play(*this);
}

void ParticleSystemDriver::Simulate(float time, float duration) {
  HOOK(Simulate, time, duration);
  DriverLogic::Simulate(*this, time, duration);
}

void ParticleSystemDriver::ResetSimulation(float time) {
  HOOK(ResetSimulation, time);
  DriverLogic::Reset(*this, time);
}

void ParticleSystemDriver::Destroy() {
  HOOK(Destroy);
  DriverLogic::Destroy(*this);
}

void ParticleSystemDriver::Clear() {
  HOOK(Clear);
  DriverLogic::Clear(*this);
}

}  // namespace Orrin::Hotfix
