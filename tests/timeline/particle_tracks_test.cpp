// Particle drivers and tracks on the battle template pool: spawns under one or several targets, flashes on nodes,
// crazing through stencil records, and the editor's stepping of an effect.

#include <vector>

#include "base/scene_object_pool.h"
#include "base/switches.h"
#include "battle/presentation/particle_config.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "fixture.h"
#include "screen.h"
#include "timeline/particle_system_driver.h"
#include "timeline/particle_tracks.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

class Particles : public TimelineTest {
 protected:
  Particles() {
    Base::SceneObjectPool::Initialize();
    Base::SceneObjectPool::GetTemplatePool()->SetActive(Base::PoolType::ParticleSystemDriver, true);
    effect = New<SceneObject>("spark");
    effect->AddComponent<ParticleSystem>()->playOnCreate = false;
    effect->AddComponent<MeshRenderer>()->SetSharedMaterial(
        StencilMaterial(5, CompareFunction::Always, StencilOp::Replace));
    effect->SetActive(false);
  }
  ~Particles() override {
    Runtime::SetPlaying(true);
    Base::Config::EnableCrazingBehaviour = false;
    EngineObject::DestroyNow(effect);
    Base::SceneObjectPool::Destroy();
  }
  /// The effect instances below `object`.
  static int32_t EffectsUnder(const Ref<SceneObject>& object) {
    return object->FindComponents<ParticleSystem>(ComponentSearch::SelfAndDescendants, true).Count();
  }
  Ref<SceneObject> effect;
};

TEST_F(Particles, ASpawnOnThreeTargetsAndThenOnOneShowsAnInstanceUnderEachAndGivesThemAllBack) {
  std::vector<Ref<SceneObject>> targets;
  auto track = AddTrack<::ParticleSpawnTrack>();
  track->bindingStamp = Battle::TrackBindingStamp::Binding_Dest;
  auto clip = AddClip<::ParticleSpawnClip>(track, 0.0, 0.5);
  clip->template_->templateObject = effect;
  clip->template_->offset = {0, 1, 0};
  List<Ref<Transform>> several;
  for (int i = 0; i < 3; ++i) {
    targets.push_back(New<SceneObject>("target"));
    targets.back()->SetLayer(8 + i);
    several.Add(targets.back()->GetTransform());
  }
  // Several targets: the binder fills the list and leaves the track unbound.
  track->parents = several;
  Play();
  Frames(1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(targets[i]->ChildCount(), 1) << i;
    Ref<SceneObject> instance = targets[i]->GetChild(0);
    EXPECT_EQ(instance->GetTransform()->LocalPosition(), (Vector3{0, 1, 0}));
    EXPECT_EQ(instance->Layer(), 8 + i);
    EXPECT_TRUE(instance->FindComponent<ParticleSystem>()->IsPlaying());
  }
  director->Stop();
  for (const Ref<SceneObject>& target : targets) EXPECT_EQ(target->ChildCount(), 0);

  // Then one target: bound to its transform, with a fresh empty list, so the old list cannot win.
  track->parents = List<Ref<Transform>>();
  director->SetBinding(track, targets[1]->GetTransform());
  Play();
  Frames(1);
  EXPECT_EQ(targets[0]->ChildCount(), 0);
  EXPECT_EQ(targets[1]->ChildCount(), 1);
  EXPECT_EQ(targets[2]->ChildCount(), 0);
  Frames(10);  // the clip's pause clears the particles, the graph's end gives the instance back
  EXPECT_EQ(targets[1]->ChildCount(), 0);
  EXPECT_GE(Base::SceneObjectPool::GetTemplatePool()->TotalCount(), 3) << "the instances wait in the pool";
  for (const Ref<SceneObject>& target : targets) EngineObject::DestroyNow(target);
}

TEST_F(Particles, AnUnboundSpawnWithNoListKeepsItsClipsAndOneWithNothingShowsNothing) {
  auto track = AddTrack<Hotfix::ParticleSpawnTrack>();
  auto clip = AddClip<Hotfix::ParticleSpawnClip>(track, 0.0, 0.5);
  clip->template_->templateObject = effect;
  Play();
  Frames(3);
  director->Stop();
  EXPECT_EQ(Base::SceneObjectPool::GetTemplatePool()->TotalCount(), 0) << "no transform, no instance";

  auto holder = New<SceneObject>("holder");
  clip->parent = holder->GetTransform();  // left by an earlier cast
  Play();
  Frames(1);
  EXPECT_EQ(EffectsUnder(holder), 1);
  director->Stop();
  EngineObject::DestroyNow(holder);
}

