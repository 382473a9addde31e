/*
 * Runs the buff effect code against a small stage: a slot with an animated card, a template pool
 * and a manager that keeps a controller per slot. Buffs are added and removed by buff number and
 * level, and the tests then read which template the controller plays and where its instance hangs.
 * An instance under the slot's object is being shown, and one with another parent has been
 * released. The pool, the dim switch and the dim plane info are shared state, so they are set up
 * and put back around the tests. The mesh test calls the utility directly, without a buff.
 */
#include "base/pool_type.h"
#include "base/scene_object_pool.h"
#include "base/switches.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_fx_manager.h"
#include "battle/presentation/card.h"
#include "battle/presentation/particle_utility.h"
#include "battle/role.h"
#include "presentation_stage_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

/// A slot with an animated card, the battle template pool with buff effects pooled, and effect templates.
class BuffFxTest : public StageTest {
 protected:
  BuffFxTest() {
    Base::SceneObjectPool::Initialize();
    Base::SceneObjectPool::GetTemplatePool()->SetActive(Base::PoolType::BuffFx, true);
    auto slot = Child("slot");
    node = slot->AddComponent<BattleActorNode>();
    // The number exceeds 31, so it has to wrap: 35 - 32 = 3, and 1 << 3 gives the stencil value 8
    // expected below.
    node->MaskID = 35;  // bit 3
    auto hero = Child("hero", slot);
    hero->AddComponent<Animator>();
    node->card = hero->AddComponent<Card>();
    manager = Child("fx")->AddComponent<BattleFxManager>();
  }
  ~BuffFxTest() override { Base::SceneObjectPool::Destroy(); }

  /// An effect template: a particle system with its renderer and a fitting of `priority`.
  Ref<SceneObject> Template(const std::string& name, int32_t priority, bool frozen = false,
                            ParticleBuff::Style style = ParticleBuff::Style::Stencil) {
    auto effect = Child(name);
    auto system = effect->AddComponent<ParticleSystem>();
    // Templates don't start by themselves, so a playing system later proves that showing the
    // effect started it.
    system->playOnCreate = false;
    effect->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(New<Material>("Sprites/Default"));
    auto fitting = effect->AddComponent<ParticleBuff>();
    fitting->priority = priority;
    fitting->style = style;
    fitting->effects = frozen ? static_cast<int32_t>(ParticleBuff::Effect::Frozen) : 0;
    return effect;
  }

  // Looked up afresh on each call, and the result is dereferenced unchecked by the helpers below,
  // so a buff must have been added through the manager first. The entry outlives Clear.
  Ref<BuffFxController> Controller() { return manager->buffFx.Get(node); }
  Ref<SceneObject> Shown() { return Controller()->playingInstance; }
  // Reports the template's name, not the instance's, and an empty string when nothing plays.
  std::string ShownName() { return Controller()->playingData ? Controller()->playingData->effectTemplate->Name() : ""; }

  Ref<BattleActorNode> node;
  Ref<BattleFxManager> manager;
};

