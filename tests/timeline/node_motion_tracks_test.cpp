// Shrink, transform animation and animation speed tracks moving a real node, in both class sets.

#include <string>
#include <vector>

#include "core/log.h"
#include "engine/animation/animation_clip.h"
#include "fixture.h"
#include "timeline/animator_tracks.h"
#include "timeline/node_motion_tracks.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

// This is 5/64, which binary floating point holds exactly, so adding it up frame by frame brings
// no rounding drift away from the keys.
constexpr double kShrinkStep = 0.078125;  // frames land on the attack curve's keys

template <class Behaviour>
class ShrinkCurves : public ::testing::Test {};

using ShrinkSets = ::testing::Types<::ShrinkBehaviour, Hotfix::ShrinkBehaviour>;
// Runs the curve test once for each behaviour class, so the two sets' static curves must both
// match the same numbers.
TYPED_TEST_SUITE(ShrinkCurves, ShrinkSets);

TYPED_TEST(ShrinkCurves, BuiltInBouncesPassThroughTheirKeys) {
  struct Key {
    float time, attack;
  };
  // The attack curve dips twice early and once late, resting at 1 in between. The row at 0.5
  // checks that the rest is flat and does not swing between its neighbours.
  const Key attack[] = {{0.0f, 1.0f},     {0.078125f, 0.8925696f},
                        {0.15625f, 1.0f}, {0.234375f, 0.8925696f},
                        {0.3125f, 1.0f},  {0.5f, 1.0f},
                        {0.6875f, 1.0f},  {0.734375f, 0.862918f},
                        {1.0f, 1.0f}};
  for (const Key& key : attack) EXPECT_FLOAT_EQ(TypeParam::attackCurve.Evaluate(key.time), key.attack) << key.time;
  EXPECT_FLOAT_EQ(TypeParam::sufferCurve.Evaluate(0.12820514f), 0.77472f);
  EXPECT_FLOAT_EQ(TypeParam::sufferCurve.Evaluate(0.33333334f), 1.08878f);
  EXPECT_FLOAT_EQ(TypeParam::sufferCurve.Evaluate(0.5641026f), 0.85357f);
}

class NodeMotion : public TimelineTest {
 protected:
  Actor actor;
};

TEST_F(NodeMotion, AnAttackShrinkScalesTheNodeThroughItsAttenuationAndEndsAtNormalSize) {
  Time::SetClock(std::make_unique<SteppedClock>(kShrinkStep));
  actor.node->scaleAttenuation = 0.5f;
  auto track = AddTrack<::ShrinkTrack>();
  director->SetBinding(track, actor.node);
  AddClip<::ShrinkClip>(track, 0.0, 1.0)->template_->shrink = ::ShrinkBehaviour::ShrinkType::attack;
  // Its two seconds also keep the graph running after the attack clip ends at 1 s, so the final
  // size check sees what the clip's end does, not the graph's stop.
  auto custom = AddClip<::ShrinkClip>(AddTrack<::ShrinkTrack>(), 0.0, 2.0);  // unbound: no node, nothing to do
  custom->template_->animation = Curve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
  Play();
  Frames(2);  // 0, 0.078125
  // Attenuation scales the distance from 1, not the scale itself: -0.1074304 × 0.5 + 1 =
  // 0.9462848.
  float dip = (0.8925696f - 1.0f) * 0.5f + 1.0f;
  EXPECT_NEAR(actor.slot->GetTransform()->LocalScale().x, dip, 1e-5f);
  EXPECT_NEAR(actor.node->Mask->GetTransform()->LocalScale().x, dip, 1e-5f);
  Frames(1);
  EXPECT_NEAR(actor.slot->GetTransform()->LocalScale().x, 1.0f, 1e-5f);
  // Fourteen frames in all, the last at 13 × 0.078125 = 1.015625 s.
  Frames(11);  // past the clip's end
  EXPECT_FLOAT_EQ(actor.slot->GetTransform()->LocalScale().x, 1.0f);
  director->Stop();
}