TEST_F(Particles, AFlashPutsAnInstanceOnEachListedNode) {
  Actor first, second;
  first.slot->GetTransform()->SetLocalPosition({3, 0, 0});
  auto track = AddTrack<::FlashTrack>();
  auto clip = AddClip<::FlashClip>(track, 0.0, 0.5);
  clip->template_->templateObject = effect;
  clip->nodes = List<Ref<Battle::BattleActorNode>>{first.node, second.node};
  Play();
  Frames(1);
  EXPECT_EQ(EffectsUnder(first.slot), 1);
  EXPECT_EQ(EffectsUnder(second.slot), 1);
  Ref<ParticleSystem> placed = first.slot->FindComponents<ParticleSystem>(ComponentSearch::SelfAndDescendants)[0];
  EXPECT_EQ(placed->GetTransform()->Position(), (Vector3{3, 0, 0}));
  director->Stop();
  EXPECT_EQ(EffectsUnder(first.slot), 0);
}

TEST_F(Particles, AnAttackTunesOneRigPerTargetAndOnlyTheFirstKeepsEveryPart) {
  // A rig whose cast part stands at the caster and whose hit part at the target; a further rig keeps only the parts
  // marked for cloning (flying and hit by default).
  auto rig = New<SceneObject>("bolt");
  rig->AddComponent<ParticleSystem>()->playOnCreate = false;
  auto cast = New<SceneObject>("cast");
  cast->SetParent(rig, false);
  auto hit = New<SceneObject>("hit");
  hit->SetParent(rig, false);
  auto config = rig->AddComponent<Battle::ParticleConfig>();
  config->sourceEffect = cast;
  config->destEffect = hit;
  config->overrideSourcePoint = config->overrideDestPoint = true;  // the slots' own places
  auto shelf = New<SceneObject>("shelf");  // the template waits inactive; its copies come out active, as authored
  shelf->SetActive(false);
  rig->SetParent(shelf, false);

  Actor caster, first, second, third;
  caster.slot->GetTransform()->SetPosition({-3, 0, 0});
  const Actor* targets[] = {&first, &second, &third};
  for (int i = 0; i < 3; ++i) targets[i]->slot->GetTransform()->SetPosition({1.0f + i, 2, 0});
  auto track = AddTrack<Hotfix::ParticleAttackTrack>();
  director->SetBinding(track, caster.slot->GetTransform());
  track->source = caster.node;
  track->dest = List<Ref<Battle::BattleActorNode>>{first.node, second.node, third.node};
  AddClip<Hotfix::ParticleAttackClip>(track, 0.0, 0.5)->template_->templateObject = rig;
  auto drivers = [&] {
    for (const Ref<Playable>& playable : director->GetGraph()->Playables())
      if (auto found = Cast<Hotfix::ParticleAttackBehaviour>(playable->GetBehaviour())) return found->drivers;
    return List<Ref<Hotfix::ParticleSystemDriver>>();
  };
  auto part = [](const Ref<Hotfix::ParticleSystemDriver>& driver, const char* name) {
    return driver->instance->Find(name);
  };

  Play();
  Frames(1);
  List<Ref<Hotfix::ParticleSystemDriver>> three = drivers();
  ASSERT_EQ(three.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(part(three[i], "cast")->IsActiveSelf(), i == 0) << "only the main rig shows the cast: " << i;
    ASSERT_TRUE(part(three[i], "hit")->IsActiveSelf()) << i;
    EXPECT_EQ(part(three[i], "hit")->GetTransform()->Position(), targets[i]->slot->GetTransform()->Position()) << i;
    EXPECT_TRUE(three[i]->particleSystem->IsPlaying()) << i;
  }
  EXPECT_EQ(part(three[0], "cast")->GetTransform()->Position(), (Vector3{-3, 0, 0}));
  director->Stop();

  // No targets: one main rig from the caster to itself. Taken again from the pool, the rig that hid its cast part
  // shows it again.
  track->dest = List<Ref<Battle::BattleActorNode>>();
  Play();
  Frames(1);
  List<Ref<Hotfix::ParticleSystemDriver>> one = drivers();
  ASSERT_EQ(one.Count(), 1);
  EXPECT_TRUE(part(one[0], "cast")->IsActiveSelf());
  EXPECT_EQ(part(one[0], "hit")->GetTransform()->Position(), (Vector3{-3, 0, 0}));
  director->Stop();
  EngineObject::DestroyNow(shelf);
}

