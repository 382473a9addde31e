#include "battle/presentation/card.h"

#include <cmath>

#include "battle/presentation/card_config.h"
#include "battle/presentation/card_utility.h"
#include "engine/animation/skeletal.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

constexpr int32_t kModel = 8;
constexpr int32_t kBackground = 9;
constexpr int32_t kEffect = 10;

Ref<Material> Tagged(const std::string& name) {
  auto material = New<Material>("Sprites/Actor");
  material->SetName(name);
  material->SetOverrideTag("ReplaceMask", "true");
  return material;
}

/// A hero: two skeletal pieces on the model layer with different materials, one on the background layer with a
/// mesh renderer of its own, a plain mesh, a skinned mesh, a sprite and a particle system on the effect layer.
class CardTest : public StageTest {
 protected:
  Ref<SceneObject> MakeHero(bool offline = false) {
    hero = Child("hero", nullptr, kModel);
    auto arm = Child("arm", hero, kModel);
    arm->AddComponent<SkinnedSprite>()->sharedMaterial = Tagged("armMat");
    auto leg = Child("leg", hero, kModel);
    leg->AddComponent<SkinnedSprite>()->sharedMaterial = Tagged("legMat");
    leg->SetActive(false);  // inactive parts are collected too
    auto back = Child("back", hero, kBackground);
    back->AddComponent<SkinnedSprite>()->sharedMaterial = Tagged("backMat");
    AddMesh(back, Quad(0, 0, 1, 1), Tagged("pieceMesh"));
    AddMesh(Child("frame", hero, kModel), Quad(0, 0, 1, 1), Tagged("frameMat"));
    auto skinned = Child("cape", hero, kModel)->AddComponent<SkinnedMeshRenderer>();
    skinned->SetSharedMaterial(Tagged("capeMat"));
    auto shadow = Child("shadow", hero, kBackground)->AddComponent<SpriteRenderer>();
    shadow->SetSharedMaterial(Tagged("shadowMat"));
    auto sparks = Child("sparks", hero, kEffect);
    sparks->AddComponent<ParticleSystem>()->playOnCreate = false;
    sparks->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(New<Material>("Sprites/Default"));
    hero->AddComponent<Animator>();
    Child("combined", hero, kEffect)->AddComponent<SpriteCombiner>();
    auto layout = hero->AddComponent<CardConfig>();  // brings its card along
    layout->size = {4, 8};
    layout->anchor = {0, 3};
    card = hero->FindComponent<Card>();
    card->isOffline = offline;
    if (offline) card->Initialize();
    return hero;
  }

  int32_t MaterialCount(int32_t layer) {
    return card->materials.ContainsKey(layer) ? card->materials[layer].Count() : 0;
  }

  Ref<SceneObject> hero;
  Ref<Card> card;
};

TEST_F(CardTest, CollectsItsRenderersAndGivesThemMaterialsOfTheirOwnByLayer) {
  MakeHero();
  EXPECT_EQ(card->spriteMeshes.Count(), 3);
  EXPECT_EQ(card->meshes.Count(), 1);  // the piece's own mesh renderer is the piece's
  EXPECT_EQ(card->meshes[0]->Owner()->Name(), "frame");
  EXPECT_EQ(card->skinnedMeshes.Count(), 0);
  EXPECT_EQ(card->sprites.Count(), 1);
  EXPECT_EQ(card->particleSystems.Count(), 1);
  EXPECT_EQ(card->particles.Count(), 1);
  EXPECT_EQ(card->combiners.Count(), 1);
  EXPECT_TRUE(card->animator);
  EXPECT_EQ(card->config, hero->FindComponent<CardConfig>());

  // Both model pieces share one copy of the first one's material; the frame has its own.
  auto arm = Cast<SkinnedSprite>(card->spriteMeshes[0]);
  auto leg = Cast<SkinnedSprite>(card->spriteMeshes[1]);
  EXPECT_EQ(arm->sharedMaterial, leg->sharedMaterial);
  EXPECT_EQ(Cast<Material>(arm->sharedMaterial)->GetTag("ReplaceMask"), "true");
  EXPECT_EQ(MaterialCount(kModel), 2);       // the pieces' copy and the frame's
  EXPECT_EQ(MaterialCount(kBackground), 2);  // the background piece's and the shadow's
  EXPECT_EQ(MaterialCount(kEffect), 1);
  EXPECT_TRUE(card->meshes[0]->HasOwnMaterials());

  card->isOffline = true;
  card->Initialize();  // a second pass appends; now every mesh and skinned mesh counts
  EXPECT_EQ(card->meshes.Count(), 2);
  EXPECT_EQ(card->skinnedMeshes.Count(), 1);
  EXPECT_EQ(MaterialCount(kModel), 2 + 3);

  card->Clear();
  EXPECT_EQ(MaterialCount(kModel), 0);
  EXPECT_TRUE(card->materials.ContainsKey(kModel));
}

