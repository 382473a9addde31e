// The jump-out copy of an actor's card: its place in the battle scene's bounds, its triggers, the reuse of the
// jump-out node, and what the graph's stop gives back.

#include "timeline/jumpout_track.h"
#include <functional>

#include "base/cached_scene_object_pool.h"
#include "base/scene_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_jumpout_manager.h"
#include "battle/battle_player.h"
#include "battle/role.h"
#include "core/hook.h"
#include "engine/scene/dispatcher.h"
#include "fixture.h"
#include "screen.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

/// A battle scene of 10 × 10 about the origin whose jump-out copies are fitted into 2 × 2 boxes.
class Jumpout : public TimelineTest {
 protected:
  Jumpout() {
    battle = New<SceneObject>("battle");
    hub = battle->AddComponent<Battle::BattleComponentHub>();
    auto actors = New<SceneObject>("actors");
    actors->SetParent(battle, false);
    manager = actors->AddComponent<Battle::BattleActorManager>();
    manager->hub = hub;
    manager->sceneBounds = Box::FromMinMax({-5, -5, -1}, {5, 5, 1});
    auto jumps = New<SceneObject>("jumps");
    jumps->SetParent(battle, false);
    jumpouts = jumps->AddComponent<Battle::BattleJumpoutManager>();
    jumpouts->lower = Box::FromMinMax({-1, -1, 0}, {1, 1, 0});
    jumpouts->upper = jumpouts->lower;
    hub->jumpoutManager = jumpouts;
    actor.node->manager = manager;
    actor.node->Position = 1;

    track = AddTrack<::JumpoutTrack>();
    director->SetBinding(track, actor.node);
    clip = AddClip<::JumpoutClip>(track, 0.0, 1.0);
    auto& outer = clip->template_->outter;
    outer.alphaCurve = Curve::Constant(1.0f);
    outer.scaleCurve = Curve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    outer.scaleFactor = 1.0f;
    outer.alphaLayer = kAllLayers;
    auto& inner = clip->template_->inner;
    inner.alphaCurve = Curve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    inner.scaleCurve = Curve::Constant(1.0f);
    inner.scaleFactor = 1.0f;
    inner.alphaLayer = kAllLayers;
  }
  ~Jumpout() override { EngineObject::DestroyNow(battle); }

  /// The copy's rectangle in world space, as its card config describes it.
  std::pair<Vector3, Vector3> CopyRect() const {
    Ref<Battle::Card> copy = actor.card->avatar;
    Vector2 c = copy->config->center, half{copy->config->size.x * 0.5f, copy->config->size.y * 0.5f};
    return {copy->GetTransform()->TransformPoint({c.x - half.x, c.y - half.y, 0}),
            copy->GetTransform()->TransformPoint({c.x + half.x, c.y + half.y, 0})};
  }

  Actor actor;
  Ref<SceneObject> battle;
  Ref<Battle::BattleComponentHub> hub;
  Ref<Battle::BattleActorManager> manager;
  Ref<Battle::BattleJumpoutManager> jumpouts;
  Ref<::JumpoutTrack> track;
  Ref<::JumpoutClip> clip;
};

TEST_F(Jumpout, ACopyPastTheRightEdgeStandsAtTheEdgeInEveryFrameWithoutDrifting) {
  // The copy is fitted into the jump-out box, which here pokes past the scene's right edge.
  jumpouts->lower = Box::FromMinMax({3.5f, -1, 0}, {5.5f, 1, 0});
  clip->template_->outter.scaleCurve = Curve::Constant(1.0f);
  Play();
  ASSERT_TRUE(actor.card->avatar) << "without a role the copy is a clone, made at once";
  Ref<Transform> holder = actor.card->avatar->GetTransform()->GetParentTransform();
  EXPECT_EQ(holder->Owner()->GetParent(), jumpouts->Owner());
  float overflow = CopyRect().second.x - 5.0f;
  ASSERT_GT(overflow, 0.0f);
  for (int frame = 0; frame < 5; ++frame) {
    Frames(1);
    EXPECT_NEAR(CopyRect().second.x, 5.0f, 1e-4f) << frame;
    EXPECT_NEAR(holder->Position().x, -overflow, 1e-4f) << "moved once, never more: " << frame;
  }
  EXPECT_NEAR(actor.piece->color.a, 1.0f - 0.4f, 1e-5f) << "the actor's own card follows the inner curve";

  Ref<SceneObject> copy = actor.card->avatar->Owner();
  director->Stop();
  EXPECT_FALSE(copy) << "a clone is destroyed";
  EXPECT_FALSE(actor.card->avatar);
  EXPECT_EQ(jumpouts->jumpoutNodeCache.Count(), 1) << "the node goes back to the manager";
}