TEST_F(Particles, CrazingDrawsWithTheCastersMaskBitAndGivesTheMaterialsTheirStencilBack) {
  Actor caster;
  caster.node->MaskID = 3;
  auto track = AddTrack<::CrazingTrack>();
  track->source = caster.node;
  auto clip = AddClip<::CrazingClip>(track, 0.0, 0.5);
  clip->template_->templateObject = effect;
  Play();
  Frames(2);
  for (const Ref<Playable>& playable : director->GetGraph()->Playables()) {
    if (auto found = Cast<::CrazingBehaviour>(playable->GetBehaviour())) {
      EXPECT_EQ(found->drivers.Count(), 0) << "switched off: nothing is made";
    }
  }
  director->Stop();

  Base::Config::EnableCrazingBehaviour = true;
  effect->SetActive(true);  // renderers of inactive objects are not recorded
  Play();
  Frames(2);
  // The instance stays where the pool put it (the effect's rig places its parts); the behaviour holds its driver.
  Ref<::CrazingBehaviour> behaviour;
  for (const Ref<Playable>& playable : director->GetGraph()->Playables())
    if (auto found = Cast<::CrazingBehaviour>(playable->GetBehaviour())) behaviour = found;
  ASSERT_TRUE(behaviour);
  ASSERT_EQ(behaviour->drivers.Count(), 1);
  Ref<MeshRenderer> renderer = behaviour->drivers[0]->instance->FindComponent<MeshRenderer>();
  EXPECT_TRUE(behaviour->drivers[0]->particleSystem->IsPlaying());
  Ref<Material> drawn = renderer->GetMaterial();
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencil), 8);
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencilComp), static_cast<int32_t>(CompareFunction::Equal));
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencilOp), static_cast<int32_t>(StencilOp::Replace))
      << "Keep equals the record's starting value, so it is not written";
  director->Stop();
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencil), 5);
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencilComp), static_cast<int32_t>(CompareFunction::Always));
}

TEST_F(Particles, StencilRecordsWriteOnlyWhatChangedAndSkipUnsupportedMaterials) {
  auto partial = New<Material>(New<Shader>("Test/Plain", std::map<std::string, std::variant<float, Color, Vector4>>{}));
  partial->SetInt(ShaderProperty::kStencil, 2);
  partial->SetInt(ShaderProperty::kStencilOp, 1);
  effect->FindComponent<MeshRenderer>()->SetSharedMaterials(
      List<Ref<Material>>{StencilMaterial(5, CompareFunction::Always, StencilOp::Replace), partial});
  effect->SetActive(true);
  Ref<ParticleSystemStencilDriver> driver = New<ParticleSystemStencilDriver>(effect);
  EXPECT_FALSE(driver->IsMaterialSupportStencil(partial));
  driver->InitStencilData();
  ASSERT_EQ(driver->rendererStencilSet.Count(), 1);
  List<Ref<Material>> materials = driver->instance->FindComponent<MeshRenderer>()->GetMaterials();
  uint64_t before = materials[0]->Version();
  driver->SetStencil(0, CompareFunction::Always, StencilOp::Keep);
  EXPECT_EQ(materials[0]->Version(), before) << "the record starts at (0, Always, Keep)";
  driver->SetStencil(4, CompareFunction::Equal, StencilOp::Keep);
  EXPECT_EQ(materials[0]->GetInt(ShaderProperty::kStencil), 4);
  EXPECT_EQ(materials[0]->GetInt(ShaderProperty::kStencilComp), 3);
  EXPECT_EQ(materials[0]->GetInt(ShaderProperty::kStencilOp), 2);
  EXPECT_EQ(materials[1]->GetInt(ShaderProperty::kStencil), 2) << "an unsupported slot is never written";
  driver->Destroy();
  EXPECT_EQ(materials[0]->GetInt(ShaderProperty::kStencil), 5);
  EXPECT_EQ(materials[0]->GetInt(ShaderProperty::kStencilComp), 8);
  EXPECT_FALSE(driver->instance);
  driver->ClearStencilData();  // empty: nothing
}

