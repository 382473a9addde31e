#pragma once
// Particle systems: particles emitted from a component's object at a rate, living a while, moving, growing and
// changing colour over their life; and the renderer that draws them.
//
// The simulation is seeded: the same seed and the same steps give the same particles, so a stepped run repeats.
// It runs in the animation stage of each frame on scaled time. Particles live in the system's own space: they
// move with its object.

#include <cstdint>
#include <vector>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"

namespace Engine {

/// One live particle.
struct Particle {
  ORRIN_VALUE(Particle);
  Vector3 position;
  Vector3 velocity;
  /// Euler angles in degrees.
  Vector3 rotation;
  float startSize = 1.0f;
  float size = 1.0f;
  Color startColor;
  Color color;
  float lifetime = 1.0f;
  /// Seconds since it was emitted.
  float age = 0.0f;
};

class ParticleSystem : public Component {
  ORRIN_CLASS(ParticleSystem, Component);

 public:
  ParticleSystem() = default;

  /// Seconds of one cycle of emission.
  float duration = 5.0f;
  /// Emits cycle after cycle; otherwise emission ends with the first cycle.
  bool loop = true;
  /// Plays when the component is created or its object becomes active.
  bool playOnCreate = true;
  float startLifetime = 5.0f;
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  Color startColor = Color::White();
  /// Start rotation in degrees: all three axes with `startRotation3D`, else only z.
  bool startRotation3D = false;
  Vector3 startRotation;
  /// Particles per second.
  float rateOverTime = 10.0f;
  int32_t maxParticles = 1000;
  /// Particles leave within this many degrees of the object's up axis.
  float coneAngle = 25.0f;
  /// A particle's colour is its start colour times this gradient's colour at its age over its life.
  Color colorOverLifetimeStart = Color::White();
  Color colorOverLifetimeEnd = Color::White();
  /// A particle's size is its start size times this curve at its age over its life; no keys: 1.
  Curve sizeOverLifetime;
  /// What every restart draws its random numbers from.
  uint32_t randomSeed = 0;

  /// Starts emitting (from the start when stopped; on from where it was when paused), with the systems below it too.
  void Play(bool withChildren = true);
  /// Ends emission; the live particles play out their lives.
  void Stop(bool withChildren = true);
  /// Holds everything where it is.
  void Pause(bool withChildren = true);
  /// Takes away the live particles.
  void Clear(bool withChildren = true);
  /// Moves the simulation on by `seconds` now: from a fresh start (no particles, time 0, the seed drawn anew) with
  /// `restart`, in steps of the fixed time step with `fixedTimeStep`, else in one step. It keeps the playing state:
  /// a playing system plays on from there, another just shows that moment. Also while stopped or paused.
  void Simulate(float seconds, bool withChildren = true, bool restart = true, bool fixedTimeStep = true);

  /// Played and neither stopped nor paused; a cycle that does not loop plays until its last particle dies.
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsEmitting() const { return emitting_; }
  bool IsPaused() const { return paused_; }
  /// Seconds into the current cycle.
  float CurrentTime() const { return time_; }
  int32_t ParticleCount() const { return static_cast<int32_t>(particles_.size()); }
  HOST_ONLY const std::vector<Particle>& Particles() const { return particles_; }

  /// One step of the simulation; the animation stage calls it once per frame.
  HOST_ONLY void Step(float seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class F>
  void ForEach(bool withChildren, F&& action);
  void Reseed();
  void Advance(float seconds);
  void Emit();
  float Random();  // in [0, 1)

  std::vector<Particle> particles_;
  uint32_t state_ = 0;  // the random generator's
  float time_ = 0.0f;
  float pending_ = 0.0f;  // particles due but not yet whole
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
};

/// Draws the particles of the particle system on its object, each in its colour: a quad of its size in the world's
/// x-y plane, which the cameras face, however the system is turned, spun by its rotation about z; or, when set,
/// `mesh` in the system's space, scaled by its size and turned on all three axes.
class ParticleSystemRenderer : public Renderer {
  ORRIN_CLASS(ParticleSystemRenderer, Renderer);

 public:
  ParticleSystemRenderer() = default;

  /// Drawn per particle, scaled by its size; null: a unit quad.
  Ref<Mesh> mesh;

  Box WorldBounds() const override;
  HOST_ONLY void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) override;
};

}  // namespace Engine