TEST_F(Jumpout, AReusedNodeGivesTheSameCopyAsANewOne) {
  Play();
  Frames(6);  // the outer scale is near 1.5 by now
  auto [firstLow, firstHigh] = CopyRect();
  director->Stop();
  Play();  // the node comes back from the cache, with the scale the last copy left
  Frames(6);
  auto [secondLow, secondHigh] = CopyRect();
  EXPECT_NEAR(secondLow.x, firstLow.x, 1e-4f);
  EXPECT_NEAR(secondHigh.x, firstHigh.x, 1e-4f);
  EXPECT_NEAR(secondHigh.y, firstHigh.y, 1e-4f);
  director->Stop();
}

TEST_F(Jumpout, TriggersFireOnceAtTheirDelayAndNeverPastTheEnd) {
  auto copyAnimatorTrigger = [&] { return actor.card->avatar->animator->IsTriggerSet("leap"); };
  clip->template_->outter.animatorTrigger = "leap";
  clip->template_->outter.animationDelay = 0.25f;
  clip->template_->inner.animatorTrigger = "duck";
  clip->template_->inner.animationDelay = 1.5f;  // never reached
  Play();
  Frames(3);  // 0, 0.1, 0.2
  EXPECT_FALSE(copyAnimatorTrigger());
  Frames(1);
  EXPECT_TRUE(copyAnimatorTrigger());
  actor.card->avatar->animator->ResetTrigger("leap");
  Frames(3);
  EXPECT_FALSE(copyAnimatorTrigger()) << "once per play";
  EXPECT_FALSE(actor.animator->IsTriggerSet("duck"));
  director->Stop();
}

/// An actor with a role, whose copies come from the character cache; the test answers the cache's requests.
class CachedJumpout : public Jumpout {
 protected:
  CachedJumpout() {
    player = New<SceneObject>("player")->AddComponent<Battle::BattlePlayer>();
    role = New<Battle::Role>(player);
    role->res = "heroes/hero";
    actor.node->role = role;
    const ClassInfo& pool = Base::SceneObjectPool::StaticClass();
    Hooks::Set(pool, "GetAsyncWithCache", New<LambdaTarget>([this](CallFrame& frame) {
                 asked.push_back(std::string(frame.args[0].text.View()) + ":" + std::string(frame.args[1].text.View()));
                 auto* target = dynamic_cast<CallbackTarget*>(frame.args[3].object);
                 answer = Callback<void(Ref<EngineObject>)>::FromTarget(Ref<CallbackTarget>(target));
               }));
    Hooks::Set(pool, "ReleaseWithCache",
               New<LambdaTarget>([this](CallFrame& frame) { released.push_back(Ref<Object>(frame.args[1].object)); }));
  }
  ~CachedJumpout() override {
    Hooks::Clear(Base::SceneObjectPool::StaticClass(), "GetAsyncWithCache");
    Hooks::Clear(Base::SceneObjectPool::StaticClass(), "ReleaseWithCache");
    for (const Ref<SceneObject>& made : instances) EngineObject::DestroyNow(made);
    EngineObject::DestroyNow(player->Owner());
  }
  /// An inactive instance of the actor's template, as the cache hands recycled ones out.
  Ref<SceneObject> Instance(bool withCard) {
    Ref<SceneObject> made = SceneObject::Copy(actor.cardObject);
    if (!withCard) EngineObject::DestroyNow(made->FindComponent<Battle::Card>());
    made->SetActive(false);
    instances.push_back(made);
    return made;
  }

  Ref<Battle::BattlePlayer> player;
  Ref<Battle::Role> role;
  std::vector<std::string> asked;
  Callback<void(Ref<EngineObject>)> answer;
  std::vector<Ref<Object>> released;
  std::vector<Ref<SceneObject>> instances;
};

TEST_F(CachedJumpout, ALateCopyIsActivatedShownAndGivenBackOpaque) {
  Play();
  ASSERT_EQ(asked, (std::vector<std::string>{"character:heroes/hero"}));
  Frames(2);
  EXPECT_FLOAT_EQ(actor.piece->color.a, 1.0f) << "no copy yet: the frames change nothing";
  Ref<SceneObject> copy = Instance(true);
  answer(copy);
  EXPECT_TRUE(copy->IsActiveSelf());
  ASSERT_TRUE(actor.card->avatar);
  EXPECT_EQ(actor.card->avatar->Owner(), copy);
  Frames(2);
  Ref<SkinnedSprite> copyPiece = copy->FindComponents<SkinnedSprite>(ComponentSearch::SelfAndDescendants)[0];
  director->Stop();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].Get(), copy.Get());
  EXPECT_FLOAT_EQ(copyPiece->color.a, 1.0f) << "given back opaque";
  EXPECT_FALSE(actor.card->avatar);
}

