// Dissolve, grayness, sprite colour and HUD tracks on a real node, card and HUD, in both class sets.

#include "timeline/card_look_tracks.h"
#include "engine/math/curve.h"
#include "fixture.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

// 0.125 has an exact binary form, so the sums 0.25, 0.875 and 1.0 are exact too and a frame falls
// precisely on the clips' end.
constexpr double kQuarterStep = 0.125;  // frames land on 0.25 s

// Only names differ between the two sets: the tests below use the same members on the clips and
// tracks of both, so no accessor functions are needed.
struct RootSet {
  using DissolveTrack = ::CardDissolveTrack;
  using DissolveClip = ::CardDissolveClip;
  using GrayTrack = ::GraynessTrack;
  using GrayClip = ::GraynessClip;
  using ColorTrack = ::SpriteColorTrack;
  using ColorClip = ::SpriteColorClip;
  using HudTrack = ::HudTrack;
  using HudClip = ::HudClip;
};

struct HookableSet {
  using DissolveTrack = Hotfix::CardDissolveTrack;
  using DissolveClip = Hotfix::CardDissolveClip;
  using GrayTrack = Hotfix::GraynessTrack;
  using GrayClip = Hotfix::GraynessClip;
  using ColorTrack = Hotfix::SpriteColorTrack;
  using ColorClip = Hotfix::SpriteColorClip;
  using HudTrack = Hotfix::HudTrack;
  using HudClip = Hotfix::HudClip;
};

template <class Set>
class CardLook : public TimelineTest {
 protected:
  // Replaces the clock before anything plays, so each frame of these tests advances by 0.125 s.
  CardLook() { Time::SetClock(std::make_unique<SteppedClock>(kQuarterStep)); }

  /// One default clip of each family from 0 s for 1 s, all bound to the actor's node.
  void LayOutDefaults() {
    dissolve = Track<typename Set::DissolveTrack, typename Set::DissolveClip>();
    // The order of these calls matters: this becomes the timeline's second track, which the test
    // of the clips' end reaches as tracks[1].
    Track<typename Set::GrayTrack, typename Set::GrayClip>();
    color = Track<typename Set::ColorTrack, typename Set::ColorClip>();
    Track<typename Set::HudTrack, typename Set::HudClip>();
  }
  // Adds a track of type T, binds it to the actor's node and puts one clip of type C on it from 0
  // to 1 s. It returns the clip; the track stays reachable through the timeline.
  template <class T, class C>
  Ref<C> Track() {
    auto track = this->template AddTrack<T>();
    director->SetBinding(track, actor.node);
    return this->template AddClip<C>(track, 0.0, 1.0);
  }
  float SliceAmount() const { return actor.Skin()->GetFloat(ShaderProperty::kSliceAmount); }
  float Grayness() const { return actor.Skin()->GetFloat(ShaderProperty::kGrayness); }

  Actor actor;
  Ref<typename Set::DissolveClip> dissolve;
  Ref<typename Set::ColorClip> color;
};

using Sets = ::testing::Types<RootSet, HookableSet>;
TYPED_TEST_SUITE(CardLook, Sets);

TYPED_TEST(CardLook, DefaultCurvesAtAQuarterAndWhatTheStopLeaves) {
  this->LayOutDefaults();
  this->Play();
  this->Frames(3);  // 0, 0.125, 0.25
  // The smooth step 3t² - 2t³ at t = 0.25, and its complement for the bar.
  EXPECT_FLOAT_EQ(this->SliceAmount(), 0.15625f);
  EXPECT_FLOAT_EQ(this->Grayness(), 0.15625f);
  EXPECT_FLOAT_EQ(this->actor.barImage->GetColor().a, 0.84375f);
  EXPECT_FLOAT_EQ(this->actor.piece->color.a, 0.84375f);
  // Tested as a bit, so other flags in resetFlag do not matter.
  EXPECT_TRUE(this->actor.card->resetFlag & static_cast<int32_t>(Battle::CardResetting::CardDisslove));

  // The stop comes at 0.25 s, in the middle of the clips, and the families part ways: dissolve and
  // bar return to their undissolved values 0 and 1, while grayness and colour jump to their end
  // values, full gray and transparent white.
  this->director->Stop();
  EXPECT_FLOAT_EQ(this->SliceAmount(), 0.0f);
  EXPECT_FLOAT_EQ(this->actor.barImage->GetColor().a, 1.0f);
  EXPECT_FLOAT_EQ(this->Grayness(), 1.0f);
  EXPECT_EQ(this->actor.piece->color, (Color{1, 1, 1, 0}));
}

TYPED_TEST(CardLook, TheClipsEndLeavesDissolveAndBarWhereTheyWereAndAppliesTheColoursEnd) {
  this->LayOutDefaults();
  this->dissolve->template_->autoReset = false;
  // Reaching to 2.5 s, this clip keeps 1 s from being the timeline's end as well, so the checks
  // before Stop see the effect of the clips' end alone.
  this->template AddClip<typename TypeParam::GrayClip>(this->timeline->tracks[1], 2.0,
                                                       0.5);  // keeps the timeline going
  this->Play();
  this->Frames(9);  // to 1 s, where the clips have ended
  // The ninth frame is at 8 * 0.125 = 1 s, outside the clip, so the eighth at 0.875 s was the last
  // to set the amount: 3 * 0.765625 - 2 * 0.669921875 = 0.95703125. The bar keeps the complement,
  // 0.04296875.
  EXPECT_NEAR(this->SliceAmount(), 0.95703125f, 1e-5f) << "the last frame's amount, at 0.875 s";
  EXPECT_NEAR(this->actor.barImage->GetColor().a, 0.04296875f, 1e-5f);
  EXPECT_FLOAT_EQ(this->Grayness(), 1.0f);
  EXPECT_EQ(this->actor.piece->color, (Color{1, 1, 1, 0}));
  this->director->Stop();
  EXPECT_NEAR(this->SliceAmount(), 0.95703125f, 1e-5f) << "kept without auto reset";
}

TYPED_TEST(CardLook, SpriteColourKeepsToItsMaskAndClampsAnOvershootingCurve) {
  auto other = New<SceneObject>("cape");
  other->SetLayer(9);
  other->SetParent(this->actor.cardObject, false);
  auto cape = other->template AddComponent<SkinnedSprite>();
  // Run after the cape is attached, so that the card takes it in and the mask, not a missing
  // piece, is what keeps it white.
  this->actor.card->Initialize();
  auto track = this->template AddTrack<typename TypeParam::ColorTrack>();
  // The mask has one bit per layer: 1 is bit 0, while layer 9 would need 1 << 9 = 512.
  track->mask = 1;  // the default layer only
  this->director->SetBinding(track, this->actor.node);
  auto clip = this->template AddClip<typename TypeParam::ColorClip>(track, 0.0, 1.0);
  clip->template_->sourceColor = Color{1, 0, 0, 1};
  clip->template_->destColor = Color{0, 0, 1, 1};
  // The curve is 2 from start to end. Without a clamp the blend from red to blue would give red 1
  // - 2 = -1 and blue 2.
  clip->template_->curve = Curve::Linear(0.0f, 2.0f, 1.0f, 2.0f);
  this->Play();
  this->Frames(2);
  EXPECT_EQ(this->actor.piece->color, (Color{0, 0, 1, 1})) << "a blend of 2 stops at the destination";
  EXPECT_EQ(cape->color, Color::White()) << "layer 9 is outside the mask";
  this->director->Stop();
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
