// Particle systems on the stepped clock: emission, lifetimes, cycles, the seeded simulation, children, and what a
// particle looks like over its life.

#include "engine/particles/particle_system.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

class ParticlesTest : public EngineTest {
 protected:
  // Ten particles a second on frames of 0.1 s makes one for each frame. A life of 0.55 s ends
  // between two frames, so the counts do not hang on rounding at a frame's edge. The component
  // plays from creation, but no frame has passed yet when these settings are made.
  Ref<ParticleSystem> Make(const char* name, const Ref<SceneObject>& parent = nullptr) {
    Ref<SceneObject> object = New<SceneObject>(name);
    if (parent) object->SetParent(parent);
    Ref<ParticleSystem> system = object->AddComponent<ParticleSystem>();
    system->rateOverTime = 10.0f;
    system->startLifetime = 0.55f;
    return system;
  }
};

TEST_F(ParticlesTest, EmitsAtItsRateAndParticlesDieAtTheEndOfTheirLives) {
  Ref<ParticleSystem> system = Make("fx");
  system->loop = false;
  system->duration = 1.0f;
  EXPECT_TRUE(system->IsPlaying()) << "plays on creation";
  Frames(5);  // 0.5 s: five emitted, none old enough to die
  EXPECT_EQ(system->ParticleCount(), 5);
  Frames(5);  // 1.0 s: the cycle ends; those older than 0.55 s are gone
  EXPECT_EQ(system->ParticleCount(), 5);
  EXPECT_FALSE(system->IsEmitting());
  EXPECT_TRUE(system->IsPlaying()) << "until the last particle dies";
  // Another 0.6 s is longer than any life of 0.55 s, so even the youngest particle is gone.
  Frames(6);
  EXPECT_EQ(system->ParticleCount(), 0);
  EXPECT_FALSE(system->IsPlaying());
}

TEST_F(ParticlesTest, TheSameSeedGivesTheSameParticles) {
  Ref<ParticleSystem> first = Make("a"), second = Make("b"), other = Make("c");
  // The first two systems keep the same default seed; this one alone differs.
  other->randomSeed = 99;
  for (const Ref<ParticleSystem>& system : {first, second, other}) system->Simulate(0.5f);
  ASSERT_EQ(first->ParticleCount(), 5);
  for (int i = 0; i < first->ParticleCount(); ++i) {
    EXPECT_EQ(first->Particles()[i].velocity, second->Particles()[i].velocity);
    // The seed decides the direction, while the speed is the same 5 for each particle.
    EXPECT_NEAR(first->Particles()[i].velocity.Magnitude(), 5.0f, 1e-4) << "start speed";
  }
  EXPECT_NE(first->Particles()[0].velocity, other->Particles()[0].velocity);
  // Taken as a copy, because the next Simulate replaces the particles.
  std::vector<Particle> simulated = first->Particles();
  first->Simulate(0.5f);  // a restart draws the seed again
  EXPECT_EQ(first->Particles()[3].position, simulated[3].position);
}

TEST_F(ParticlesTest, SimulateKeepsThePlayingStateAndPlayGoesOnFromThere) {
  Ref<ParticleSystem> system = Make("fx");
  system->Stop();
  // Three tenths of a second at ten a second gives three particles. The third argument asks for a
  // restart from time 0.
  system->Simulate(0.3f, true, true, false);
  EXPECT_EQ(system->ParticleCount(), 3);
  EXPECT_FALSE(system->IsPlaying());
  Frames(3);
  EXPECT_EQ(system->ParticleCount(), 3) << "a stopped system shows the simulated moment";
  system->Play();
  Frames(1);
  // Play resumes at the simulated 0.3 s: one frame adds a fourth particle and brings the time to
  // 0.4 s.
  EXPECT_EQ(system->ParticleCount(), 4);
  EXPECT_NEAR(system->CurrentTime(), 0.4f, 1e-5);
  system->Simulate(0.0f);  // restart to time 0 while playing
  EXPECT_EQ(system->ParticleCount(), 0);
  EXPECT_TRUE(system->IsPlaying());
}

TEST_F(ParticlesTest, ChildrenFollowUnlessToldNot) {
  Ref<ParticleSystem> parent = Make("parent"), child = Make("child", parent->Owner());
  Frames(3);
  // With false the children are left running; the plain Stop below takes them along, even though
  // the parent has already stopped.
  parent->Stop(false);
  EXPECT_TRUE(child->IsPlaying());
  parent->Clear();
  EXPECT_EQ(child->ParticleCount(), 0);
  parent->Stop();
  EXPECT_FALSE(child->IsPlaying());
  parent->Play();
  EXPECT_TRUE(child->IsPlaying());
  parent->Pause();
  Frames(2);
  // The child was emptied by Clear, and the two paused frames emit nothing new.
  EXPECT_EQ(child->ParticleCount(), 0) << "paused";
}

TEST_F(ParticlesTest, RotationSizeAndColourOverLife) {
  Ref<ParticleSystem> system = Make("fx");
  system->startRotation = {10, 20, 30};
  system->startLifetime = 1.0f;
  system->startColor = {1, 1, 1, 1};
  system->colorOverLifetimeEnd = {1, 0, 0, 0};
  system->sizeOverLifetime = Curve::Linear(0, 1, 1, 3);
  system->Simulate(0.15f, true, true, false);  // one particle
  // While startRotation3D is off, the x and y angles are ignored.
  EXPECT_EQ(system->Particles()[0].rotation, Vector3(0, 0, 30)) << "z only";
  // Passing false as the third argument goes on from the current state, so the same particle grows
  // older.
  system->Simulate(0.5f, true, false, false);  // it is 0.5 s old now
  const Particle& particle = system->Particles()[0];
  // Half of the 1 s life has passed: the size curve from 1 to 3 stands at 2, and green and alpha
  // are halfway from 1 to 0.
  EXPECT_NEAR(particle.size, 2.0f, 1e-5);
  EXPECT_NEAR(particle.color.g, 0.5f, 1e-5);
  EXPECT_NEAR(particle.color.a, 0.5f, 1e-5);
  system->startRotation3D = true;
  system->Simulate(0.15f);
  // The restart creates new particles, and these take up the 3D setting.
  EXPECT_EQ(system->Particles()[0].rotation, Vector3(10, 20, 30));
  system->maxParticles = 2;
  system->Simulate(0.5f);
  // Half a second would emit five, but maxParticles stops it at two.
  EXPECT_EQ(system->ParticleCount(), 2);
}

TEST_F(ParticlesTest, AHugeSimulationEndsAndTheRendererKeepsItsSettings) {
  Ref<ParticleSystem> system = Make("fx");
  system->Simulate(1e9f);  // cut short rather than hang
  EXPECT_LE(system->ParticleCount(), system->maxParticles);
  system->rateOverTime = 1e30f;  // more than could ever be emitted: the room left is filled, no more
  system->Simulate(0.1f);
  EXPECT_EQ(system->ParticleCount(), system->maxParticles);
  Ref<ParticleSystemRenderer> renderer = system->Owner()->AddComponent<ParticleSystemRenderer>();
  renderer->sortingOrder = 3;
  // Copying an object brings its components along with their settings, not with defaults.
  Ref<SceneObject> copy = SceneObject::Copy(system->Owner());
  EXPECT_EQ(copy->FindComponent<ParticleSystemRenderer>()->sortingOrder, 3);
}

}  // namespace
}  // namespace Engine::Testing