TEST_F(Particles, OutsidePlayModeTheDriverStepsTheEffectToTheClipsTime) {
  Time::SetFixedStep(0.02f);
  effect->SetActive(true);
  Ref<ParticleSystemDriver> driver = New<ParticleSystemDriver>(effect);
  Ref<ParticleSystem> system = driver->particleSystem;
  ASSERT_TRUE(system);
  driver->Simulate(0.5f, 0.2f);  // in play mode: nothing at all
  EXPECT_FLOAT_EQ(system->CurrentTime(), 0.0f);
  EXPECT_FLOAT_EQ(system->duration, 5.0f);

  Runtime::SetPlaying(false);
  driver->PrepareParticleSystem(1.0f);
  EXPECT_FLOAT_EQ(system->duration, 5.0f) << "never shortened";
  driver->Simulate(0.5f, 8.0f);  // more than 0.2 s ahead: a restart
  EXPECT_NEAR(system->CurrentTime(), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(system->duration, 8.0f) << "a stopped effect is made as long as the clip";
  struct Case {
    float to, expected;
  };
  const Case steps[] = {
      {0.65f, 0.65f},   // 0.15 ahead: fixed steps
      {0.70f, 0.70f},   // 0.05 ahead: one step
      {0.703f, 0.70f},  // under 1/240 s ahead: nothing
      {0.40f, 0.40f},   // behind: a restart
      {1.2f, 1.2f},     // far ahead: a restart, finely over its last two thirds of a second
  };
  for (const Case& step : steps) {
    driver->Simulate(step.to, 8.0f);
    EXPECT_NEAR(system->CurrentTime(), step.expected, 1e-3f) << step.to;
  }
  driver->Destroy();

  Ref<ParticleSystemDriver> empty = New<ParticleSystemDriver>(nullptr);
  empty->Play();
  empty->Simulate(1.0f, 1.0f);
  empty->Attach(nullptr);
  empty->Destroy();
  EXPECT_FALSE(empty->instance);
}

/// The same, drawn on the headless screen; effect templates wait on an inactive shelf, and their copies come out
/// active, as authored.
class ParticleDrawing : public Particles {
 protected:
  ParticleDrawing() { shelf->SetActive(false); }
  ~ParticleDrawing() override { EngineObject::DestroyNow(shelf); }

  Screen screen;
  Ref<SceneObject> shelf = New<SceneObject>("shelf");
};

TEST_F(ParticleDrawing, ACrazingEffectShowsInsideItsCastersMaskAndNowhereElse) {
  ASSERT_TRUE(screen.started);
  Base::Config::EnableCrazingBehaviour = true;
  Ref<Battle::BattleActorNode> caster = Screen::MaskedSlot(-1, 3);
  Ref<Battle::BattleActorNode> neighbour = Screen::MaskedSlot(1, 1);

  // The effect's rig stands its cast part at the caster: one still green particle of 3.5 units across, which
  // reaches past the caster's mask into the neighbour's and into unmasked space.
  auto rig = New<SceneObject>("crazing");
  rig->SetParent(shelf, false);
  rig->AddComponent<ParticleSystem>()->maxParticles = 0;
  auto cast = New<SceneObject>("cast");
  cast->SetParent(rig, false);
  auto system = cast->AddComponent<ParticleSystem>();
  system->playOnCreate = false;
  system->startSpeed = 0.0f;
  system->startSize = 3.5f;
  system->startLifetime = 100.0f;
  system->startColor = Color(0, 1, 0, 1);
  system->rateOverTime = 10.0f;
  system->maxParticles = 1;
  cast->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(
      StencilMaterial(0, CompareFunction::Always, StencilOp::Keep));
  rig->AddComponent<Battle::ParticleConfig>()->sourceEffect = cast;

  auto track = AddTrack<::CrazingTrack>();
  track->source = caster;
  AddClip<::CrazingClip>(track, 0.0, 2.0)->template_->templateObject = rig;
  Play();
  Frames(3);
  Ref<::ParticleSystemDriver> driver;
  for (const Ref<Playable>& playable : director->GetGraph()->Playables())
    if (auto found = Cast<::CrazingBehaviour>(playable->GetBehaviour()); found && found->drivers.Count() == 1)
      driver = found->drivers[0];
  ASSERT_TRUE(driver);
  Ref<Material> drawn = driver->instance->Find("cast")->FindComponent<ParticleSystemRenderer>()->GetMaterial();
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencil), 8);
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencilComp), 3);

  screen.Draw("crazing_in_caster_mask");
  EXPECT_EQ(screen.At(-1, 0), Color8(0, 255, 0));
  EXPECT_EQ(screen.At(-1.8f, 0.8f), Color8(0, 255, 0));
  EXPECT_EQ(screen.At(0.4f, 0), Color8(0, 0, 0)) << "the particle reaches the neighbour's mask, of another bit";
  EXPECT_EQ(screen.At(-2.4f, 0), Color8(0, 0, 0)) << "and past the caster's mask into unmasked space";
  EXPECT_EQ(screen.At(-1, 1.4f), Color8(0, 0, 0));
  director->Stop();
  EngineObject::DestroyNow(caster->Owner());
  EngineObject::DestroyNow(neighbour->Owner());
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
