// The skill author's preview in a small battle layout: the two copies on their nodes, the temporary roles and
// cast, a reload, and a bind through the battle's binder.

#include "timeline/skill_edit_helper.h"
#include "base/switches.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_player.h"
#include "battle/episode_action.h"
#include "battle/role.h"
#include "fixture.h"
#include "timeline/event_track.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

constexpr int kSlots = 7;

class SkillPreview : public TimelineTest {
 protected:
  SkillPreview() {
    layout = New<SceneObject>("layout");
    manager = layout->AddComponent<Battle::BattleActorManager>();
    manager->nodeList = List<Ref<Battle::BattleActorNode>>();
    for (int i = 0; i < kSlots; ++i) {
      auto slot = New<SceneObject>("slot");
      slot->SetParent(layout, false);
      manager->nodeList.Add(slot->AddComponent<Battle::BattleActorNode>());
    }
    auto playerObject = New<SceneObject>("battle");
    playerObject->SetParent(owner, false);
    player = playerObject->AddComponent<Battle::BattlePlayer>();
    attacker = Figure("attacker");
    defender = Figure("defender");
    owner->SetActive(false);  // the helper starts once it has its actors
    helper = owner->AddComponent<SkillEditHelper>();
    helper->attacker = attacker;
    helper->defender = defender;
  }
  ~SkillPreview() override {
    EngineObject::DestroyNow(layout);
    EngineObject::DestroyNow(attacker);
    EngineObject::DestroyNow(defender);
    Base::Config::EnableMoveAttackBehaviour = false;
  }
  static Ref<SceneObject> Figure(const std::string& name) {
    auto figure = New<SceneObject>(name);
    auto body = New<SceneObject>("body");
    body->SetParent(figure, false);
    body->AddComponent<SkinnedSprite>();
    figure->AddComponent<Battle::CardConfig>();
    return figure;
  }

  Ref<SceneObject> layout, attacker, defender;
  Ref<Battle::BattleActorManager> manager;
  Ref<Battle::BattlePlayer> player;
  Ref<SkillEditHelper> helper;
};

TEST_F(SkillPreview, StartsWithTheAttackerOnNodeZeroAndTheDefenderOnNodeSix) {
  owner->SetActive(true);
  Frames(1);
  Ref<Battle::BattleActorNode> first = manager->nodeList[0], sixth = manager->nodeList[6];
  ASSERT_TRUE(first->card);
  ASSERT_TRUE(sixth->card);
  EXPECT_NE(first->card->Owner(), attacker) << "a copy stands on the node";
  EXPECT_TRUE(Base::Config::EnableMoveAttackBehaviour);
  ASSERT_TRUE(player->roles.TryGet(1) && player->roles.TryGet(2));
  EXPECT_EQ(player->roles.Get(1)->node, first);
  EXPECT_EQ(player->roles.Get(2)->roleGO, sixth->card->Owner());

  // A reload replaces the copies.
  Ref<SceneObject> firstCopy = first->card->Owner();
  helper->Load();
  EXPECT_FALSE(firstCopy);
  EXPECT_TRUE(first->card);

  // Binding the director's timeline goes through the battle's binder with the preview's cast.
  auto track = AddTrack<::EventTrack>();
  AddClip<::EventClip>(track, 0.0, 1.0);
  director->SetPlayableAsset(timeline);
  helper->Load();
  helper->Bind();
  ASSERT_TRUE(track->bindEpisode);
  Ref<Battle::EpisodeAction> cast = Cast<Battle::EpisodeAction>(track->bindEpisode);
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast->caster, 1u);
  ASSERT_EQ(cast->targets.Count(), 1);
  ASSERT_EQ(cast->targets[0].Count(), 1);
  EXPECT_EQ(cast->targets[0][0], 2u);
  EXPECT_EQ(cast->skill, timeline);
  // The shared asset holds the cast, which holds the roles and their director, which holds the asset: a binder's
  // next cast replaces it, and here the test lets it go.
  track->bindEpisode = nullptr;

  helper->Unload();
  EXPECT_FALSE(first->card);
  EXPECT_FALSE(Base::Config::EnableMoveAttackBehaviour);
  EXPECT_TRUE(player->roles.TryGet(1)) << "the role table keeps its entries";
}

TEST_F(SkillPreview, ANodeIndexOutsideTheListAttachesNothing) {
  helper->defenderPos = kSlots;
  owner->SetActive(true);
  Frames(1);
  for (const Ref<Battle::BattleActorNode>& node : manager->nodeList) EXPECT_FALSE(node->card);
  EXPECT_FALSE(Base::Config::EnableMoveAttackBehaviour);
  helper->Unload();  // nothing loaded: only the switch
  helper->Bubble();  // no bubble: nothing
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