TEST_F(BuffFxTest, ShowsTheBestBuffAndBringsTheEarlierBackWhenItEnds) {
  auto burn = Template("burn", 5);
  auto poison = Template("poison", 5);
  auto stun = Template("stun", 6);
  manager->AddBuffFx(node, 1, 1, burn);
  manager->AddBuffFx(node, 2, 1, poison);
  EXPECT_EQ(ShownName(), "burn");  // a tie keeps the earlier buff
  // Keep this reference: the controller's playingInstance moves on once a stronger buff takes
  // over.
  Ref<SceneObject> first = Shown();
  EXPECT_EQ(first->GetParent(), node->Owner());
  EXPECT_TRUE(first->FindComponent<ParticleSystem>()->IsPlaying());
  Ref<Material> own = first->FindComponent<ParticleSystemRenderer>()->GetSharedMaterial();
  EXPECT_EQ(own->GetInt("_Stencil"), 8);
  EXPECT_EQ(own->GetInt("_StencilComp"), 3);

  manager->AddBuffFx(node, 3, 1, stun);
  EXPECT_EQ(ShownName(), "stun");
  EXPECT_NE(first->GetParent(), node->Owner());  // back in the pool
  // Burn and poison are left with priority 5 each, and the tie again goes to burn, which was added
  // first.
  manager->RemoveBuffFx(node, 3, 1);
  EXPECT_EQ(ShownName(), "burn");

  // Levels: level 3 of the burn opens two empty slots and wins within its buff; the same template keeps playing.
  Ref<SceneObject> shown = Shown();
  // A level sits at index level - 1, so level 3 stretches the list to three entries and leaves
  // index 1 empty.
  manager->AddBuffFx(node, 1, 3, burn);
  EXPECT_EQ(Controller()->stacks.Get(1)->dataList.Count(), 3);
  EXPECT_FALSE(Controller()->stacks.Get(1)->dataList[1]);
  EXPECT_EQ(Controller()->playingData->buffLevel, 1);  // same template: not restarted
  EXPECT_EQ(Shown(), shown);
  // Level 3 is now held twice, so the first removal leaves it in place and the second drops the
  // stack back to level 1.
  manager->AddBuffFx(node, 1, 3, poison);  // counted; the template argument is ignored
  manager->RemoveBuffFx(node, 1, 3);
  EXPECT_EQ(Controller()->stacks.Get(1)->GetHighestLevelData()->buffLevel, 3);
  manager->RemoveBuffFx(node, 1, 3);
  EXPECT_EQ(Controller()->stacks.Get(1)->GetHighestLevelData()->buffLevel, 1);
  manager->RemoveBuffFx(node, 9, 1);     // never added: nothing
  // The stack is still created, which is why it can be queried on the next line, but it holds no
  // level data.
  manager->AddBuffFx(node, 4, 0, stun);  // no level 0
  EXPECT_FALSE(Controller()->stacks.Get(4)->GetHighestLevelData());

  manager->RemoveBuffFx(node, 1, 1);
  manager->RemoveBuffFx(node, 2, 1);
  EXPECT_FALSE(Controller()->playingData);
  EXPECT_FALSE(Shown());
}

TEST_F(BuffFxTest, AFrozenActorMovesAgainWhenItsEffectGoesAndAfterAResetWhenCleared) {
  auto ice = Template("ice", 1, true);
  manager->AddBuffFx(node, 1, 1, ice);
  EXPECT_FLOAT_EQ(node->card->animator->speed, 0.0f);
  // Priority 2 beats 1, so the ice is released and the speed goes back to 1. Removing the fire
  // shows the ice again and freezes the animator once more.
  manager->AddBuffFx(node, 2, 1, Template("fire", 2));
  EXPECT_FLOAT_EQ(node->card->animator->speed, 1.0f);
  manager->RemoveBuffFx(node, 2, 1);
  EXPECT_FLOAT_EQ(node->card->animator->speed, 0.0f);
  Ref<SceneObject> shown = Shown();

  // Clear releases the instance but leaves the animator at speed 0. The card's own Reset, further
  // down, is what sets it moving again.
  manager->Clear();  // death or the end of the battle: no revert
  EXPECT_FLOAT_EQ(node->card->animator->speed, 0.0f);
  EXPECT_NE(shown->GetParent(), node->Owner());
  EXPECT_FALSE(Controller()->playingFx);
  manager->Clear();  // a second clear releases nothing again
  node->card->Reset();
  EXPECT_FLOAT_EQ(node->card->animator->speed, 1.0f);
}

