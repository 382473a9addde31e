/*
 * Runs particle systems on the CPU and turns their particles into vertices and indices. Enabled
 * systems stand in one shared list, which a handler on the animation stage walks each time it
 * runs, passing the frame's time to every active system. A step ages and moves the living
 * particles, removes the expired ones and then emits new ones, drawing from a generator seeded per
 * system so that a run can be repeated. The renderer reads the resulting particles, held in the
 * system's own space, and places them in the world.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

constexpr uint32_t kSeedMix = 0x9E3779B9u;  // keeps a seed of 0 from the generator's one fixed point
/// A simulation longer than this many steps is cut short, so that a huge time cannot hang the frame.
constexpr int kMaxSimulationSteps = 100000;

// Filled by OnEnable and emptied by OnDisable, so it holds the enabled systems.
std::vector<Ref<ParticleSystem>>& Live() {
  static std::vector<Ref<ParticleSystem>> systems;
  return systems;
}

void StepAll() {
  // A copy, so that a system enabled or disabled during the walk cannot upset the loop. One
  // disabled meanwhile is passed over by the check below.
  std::vector<Ref<ParticleSystem>> systems = Live();
  float delta = Time::DeltaTime();
  for (const Ref<ParticleSystem>& system : systems)
    if (system && system->IsActiveAndEnabled())
      Runtime::Guard("ParticleSystem.Step", system.Get(), [&] { system->Step(delta); });
}

}  // namespace

// Without an owner there is no hierarchy to search, so the action runs on this system alone even
// when children are asked for.
template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& action) {
  if (!withChildren || !Owner()) {
    action(*this);
    return;
  }
  for (const Ref<ParticleSystem>& system : Owner()->FindComponents<ParticleSystem>(ComponentSearch::SelfAndDescendants))
    action(*system);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& system) {
    // Resuming keeps the time, the random state and the particles; a fresh start resets the first
    // two but leaves any remaining particles alive.
    if (system.paused_) {
      system.paused_ = false;
      system.playing_ = true;
      return;
    }
    if (system.playing_) return;
    system.Reseed();
    system.time_ = system.pending_ = 0.0f;
    system.playing_ = system.emitting_ = true;
  });
}

// Ends emission but removes no particles. Step looks just at the paused flag, which is cleared
// here, so those in flight live out their time; Clear removes them at once.
void ParticleSystem::Stop(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& system) {
    system.playing_ = system.emitting_ = system.paused_ = false;
    system.time_ = 0.0f;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& system) { system.paused_ = true; });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& system) { system.particles_.clear(); });
}

void ParticleSystem::Simulate(float seconds, bool withChildren, bool restart, bool fixedTimeStep) {
  ForEach(withChildren, [&](ParticleSystem& system) {
    // Read first, because the restart and the steps below change the flags.
    bool wasPlaying = system.IsPlaying();
    if (restart) {
      system.particles_.clear();
      system.Reseed();
      system.time_ = system.pending_ = 0.0f;
      system.emitting_ = true;
      system.playing_ = wasPlaying;
    }
    // With a fixed step of 0.02, 0.05 seconds run as 0.02, 0.02 and 0.01. Otherwise the whole time
    // is a single step.
    float step = fixedTimeStep ? Time::FixedStep() : seconds;
    float left = std::max(0.0f, seconds);
    for (int count = 0; left > 0.0f && count < kMaxSimulationSteps; ++count) {
      float part = std::min(step, left);
      // Calls Advance rather than Step, so a paused system moves too.
      system.Advance(part);
      left -= part;
    }
    if (!wasPlaying) {
      // Not playing: it shows the moment reached, and `Play` goes on from there.
      system.playing_ = true;
      // Paused and playing together hold the frame steps back and send the next Play down its
      // resume branch, which keeps the state reached here.
      system.paused_ = true;
    }
  });
}

void ParticleSystem::Step(float seconds) {
  if (!paused_) Advance(seconds);
}

// Xorshift never leaves a state of zero. The final OR rules that out even for a seed equal to
// kSeedMix, where the XOR alone gives 0.
void ParticleSystem::Reseed() { state_ = (randomSeed ^ kSeedMix) | 1u; }

float ParticleSystem::Random() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
  return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Advance(float seconds) {
  if (!(seconds > 0.0f)) return;  // NaN too
  for (Particle& particle : particles_) {
    particle.age += seconds;
    particle.position += particle.velocity * seconds;
    // The share of life used up: age 0.5 of a lifetime of 2 gives 0.25. A lifetime of zero or less
    // counts as fully used and avoids the division.
    float life = particle.lifetime > 0.0f ? std::min(1.0f, particle.age / particle.lifetime) : 1.0f;
    particle.size = particle.startSize * (sizeOverLifetime.KeyCount() ? sizeOverLifetime.Evaluate(life) : 1.0f);
    particle.color = particle.startColor * Lerp(colorOverLifetimeStart, colorOverLifetimeEnd, life);
  }
  // Expired particles go before emission so that their places count as room. New ones are added
  // after the ageing loop, so they first move in the next step.
  std::erase_if(particles_, [](const Particle& particle) { return particle.age >= particle.lifetime; });
  if (emitting_) {
    float emitted = seconds;
    time_ += seconds;
    if (!loop && time_ >= duration) {
      // With duration 5, time 4.9 and a step of 0.3, the time reaches 5.2 and just 0.1 seconds
      // emit.
      emitted -= time_ - duration;  // only the part of the step inside the cycle emits
      time_ = duration;
      emitting_ = false;
    } else if (loop && duration > 0.0f && time_ >= duration) {
      // The remainder also copes with a step longer than several cycles.
      time_ = std::fmod(time_, duration);
    }
    // Fractions carry over between steps: a rate of 10 with steps of 0.05 adds 0.5 each time, so a
    // particle appears every second step.
    pending_ += std::max(0.0f, rateOverTime) * std::max(0.0f, emitted);
    if (std::isnan(pending_)) pending_ = 0.0f;  // an endless rate over no time
    // Whole particles are emitted as far as room allows; what finds no room is dropped, so any rate ends.
    float room = static_cast<float>(std::max(0, maxParticles - ParticleCount()));
    float due = std::floor(std::min(pending_, room));
    for (int count = static_cast<int>(due); count > 0; --count) Emit();
    // With 2.5 pending and room for 10, two are emitted and 0.5 stays. With 7.5 pending and room
    // for 3, three are emitted and nothing stays, so a full system builds up no backlog.
    pending_ = pending_ >= room ? 0.0f : pending_ - due;
  }
  // A system that does not loop counts as playing until its last particle is gone.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Emit() {
  if (static_cast<int32_t>(particles_.size()) >= maxParticles) return;
  constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
  float spread = std::clamp(coneAngle, 0.0f, 180.0f) * kDegrees;
  // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap
  // instead of crowding them round its axis, +y. At a cone angle of 90, a draw of 0.5 gives a
  // cosine of 0.5, or 60 degrees off the axis. The order of the draws is part of what a seed
  // reproduces.
  float cosTheta = 1.0f - Random() * (1.0f - std::cos(spread));
  float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  float phi = Random() * 2.0f * std::numbers::pi_v<float>;
  Particle particle;
  particle.velocity = Vector3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)) * startSpeed;
  particle.rotation = startRotation3D ? startRotation : Vector3(0, 0, startRotation.z);
  particle.startSize = particle.size = startSize;
  particle.startColor = startColor;
  particle.color = startColor * colorOverLifetimeStart;
  particle.lifetime = startLifetime;
  particles_.push_back(particle);
}

void ParticleSystem::OnEnable() {
  // The static makes the first system enabled register the handler, once for all systems.
  static const int32_t stage = Runtime::AddStageHandler(FrameStage::Animation, &StepAll);
  (void)stage;
  Live().push_back(Ref<ParticleSystem>(this));
  if (playOnCreate) Play(false);
}

// Leaves the flags and particles alone, so a system enabled again goes on from where it was.
void ParticleSystem::OnDisable() {
  std::erase_if(Live(), [&](const Ref<ParticleSystem>& held) { return held.Get() == this; });
}

}  // namespace Engine

namespace Engine {

namespace {

/// The corners of a unit quad about its centre, and their texture coordinates.
constexpr Vector3 kQuadCorners[4] = {
    {-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
constexpr Vector2 kQuadUvs[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

/// Where a particle's mesh stands: in the system's space, turned on all three axes.
Matrix4 ParticlePlacement(const Matrix4& systemToWorld, const Particle& particle) {
  // Size applies first, then the particle's rotation and position, then the system's transform, so
  // a mesh turns and scales with its system.
  return systemToWorld *
         Matrix4::FromTrs(particle.position, Quaternion::FromEuler(particle.rotation), Vector3::One() * particle.size);
}

}  // namespace

Box ParticleSystemRenderer::WorldBounds() const {
  Ref<ParticleSystem> system = Owner()->FindComponent<ParticleSystem>();
  Vector3 origin = GetTransform()->Position();
  if (!system || system->Particles().empty()) return Box(origin, Vector3());
  Matrix4 toWorld = GetTransform()->LocalToWorld();
  // Starts at the first particle, since a default box would draw the world origin into the bounds.
  Box bounds(toWorld.MultiplyPoint3x4(system->Particles().front().position), Vector3());
  for (const Particle& particle : system->Particles()) {
    Vector3 at = toWorld.MultiplyPoint3x4(particle.position);
    Vector3 half = Vector3::One() * (particle.size * 0.5f);
    bounds.Encapsulate(at - half);
    bounds.Encapsulate(at + half);
  }
  return bounds;
}

void ParticleSystemRenderer::AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  Ref<ParticleSystem> system = Owner()->FindComponent<ParticleSystem>();
  if (!system) return;
  Matrix4 toWorld = GetTransform()->LocalToWorld();
  Vector3 scale = GetTransform()->LossyScale();
  for (const Particle& particle : system->Particles()) {
    if (mesh) {
      AppendMesh(vertices, indices, *mesh, ParticlePlacement(toWorld, particle), particle.color);
      continue;
    }
    // A quad stays in the plane the cameras look at, however its system is turned: only its place and size follow.
    Matrix4 placement = Matrix4::FromTrs(toWorld.MultiplyPoint3x4(particle.position),
                                         Quaternion::FromEuler({0.0f, 0.0f, particle.rotation.z}),
                                         {scale.x * particle.size, scale.y * particle.size, 1.0f});
    // Nine floats make a vertex, so this is the index of the next one, and the buffer may already
    // hold other geometry. AppendVertex must keep to that count.
    auto first = static_cast<uint32_t>(vertices.size() / 9);
    for (int i = 0; i < 4; ++i)
      AppendVertex(vertices, placement.MultiplyPoint3x4(kQuadCorners[i]), particle.color, kQuadUvs[i]);
    // Two triangles share the diagonal and wind the same way. With first = 4 the indices are 4, 5,
    // 6 and 6, 7, 4.
    indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
  }
}

}  // namespace Engine