TEST_F(NodeMotion, ACustomShrinkEndsAtNormalSizeAndAZeroLengthOneIsReportedAndScalesNothing) {
  std::vector<std::string> errors;
  // Collects errors and exceptions only, so ordinary log messages cannot upset the count of one.
  // The listener is removed right after Play, which means the report has to come while the graph
  // starts, before the first counted frame.
  LogListener listener([&](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error || type == LogType::Exception) errors.push_back(message);
  });
  AddLogListener(listener);
  auto track = AddTrack<Hotfix::ShrinkTrack>();
  director->SetBinding(track, actor.node);
  // A scale of 3 would be easy to see on the node if the zero-length clip were applied after all.
  AddClip<Hotfix::ShrinkClip>(track, 0.0, 0.0)->template_->animation = Curve::Constant(3.0f);
  auto grow = AddClip<Hotfix::ShrinkClip>(track, 0.0, 1.0);
  grow->template_->animation = Curve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
  AddClip<Hotfix::ShrinkClip>(AddTrack<Hotfix::ShrinkTrack>(), 0.0, 2.0);  // keeps the timeline going
  Play();
  RemoveLogListener(listener);
  // Has to be an ASSERT, since the next check reads errors[0].
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("A shrink clip cannot have a duration of zero."), std::string::npos);
  // The sixth frame is at 0.5 s, halfway up the curve from 1 to 2. Six more reach 1.1 s, past the
  // clip's end but within the two seconds of the unbound track.
  Frames(6);
  EXPECT_NEAR(actor.slot->GetTransform()->LocalScale().x, 1.5f, 1e-5f) << "the other clip plays on";
  Frames(6);
  EXPECT_FLOAT_EQ(actor.slot->GetTransform()->LocalScale().x, 1.0f) << "the clip's end restores the size";
}

/// A clip whose root moves right by 0.5 the whole time.
Ref<AnimationClip> SlideRight() {
  // The empty path addresses the root itself. Both curves are constant, so the offset is (0.5,
  // 0.25) at whatever time the clip is sampled.
  Ref<AnimationClip> slide = New<AnimationClip>();
  slide->SetCurve("", "Engine.Transform", "LocalPosition.x", Curve::Constant(0.5f));
  slide->SetCurve("", "Engine.Transform", "LocalPosition.y", Curve::Constant(0.25f));
  return slide;
}

TEST_F(NodeMotion, TransformAnimationOffsetsNodeHudAndMirroredMaskThenPutsThemBack) {
  // Starting places other than zero show that the motion is added to them: the node goes from 2 to
  // 2.5, and the mask, mirrored in x, from 1 to 0.5. Both rise by the same 0.25.
  actor.slot->GetTransform()->SetLocalPosition({2, 0, 0});
  actor.node->Mask->GetTransform()->SetLocalPosition({1, 0, 0});
  auto track = AddTrack<::TransformAnimationTrack>();
  director->SetBinding(track, actor.node);
  auto clip = AddClip<::TransformAnimationClip>(track, 0.0, 0.5);
  clip->template_->clip = SlideRight();
  AddClip<::ShrinkClip>(AddTrack<::ShrinkTrack>(), 0.0, 1.0);  // keeps the timeline going
  Play();
  Frames(2);
  EXPECT_EQ(actor.slot->GetTransform()->LocalPosition(), (Vector3{2.5f, 0.25f, 0}));
  EXPECT_EQ(actor.node->Mask->GetTransform()->LocalPosition(), (Vector3{0.5f, 0.25f, 0}));
  EXPECT_EQ(actor.hud->GetTransform()->LocalPosition(), (Vector3{0.5f, 0.25f, 0}));

  // The seventh frame is at 0.6 s, after the clip but before the timeline's end at 1 s, so the
  // places are restored without waiting for the stop.
  Frames(5);  // past the clip's end
  EXPECT_EQ(actor.slot->GetTransform()->LocalPosition(), (Vector3{2, 0, 0}));
  EXPECT_EQ(actor.node->Mask->GetTransform()->LocalPosition(), (Vector3{1, 0, 0}));
  EXPECT_EQ(actor.hud->GetTransform()->LocalPosition(), Vector3::Zero());
  director->Stop();
}