TEST_F(BuffFxTest, LitEffectsLeaveTheDimPlaneWithTheirOwnLayers) {
  // A static switch that outlives the test, so the last line turns it off again.
  Base::Config::EnableDimEffect = true;
  auto battle = Child("battle");
  auto plane = Child("DimPlane", battle);
  plane->AddComponent<SpriteRenderer>();
  auto dim = plane->AddComponent<DimPlaneRenderer>();
  auto player = battle->AddComponent<BattlePlayer>();
  dim->SetBattlePlayer(player);
  node->role = New<Role>(player);
  node->role->id = 5;
  // The role's id must be in this set for the slot to count as lit, hence 5 in both places.
  player->lightTargetsSet.Add(5);
  // Built by hand rather than through the manager, so the node and the dim renderer have to be
  // assigned before the first buff.
  auto fx = New<BuffFxController>();
  fx->node = node;
  fx->dimRenderer = dim;

  auto glow = Template("glow", 1);
  // A layer other than the default, so that getting it back on release can be told apart from a
  // plain reset.
  glow->FindComponent<ParticleSystemRenderer>()->SetSortingLayerName("Effects");
  fx->AddBuff(1, 1, glow);
  Ref<SceneObject> shown = fx->playingInstance;
  EXPECT_EQ(shown->FindComponent<ParticleSystemRenderer>()->GetSortingLayerName(), "HeroLayer1");
  EXPECT_EQ(dim->dimRendererSet.Count(), 1);
  fx->RemoveBuff(1, 1);  // released while lit
  EXPECT_EQ(dim->dimRendererSet.Count(), 0);
  EXPECT_EQ(shown->FindComponent<ParticleSystemRenderer>()->GetSortingLayerName(), "Effects");

  node->role = nullptr;  // no participant: no registration
  fx->AddBuff(1, 1, glow);
  EXPECT_EQ(dim->dimRendererSet.Count(), 0);
  fx->Clear();
  EXPECT_FALSE(fx->dimRenderer);
  // Static as well: left set, it would carry this test's plane into later tests.
  DimPlaneRenderer::dimPlaneInfo = nullptr;
  Base::Config::EnableDimEffect = false;
}

TEST_F(BuffFxTest, AnInstanceThatLostItsFittingIsStillReleased) {
  manager->AddBuffFx(node, 1, 1, Template("odd", 1));
  Ref<SceneObject> shown = Shown();
  // Only the instance loses its fitting. Removal must still detach it from the slot and clear the
  // playing data.
  EngineObject::DestroyNow(shown->FindComponent<ParticleBuff>());
  manager->RemoveBuffFx(node, 1, 1);
  EXPECT_NE(shown->GetParent(), node->Owner());
  EXPECT_FALSE(Controller()->playingData);

  // A template without a fitting gets a default one: stencil, no effects, priority 0.
  auto plain = Child("plain");
  manager->AddBuffFx(node, 2, 1, plain);
  // The fitting is added to the template itself, not just to the instance made from it.
  ASSERT_TRUE(plain->FindComponent<ParticleBuff>());
  EXPECT_EQ(Controller()->playingData->priority, 0);
}

TEST_F(BuffFxTest, MeshReplacementUsesTheSlotsGridAndEdge) {
  auto effect = Template("mesh fx", 0, false, ParticleBuff::Style::ReplaceMesh);
  auto grid = Child("grid", effect);
  // The tag, not the object's name, decides which of the slot's meshes a renderer receives.
  grid->SetTag("Grid");
  grid->AddComponent<ParticleSystem>()->playOnCreate = false;
  auto gridRenderer = grid->AddComponent<ParticleSystemRenderer>();
  auto edge = Child("edge", effect);
  edge->SetTag("Edge");
  edge->AddComponent<ParticleSystem>()->playOnCreate = false;
  auto edgeRenderer = edge->AddComponent<ParticleSystemRenderer>();
  node->gridMesh = Quad(0, 0, 1, 1);
  ParticleUtility::ReplaceMeshForNode(effect, node);
  EXPECT_EQ(gridRenderer->mesh, node->gridMesh);
  EXPECT_TRUE(grid->FindComponent<ParticleSystem>()->startRotation3D);
  EXPECT_FLOAT_EQ(grid->FindComponent<ParticleSystem>()->startRotation.y, 180.0f);
  EXPECT_FALSE(edgeRenderer->IsEnabled());                                    // the slot has no edge mesh
  EXPECT_TRUE(effect->FindComponent<ParticleSystemRenderer>()->IsEnabled());  // untagged: skipped
  // The first call switched the edge renderer off, so the second must switch it on again as well
  // as set the mesh, or a reused instance would stay invisible.
  node->edgeMesh = Quad(0, 0, 2, 1);  // the same pooled instance on a slot that has one
  ParticleUtility::ReplaceMeshForNode(effect, node);
  EXPECT_EQ(edgeRenderer->mesh, node->edgeMesh);
  EXPECT_TRUE(edgeRenderer->IsEnabled());
}

}  // namespace
}  // namespace Orrin::Battle::Testing
