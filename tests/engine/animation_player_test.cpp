// Animation clips sampled onto object trees, their events, the animator's states and triggers, the simple clip
// player, the animation track of timelines and the skeletal combiner.

#include "engine/animation/animator.h"
#include "engine/animation/clip_player.h"
#include "engine/animation/skeletal.h"
#include "engine/timeline/director.h"
#include "engine/timeline/stock_tracks.h"
#include "fixture.h"
#include "timeline_classes/animated.h"

namespace Engine::Testing {
namespace {

Ref<AnimationEvent> Event(float time, const char* method, const char* text = "") {
  Ref<AnimationEvent> event = New<AnimationEvent>();
  event->time = time;
  event->functionName = method;
  event->stringParameter = text;
  event->intParameter = 7;
  return event;
}

/// Moves the child "arm" from x = 0 to x = 2 over one second, with a hit at half a second.
Ref<AnimationClip> MoveClip(bool loop = false) {
  Ref<AnimationClip> clip = New<AnimationClip>();
  clip->SetName("move");
  clip->length = 1.0f;
  clip->loop = loop;
  clip->SetCurve("arm", "Engine.Transform", "LocalPosition.x", Curve::Linear(0, 0, 1, 2));
  clip->AddEvent(Event(0.5f, "Hit"));
  return clip;
}

class AnimationTest : public EngineTest {
 protected:
  AnimationTest() {
    root = New<SceneObject>("root");
    arm = New<SceneObject>("arm");
    arm->SetParent(root);
    animated = root->AddComponent<Animated>();
  }
  Ref<SceneObject> root, arm;
  Ref<Animated> animated;
};

TEST_F(AnimationTest, SamplesMembersByPathAtAnyTime) {
  Ref<AnimationClip> clip = New<AnimationClip>();
  clip->SetCurve("arm", "Engine.Transform", "LocalPosition.y", Curve::Linear(0, 0, 1, 4));
  clip->SetCurve("", "Engine.Testing.Animated", "alpha", Curve::Linear(0, 1, 1, 0));
  clip->SetCurve("", "Engine.Testing.Animated", "frame", Curve::Linear(0, 0, 1, 10));
  clip->SetCurve("", "Engine.Testing.Animated", "visible", Curve::Linear(0, 0, 1, 1));
  clip->SetCurve("", "Engine.Testing.Animated", "tint.g", Curve::Linear(0, 0, 1, 1));
  clip->SetCurve("missing", "Engine.Transform", "LocalPosition.x", Curve::Constant(9));  // skipped
  clip->SetCurve("", "Engine.Testing.Animated", "nothing", Curve::Constant(9));          // skipped
  arm->GetTransform()->SetLocalPosition({5, 0, 3});
  clip->SampleAnimation(root, 0.75f);
  EXPECT_EQ(arm->GetTransform()->LocalPosition(), Vector3(5, 3, 3)) << "one part changes, the others stay";
  EXPECT_FLOAT_EQ(animated->alpha, 0.25f);
  EXPECT_EQ(animated->frame, 8);
  EXPECT_TRUE(animated->visible);
  EXPECT_FLOAT_EQ(animated->tint.g, 0.75f);
  clip->SampleAnimation(root, 0.25f);
  EXPECT_FALSE(animated->visible);
  EXPECT_EQ(clip->curves.Count(), 7);
  clip->SetCurve("", "Engine.Testing.Animated", "alpha", Curve::Constant(0.5f));
  EXPECT_EQ(clip->curves.Count(), 7) << "a member has one curve";
}

TEST_F(AnimationTest, AClipMovesANodeAndFiresItsEventOnceWhateverTheStep) {
  for (double step : {0.01, 0.1, 0.3, 0.5, 2.0}) {
    SCOPED_TRACE(step);
    animated->heard.clear();
    arm->GetTransform()->SetLocalPosition({});
    Ref<SceneObject> player = root;
    Ref<ClipPlayer> clipPlayer = player->AddComponent<ClipPlayer>();
    clipPlayer->playAutomatically = false;
    clipPlayer->clip = MoveClip();
    clipPlayer->Play();
    for (double elapsed = 0; elapsed < 3.0; elapsed += step) clipPlayer->Advance(static_cast<float>(step));
    EXPECT_EQ(animated->heard, std::vector<std::string>{"Hit"});
    EXPECT_FLOAT_EQ(arm->GetTransform()->LocalPosition().x, 2.0f);
    EXPECT_FALSE(clipPlayer->IsPlaying());
    EngineObject::DestroyNow(clipPlayer);
  }
}

TEST_F(AnimationTest, ALoopingClipFiresOncePerLapAndEventsMayBeAddedWhilePlaying) {
  Ref<ClipPlayer> player = root->AddComponent<ClipPlayer>();
  player->clip = MoveClip(true);
  player->Play();
  Frames(12);  // 1.2 s on the clock
  EXPECT_EQ(animated->heard, std::vector<std::string>{"Hit"});
  player->clip->AddEvent(Event(0.9f, "Say", "late"));
  player->clip->AddEvent(Event(0.95f, "Count"));
  player->clip->AddEvent(Event(0.97f, "OnAnimEvent", "named"));
  player->Advance(2.5f);  // from 0.2: laps through 1.0 and 2.0, ends at 0.7
  EXPECT_EQ(animated->heard, (std::vector<std::string>{"Hit", "Hit", "Say late", "Count 7", "Event named", "Hit",
                                                       "Say late", "Count 7", "Event named", "Hit"}));
  EXPECT_NEAR(player->PlayTime(), 0.7f, 1e-4);
  player->Rewind();
  EXPECT_FLOAT_EQ(arm->GetTransform()->LocalPosition().x, 0.0f);
}

Ref<AnimatorController> Controller() {
  auto state = [](const char* name, Ref<AnimationClip> clip) {
    Ref<AnimatorState> made = New<AnimatorState>();
    made->name = name;
    made->clip = std::move(clip);
    return made;
  };
  auto transition = [](const char* trigger, const char* destination) {
    Ref<AnimatorTransition> made = New<AnimatorTransition>();
    made->trigger = trigger;
    made->destination = destination;
    return made;
  };
  Ref<AnimationClip> idle = New<AnimationClip>();
  idle->loop = true;
  idle->length = 1.0f;
  idle->SetCurve("", "Engine.Testing.Animated", "alpha", Curve::Constant(1));
  Ref<AnimatorController> controller = New<AnimatorController>();
  Ref<AnimatorState> idleState = state("idle", idle), attack = state("attack", MoveClip());
  idleState->transitions.Add(transition("chuchang", "attack"));
  attack->transitions.Add(transition("", "idle"));
  controller->states.Add(idleState);
  controller->states.Add(attack);
  return controller;
}

TEST_F(AnimationTest, AnimatorStatesTriggersSpeedAndPlayAtTime) {
  Ref<Animator> animator = root->AddComponent<Animator>();
  animator->controller = Controller();
  Frames(1);
  EXPECT_EQ(animator->GetCurrentStateInfo(0).fullPathHash, Animator::StringToHash("idle"));
  EXPECT_FLOAT_EQ(animated->alpha, 1.0f);
  animator->SetTrigger("unused");
  animator->SetTrigger("chuchang");
  Frames(3);  // enters attack, then 0.3 s of it
  AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("attack"));
  EXPECT_NEAR(info.normalizedTime, 0.3f, 1e-4);
  EXPECT_FALSE(animator->IsTriggerSet("chuchang")) << "used up";
  EXPECT_TRUE(animator->IsTriggerSet("unused"));
  animator->speed = 2.0f;
  Frames(5);  // 1.0 s more of attack time: its end leads back to idle
  EXPECT_EQ(animated->heard, std::vector<std::string>{"Hit"});
  EXPECT_EQ(animator->GetCurrentStateInfo(0).fullPathHash, Animator::StringToHash("idle"));
  animator->Play(Animator::StringToHash("attack"), -1, 0.5f);
  EXPECT_FLOAT_EQ(arm->GetTransform()->LocalPosition().x, 1.0f) << "play at time samples there";
  animator->Play("nowhere");
  EXPECT_EQ(animator->GetCurrentStateInfo(0).fullPathHash, Animator::StringToHash("attack"));
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_EQ(animator->GetCurrentStateInfo(0).fullPathHash, Animator::StringToHash("idle")) << "restarts when active";
  EXPECT_FALSE(animator->IsTriggerSet("unused"));
  EXPECT_EQ(animator->controller->AnimationClips().Count(), 2);
}

TEST_F(AnimationTest, TheAnimationTrackSamplesItsClipOnTheBoundAnimator) {
  Ref<Animator> animator = root->AddComponent<Animator>();
  Ref<TimelineAsset> timeline = New<TimelineAsset>();
  Ref<AnimationTrack> track = New<AnimationTrack>();
  Ref<AnimationPlayableAsset> asset = New<AnimationPlayableAsset>();
  asset->clip = MoveClip();
  track->AddClip(asset, 0.2, 1.0);
  timeline->tracks.Add(track);
  Ref<Director> director = New<SceneObject>("director")->AddComponent<Director>();
  director->SetBinding(track, animator);
  director->Play(timeline);
  Frames(8);  // 0 to 0.7: clip time 0.5
  EXPECT_NEAR(arm->GetTransform()->LocalPosition().x, 1.0f, 1e-4);
  EXPECT_EQ(animated->heard, std::vector<std::string>{"Hit"});
  Frames(10);
  EXPECT_NEAR(arm->GetTransform()->LocalPosition().x, 2.0f, 1e-4) << "the end shows the last pose";
  EXPECT_EQ(animated->heard.size(), 1u);
  EXPECT_EQ(track->BindingType(), &Animator::StaticClass());
}

TEST_F(AnimationTest, TheCombinerDrawsThePiecesBelowIt) {
  Ref<SkinnedSprite> piece = arm->AddComponent<SkinnedSprite>();
  Ref<SpriteCombiner> combiner = root->AddComponent<SpriteCombiner>();
  EXPECT_TRUE(piece->combined);
  EXPECT_EQ(combiner->Pieces().Count(), 1);
  combiner->SetEnabled(false);
  EXPECT_FALSE(piece->combined);
  for (const char* member : {"sharedMaterial", "sortingOrder", "sortingLayerID", "color", "combined"})
    EXPECT_NE(Registry::ClassOf<SkinnedSprite>()->FindField(member), nullptr) << member;
}

}  // namespace
}  // namespace Engine::Testing