// A facing of -1 in x flips the node's x offset, and the mask takes the opposite x. With
// shouldInvertYAxis the y offset goes against the facing's y, so a facing of 1 turns 0.25 into
// -0.25 for node and mask alike.
TEST_F(NodeMotion, TheRootSetSignsTheOffsetByTheNodesFacing) {
  struct Case {
    Vector3 facing;
    bool invertY;
    Vector3 node, mask;
  };
  const Case cases[] = {
      {{-1, 1, 1}, false, {-0.5f, 0.25f, 0}, {0.5f, 0.25f, 0}},
      {{-1, 1, 1}, true, {-0.5f, -0.25f, 0}, {0.5f, -0.25f, 0}},
      {{1, 0, 1}, true, {0.5f, 0.25f, 0}, {-0.5f, 0.25f, 0}},  // a facing of 0 leaves its part alone
  };
  for (const Case& c : cases) {
    // A fresh timeline for each case keeps the previous case's track from moving the node as well.
    timeline = New<TimelineAsset>();
    actor.node->torward = c.facing;
    auto track = AddTrack<::TransformAnimationTrack>();
    director->SetBinding(track, actor.node);
    auto clip = AddClip<::TransformAnimationClip>(track, 0.0, 1.0);
    clip->template_->clip = SlideRight();
    clip->template_->shouldDistinguishNodeFoward = true;
    clip->template_->shouldInvertYAxis = c.invertY;
    Play();
    Frames(2);
    EXPECT_EQ(actor.slot->GetTransform()->LocalPosition(), c.node);
    EXPECT_EQ(actor.node->Mask->GetTransform()->LocalPosition(), c.mask);
    // Stops in the middle of the clip, so here the graph's stop has to put the node back, not the
    // clip's end.
    director->Stop();
    EXPECT_EQ(actor.slot->GetTransform()->LocalPosition(), Vector3::Zero());
  }
}

TEST_F(NodeMotion, AnimationSpeedDrivesTheCardsAnimatorAndGivesItsSpeedBack) {
  // An unusual starting speed, so that giving the old one back cannot be confused with a reset to
  // 1.
  actor.animator->speed = 0.8f;
  auto track = AddTrack<::AnimationSpeedTrack>();
  director->SetBinding(track, actor.node);
  auto constant = AddClip<::AnimationSpeedClip>(track, 0.0, 0.5);
  constant->template_->speed = 0.5f;
  AddClip<::AnimationSpeedClip>(AddTrack<::AnimationSpeedTrack>(), 0.0, 1.0);  // unbound; keeps the timeline going
  Play();
  Frames(2);
  EXPECT_FLOAT_EQ(actor.animator->speed, 0.5f);
  EXPECT_TRUE(actor.card->resetFlag & static_cast<int32_t>(Battle::CardResetting::AnimationSpeed));
  Frames(5);
  EXPECT_FLOAT_EQ(actor.animator->speed, 0.5f) << "the clip's end keeps the speed";
  // Twelve frames reach 1.1 s, beyond the longest clip, so the graph ends by itself and no Stop
  // call is needed.
  Frames(5);
  EXPECT_FALSE(director->IsPlaying());
  EXPECT_FLOAT_EQ(actor.animator->speed, 0.8f) << "the graph's stop gives the old speed back";

  // A curve, and no revert.
  constant->template_->speedCurve = Curve::Linear(0.0f, 1.0f, 1.0f, 3.0f);
  // The speed of 0.5 is still set, so the curve has to win over it: 1 + 2 × 0.4 = 1.8. Without the
  // revert that value outlasts the stop.
  constant->template_->revertWhenEnd = false;
  Play();
  Frames(3);  // 0.2 s of 0.5: t = 0.4
  EXPECT_NEAR(actor.animator->speed, 1.8f, 1e-5f);
  director->Stop();
  EXPECT_NEAR(actor.animator->speed, 1.8f, 1e-5f);
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