TEST_F(CardTest, ACardWithoutLayoutSaysSoAndStaysWhereItIs) {
  auto lone = Child("lone");
  auto bare = lone->AddComponent<Card>();
  EXPECT_TRUE(Logged("lone has no CardConfig."));
  auto space = Child("space")->GetTransform();
  bare->SetupTransform(Box({0, 0, 0}, {2, 2, 0}), space);
  EXPECT_TRUE(Logged("Config is null name:lone"));
  EXPECT_FALSE(lone->GetParent());
  EXPECT_EQ(bare->GetShifaPoint(nullptr), Vector3());  // its origin
  EXPECT_EQ(bare->GetSortingOrderRange(), 0);          // no renderer, no span

  MakeHero();
  card->SetupTransform(Box({0, 0, 0}, {2, 2, 0}), nullptr);
  EXPECT_TRUE(Logged("space is null"));
}

struct FitCase {
  CardConfig::Alignment alignment;
  Vector3 boxSize;
  float scale;
  Vector2 position;
};

TEST_F(CardTest, FitsIntoABoxByItsAlignment) {
  using A = CardConfig::Alignment;
  // Artwork 4 × 8 about (0, 0) with its head at (0, 3), into boxes about the origin.
  const FitCase cases[] = {
      {A::Auto, {2, 2, 0}, 0.5f, {0, -1}},      // wider than the art: by width, the head as near the middle as fits
      {A::Auto, {2, 4, 0}, 0.5f, {0, 0}},       // the same aspect: by height, head centred across
      {A::UpperFit, {2, 2, 0}, 0.5f, {0, -1}},  // upper right corners meet
      {A::LowerFit, {2, 2, 0}, 0.5f, {0, 1}},   // lower left corners meet
      {A::MiddleFit, {2, 2, 0}, 0.5f, {0, 0}},   {A::FitCenter, {4, 2, 0}, 0.25f, {0, 0}},  // by height
      {A::FitHead, {4, 2, 0}, 0.25f, {1.5f, 0}},  // the box is wider than the art: the bounds cross
  };
  MakeHero();
  auto space = Child("slot");
  space->GetTransform()->SetLocalScale({1, 1, 1});
  for (const FitCase& c : cases) {
    card->config->aligment = c.alignment;
    card->SetupTransform(Box({0, 0, 0}, c.boxSize), space->GetTransform());
    SCOPED_TRACE(static_cast<int>(c.alignment));
    EXPECT_EQ(hero->GetParent(), space);
    EXPECT_FLOAT_EQ(hero->GetTransform()->LocalScale().x, c.scale);
    EXPECT_NEAR(hero->GetTransform()->LocalPosition().x, c.position.x, 1e-6);
    EXPECT_NEAR(hero->GetTransform()->LocalPosition().y, c.position.y, 1e-6);
  }
  // A scaled space: the scale is divided by the space's.
  space->GetTransform()->SetLocalScale({2, 2, 2});
  card->config->aligment = A::UpperFit;
  card->SetupTransform(Box({0, 0, 0}, {2, 2, 0}), space->GetTransform());
  EXPECT_FLOAT_EQ(hero->GetTransform()->LocalScale().x, 0.25f);
  EXPECT_NEAR(hero->GetTransform()->LocalPosition().y, -0.5f, 1e-6);
}