TEST_F(CachedJumpout, ACopyThatArrivesAfterTheStopOrWithoutACardGoesStraightBack) {
  Play();
  director->Stop();
  EXPECT_EQ(jumpouts->jumpoutNodeCache.Count(), 1) << "the node is given back at the stop";
  Ref<SceneObject> late = Instance(true);
  answer(late);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].Get(), late.Get());
  EXPECT_FALSE(actor.card->avatar) << "never shown";

  Play();
  Ref<SceneObject> bare = Instance(false);
  answer(bare);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[1].Get(), bare.Get()) << "an instance without a card is not left in the scene";
  director->Stop();
}

/// The same battle drawn, with an actor whose copies come from the character cache; the cache's pool loads the
/// actor's template, a red card of 1 × 2 units, from a stand-in for the asset loader.
class JumpoutDrawing : public Jumpout {
 protected:
  JumpoutDrawing() {
    Base::SceneObjectPool::Initialize();
    shelf->SetActive(false);  // the template waits inactive; its copies come out active, as authored
    hero = New<SceneObject>("hero");
    hero->SetParent(shelf, false);
    auto art = New<SceneObject>("art");  // the artwork below the card's root
    art->SetParent(hero, false);
    auto sprite = art->AddComponent<SpriteRenderer>();
    sprite->sprite = Screen::SolidSprite({255, 0, 0}, 1, 2);
    sprite->SetSharedMaterial(New<Material>("Sprites/Actor"));
    hero->AddComponent<Battle::CardConfig>()->size = {1, 2};
    Base::SceneObjectPool::SetAssetLoading({[this](const std::string&, const std::string&, Base::ObjectCallback done) {
                                              Ref<EngineObject> found = hero;
                                              Dispatcher::Post([done, found] { done(found); });
                                            },
                                            [](const std::string&, bool) {}});
    player = New<SceneObject>("player")->AddComponent<Battle::BattlePlayer>();
    auto role = New<Battle::Role>(player);
    role->res = "heroes/hero";
    actor.node->role = role;
    clip->template_->jumpoutLayer = kAllLayers;
    jumpouts->lower = jumpouts->upper = Box::FromMinMax({-0.5f, -1, 0}, {0.5f, 1, 0});  // the card's own size
  }
  ~JumpoutDrawing() override {
    EngineObject::DestroyNow(player->Owner());
    EngineObject::DestroyNow(shelf);
    Base::SceneObjectPool::Destroy();
  }

  /// One cast, drawn at the middle of its clip, then stopped.
  std::vector<uint8_t> CastAndDrawMidClip(const std::string& name) {
    Play();
    Frames(5);  // 0 to 0.4 s; the next frame is at 0.5 s
    std::vector<uint8_t> pixels = screen.Draw(name);
    director->Stop();
    return pixels;
  }

  Screen screen;
  Ref<SceneObject> shelf = New<SceneObject>("shelf");
  Ref<SceneObject> hero;
  Ref<Battle::BattlePlayer> player;
};

TEST_F(JumpoutDrawing, ACachedOrRecycledCopyLooksLikeTheFirstAtMidClip) {
  ASSERT_TRUE(screen.started);
  std::vector<uint8_t> first = CastAndDrawMidClip("jumpout_first");
  EXPECT_EQ(screen.At(0, 0), Color8(255, 0, 0)) << "the copy is drawn";
  EXPECT_EQ(screen.At(0, 1.3f), Color8(255, 0, 0)) << "at one and a half times its fitted size";
  EXPECT_EQ(screen.At(0, 1.7f), Color8(0, 0, 0));
  EXPECT_EQ(screen.At(1.2f, 0), Color8(0, 0, 0));

  std::vector<uint8_t> cached = CastAndDrawMidClip("jumpout_cached");  // the copy given back at the first stop
  EXPECT_TRUE(cached == first) << "a copy from the cache, on the reused jump-out node";

  Base::SceneObjectPool::ClearAllCachePool();  // the copy goes back to its pool, inactive
  std::vector<uint8_t> recycled = CastAndDrawMidClip("jumpout_recycled");
  EXPECT_TRUE(recycled == first) << "a copy recycled by its pool";
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