TEST_F(CardTest, OrdersItsRenderersAndRevertsTheOffset) {
  MakeHero();
  card->meshes[0]->sortingOrder = -4;
  Cast<SkinnedSprite>(card->spriteMeshes[2])->sortingOrder = 7;
  auto combiner = Cast<SpriteCombiner>(card->combiners[0]);
  combiner->sortingOrder = 100;  // not counted in the range
  int32_t min = 0, max = 0;
  card->GetSortingOrderRange(min, max);
  EXPECT_EQ(min, -4);
  EXPECT_EQ(max, 7);
  EXPECT_EQ(card->GetSortingOrderRange(), 12);

  card->SetupSortingOrderOffset(3000);
  EXPECT_EQ(card->sortingOffset, 3000);
  EXPECT_EQ(card->meshes[0]->sortingOrder, 2996);
  EXPECT_EQ(combiner->sortingOrder, 3100);
  card->RevertSortingOrderOffset();
  card->RevertSortingOrderOffset();  // subtracts twice
  EXPECT_EQ(card->meshes[0]->sortingOrder, -3004);
  EXPECT_EQ(card->sprites[0]->sortingOrder, -3000);

  card->SetupSortingLayerName("HeroLayer1");
  int32_t lit = SortingLayers::IdOf("HeroLayer1");
  EXPECT_EQ(card->particles[0]->GetSortingLayerId(), lit);
  EXPECT_EQ(combiner->sortingLayerID, lit);
  EXPECT_EQ(Cast<SkinnedSprite>(card->spriteMeshes[0])->sortingLayerID, lit);
}

TEST_F(CardTest, MasksAndSwitchesItsPartsByLayer) {
  MakeHero();
  const int32_t modelOnly = 1 << kModel;
  card->SetupStencil(1 << 3, modelOnly);
  for (const Ref<Material>& material : card->materials[kModel]) {
    EXPECT_EQ(material->GetInt("_Stencil"), 8);
    EXPECT_EQ(material->GetInt("_StencilReadMask"), 8);
    EXPECT_EQ(material->GetInt("_StencilComp"), 3);
  }
  for (const Ref<Material>& material : card->materials[kEffect]) {  // untagged too: the list form tests nothing
    EXPECT_EQ(material->GetInt("_Stencil"), 1);
    EXPECT_EQ(material->GetInt("_StencilReadMask"), 255);
    EXPECT_EQ(material->GetInt("_StencilComp"), 8);
  }

  card->SetupLayer(modelOnly | (1 << kBackground));
  EXPECT_TRUE(hero->Find("leg")->IsActiveSelf());  // switched on by its layer
  EXPECT_FALSE(hero->Find("sparks")->IsActiveSelf());
  EXPECT_FALSE(hero->Find("combined")->IsActiveSelf());
  card->SetupLayer(-1);
  EXPECT_TRUE(hero->Find("combined")->IsActiveSelf());
  // A combiner now draws the pieces below it (none here), and pieces it draws stay hidden.
  Cast<SkinnedSprite>(card->spriteMeshes[0])->combined = true;
  card->SetupLayer(-1);
  EXPECT_FALSE(hero->Find("arm")->IsActiveSelf());

  card->SetBackgroudActive(false);  // the layer has no name here: nothing changes
  EXPECT_TRUE(hero->Find("shadow")->IsActiveSelf());
  card->SetLayerActive(false, 1 << kBackground);
  EXPECT_FALSE(hero->Find("shadow")->IsActiveSelf());
  EXPECT_FALSE(hero->Find("back")->IsActiveSelf());
  EXPECT_TRUE(hero->Find("frame")->IsActiveSelf());
}

TEST_F(CardTest, TintsGreysAndDissolvesAndResetUndoesWhatWasMarked) {
  MakeHero();
  const int32_t all = -1;
  Ref<Material> frame = card->meshes[0]->GetSharedMaterial();

  card->SetGrayness(0.999f);
  EXPECT_FLOAT_EQ(frame->GetFloat("_Grayness"), 0.999f);
  EXPECT_FALSE(frame->IsKeywordEnabled("GRAY_ON"));
  card->SetGrayness(1.0f);
  EXPECT_TRUE(frame->IsKeywordEnabled("GRAY_ON"));
  EXPECT_FLOAT_EQ(frame->GetFloat("_EnableGray"), 1.0f);
  card->SetGrayness(0.0f);

  card->MarkResetting(static_cast<CardResetting>(8 | 4));  // both bits, no keyword
  EXPECT_EQ(card->resetFlag, 12);
  EXPECT_FALSE(frame->IsKeywordEnabled("GRAY_ON"));
  EXPECT_FALSE(frame->IsKeywordEnabled("DISSOLVE_ON"));
  card->MarkResetting(CardResetting::CardDisslove);
  EXPECT_TRUE(frame->IsKeywordEnabled("DISSOLVE_ON"));
  card->SetDissolve(0.6f);
  card->SetDissolveSeed({0.25f, 0.5f, 0, 0});
  EXPECT_FLOAT_EQ(frame->GetFloat("_SliceAmount"), 0.6f);
  EXPECT_FLOAT_EQ(frame->GetVector("_BurnSeed").y, 0.5f);

  // Colour goes to pieces and meshes; alpha also to sprites; particles keep theirs.
  card->SetSpriteColor(Color(1, 0, 0, 1), all);
  card->SetSpriteAlpha(0.5f, all);
  EXPECT_EQ(Cast<SkinnedSprite>(card->spriteMeshes[0])->color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(frame->GetColor("_Color"), Color(1, 0, 0, 0.5f));
  EXPECT_EQ(card->sprites[0]->color, Color(1, 1, 1, 0.5f));
  EXPECT_EQ(card->particles[0]->GetSharedMaterial()->GetColor("_Color"), Color::White());

  card->MarkResetting(CardResetting::CardColor);
  card->MarkResetting(CardResetting::AnimationSpeed);
  card->animator->speed = 0.0f;
  card->SetupSortingLayerName("HeroLayer1");
  card->ResetSortingLayer();  // not marked: stays
  EXPECT_EQ(card->meshes[0]->GetSortingLayerName(), "HeroLayer1");
  card->MarkResetting(CardResetting::SortingLayer);
  card->Reset();
  EXPECT_EQ(card->resetFlag, 0);
  EXPECT_FLOAT_EQ(card->animator->speed, 1.0f);
  EXPECT_EQ(frame->GetColor("_Color"), Color::White());
  EXPECT_FLOAT_EQ(frame->GetFloat("_SliceAmount"), 0.0f);
  EXPECT_FALSE(frame->IsKeywordEnabled("DISSOLVE_ON"));
  EXPECT_FALSE(frame->IsKeywordEnabled("GRAY_ON"));
  EXPECT_EQ(card->meshes[0]->GetSortingLayerName(), "Default");
}

TEST_F(CardTest, PointsAndStandIns) {
  MakeHero();
  card->config->shifaPoint = {1, 2};
  card->config->shoujiPoint = {-1, 0};
  auto space = Child("space");
  space->GetTransform()->SetPosition({10, 0, 0});
  hero->GetTransform()->SetPosition({2, 3, 0});
  hero->GetTransform()->SetLocalScale({2, 2, 2});
  EXPECT_EQ(card->GetShifaPoint(nullptr), Vector3(4, 7, 0));
  EXPECT_EQ(card->GetShoujiPoint(space->GetTransform()), Vector3(-10, 3, 0));
  EXPECT_EQ(card->GetAnchorPoint(nullptr), Vector2(2, 9));

  auto first = Child("first")->AddComponent<Card>();
  auto second = Child("second")->AddComponent<Card>();
  EXPECT_EQ(card->GetAvatarCard(), card);
  card->avatar = first;
  first->avatar = second;
  EXPECT_EQ(card->GetAvatarCard(), second);
  second->avatar = card;  // a loop ends before it repeats
  EXPECT_TRUE(card->GetAvatarCard());
}

}  // namespace
}  // namespace Orrin::Battle::Testing
