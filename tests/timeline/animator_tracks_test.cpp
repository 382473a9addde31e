// Animator triggers, camera shakes and bullet time through real directors, in both class sets.

#include <filesystem>

#include "engine/animation/animator.h"
#include "engine/timeline/stock_tracks.h"
#include "fixture.h"
#include "timeline/animator_tracks.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

// Lets one test body run against both class families. The trigger clip's animator is reached
// through Getanimator and Setanimator here but is a plain field in HookableSet, so the two static
// functions hide that difference; the shake clips expose `animator` directly in both sets and need
// no such help.
struct RootSet {
  using TriggerTrack = ::AnimationTriggerTrack;
  using TriggerClip = ::AnimationTriggerClip;
  using ShakeTrack = ::CameraShakeTrack;
  using ShakeClip = ::CameraShakeClip;
  static Ref<Animator> ClipAnimator(const TriggerClip& clip) { return clip.Getanimator(); }
  static void SetClipAnimator(TriggerClip& clip, const Ref<Animator>& animator) { clip.Setanimator(animator); }
};

struct HookableSet {
  using TriggerTrack = Hotfix::AnimationTriggerTrack;
  using TriggerClip = Hotfix::AnimationTriggerClip;
  using ShakeTrack = Hotfix::CameraShakeTrack;
  using ShakeClip = Hotfix::CameraShakeClip;
  static Ref<Animator> ClipAnimator(const TriggerClip& clip) { return clip.animator; }
  static void SetClipAnimator(TriggerClip& clip, const Ref<Animator>& animator) { clip.animator = animator; }
};

// Holds one animator on a scene object of its own. The typed test bodies derive from a base that
// depends on the set, which is why they write `this->` before inherited members and
// `this->template` before member templates.
template <class Set>
class AnimatorTracks : public TimelineTest {
 protected:
  AnimatorTracks() { animator = New<SceneObject>("card")->AddComponent<Animator>(); }
  // Destroys the object that carries the animator, not just the component, so no "card" object is
  // left over for the next test.
  ~AnimatorTracks() override { EngineObject::DestroyNow(animator->Owner()); }
  Ref<Animator> animator;
};

using Sets = ::testing::Types<RootSet, HookableSet>;
TYPED_TEST_SUITE(AnimatorTracks, Sets);

TYPED_TEST(AnimatorTracks, TriggerIsSetOnceWhenItsClipStartsAndAtTheStopWhenNeverReached) {
  auto track = this->template AddTrack<typename TypeParam::TriggerTrack>();
  // This clip covers 0.15 to 0.25 s, so of the frames at 0, 0.1 and 0.2 s only the third falls
  // inside it. The clip at 5 s is far beyond what the test plays.
  auto early = this->template AddClip<typename TypeParam::TriggerClip>(track, 0.15, 0.1);
  early->template_->trigger = "attack";
  auto late = this->template AddClip<typename TypeParam::TriggerClip>(track, 5.0, 0.1);
  late->template_->trigger = "die";
  this->director->SetBinding(track, this->animator);
  this->Play();
  this->Frames(3);  // 0, 0.1, 0.2: the first clip has started
  EXPECT_TRUE(this->animator->IsTriggerSet("attack"));
  EXPECT_FALSE(this->animator->IsTriggerSet("die"));

  // Cleared by hand before the stop; otherwise a second application could not be told from the
  // first.
  this->animator->ResetTrigger("attack");
  this->director->Stop();
  EXPECT_FALSE(this->animator->IsTriggerSet("attack")) << "a fired trigger is not applied again at the stop";
  EXPECT_TRUE(this->animator->IsTriggerSet("die")) << "a clip never reached applies its trigger at the stop";
}

TYPED_TEST(AnimatorTracks, TriggerResetsWhenAskedAndAMissingBindingKeepsTheClipsAnimator) {
  auto track = this->template AddTrack<typename TypeParam::TriggerTrack>();
  auto clip = this->template AddClip<typename TypeParam::TriggerClip>(track, 0.0, 0.5);
  clip->template_->trigger = "idle";
  // False selects resetting. The trigger is therefore set by hand below, so that there is
  // something for the clip to clear.
  clip->template_->setOrReset = false;
  TypeParam::SetClipAnimator(*clip, this->animator);  // left by an earlier cast
  this->animator->SetTrigger("idle");
  this->Play();  // no binding on this director
  // Checked before the first frame, since Play is where a track hands its binding to its clips.
  // Here a missing binding must not overwrite the animator already in the clip; the shake track
  // below does the opposite and passes null on.
  EXPECT_EQ(TypeParam::ClipAnimator(*clip), this->animator);
  this->Frames(1);
  EXPECT_FALSE(this->animator->IsTriggerSet("idle"));
}

TYPED_TEST(AnimatorTracks, CameraShakeSetsANamedTriggerAndSkipsForeignClips) {
  auto track = this->template AddTrack<typename TypeParam::ShakeTrack>();
  auto named = this->template AddClip<typename TypeParam::ShakeClip>(track, 0.0, 0.5);
  named->template_->trigger = "shake";
  auto unnamed = this->template AddClip<typename TypeParam::ShakeClip>(track, 0.0, 0.5);
  // A clip of another family on the track: the binding is not written into it.
  auto foreign = this->template AddClip<typename TypeParam::TriggerClip>(track, 0.0, 0.5);
  this->director->SetBinding(track, this->animator);
  this->Play();
  // No frame has run yet: Play alone has written the binding into both shake clips, whether or not
  // they name a trigger.
  EXPECT_EQ(named->animator, this->animator);
  EXPECT_EQ(unnamed->animator, this->animator);
  EXPECT_FALSE(TypeParam::ClipAnimator(*foreign));
  this->Frames(1);
  EXPECT_TRUE(this->animator->IsTriggerSet("shake"));
  EXPECT_FALSE(this->animator->IsTriggerSet(""));

  // Unbound, the track hands null to its clips, which then do nothing.
  this->director->Stop();
  // The clips still hold the animator from the first run. Playing again makes the track hand out
  // its binding anew, which is now null and replaces it.
  this->director->ClearBinding(track);
  this->Play();
  EXPECT_FALSE(named->animator);
}

class BulletTime : public TimelineTest {};

TEST_F(BulletTime, EasesTheTimeScaleLinearlyAndKeepsTheLastValue) {
  auto track = AddTrack<PlayableTrack>();
  auto clip = AddClip<BulletTimeClip>(track, 0.0, 1.0);
  clip->template_->BulletTimeTimeScale = 0.2f;
  Play();
  Frames(1);  // local time 0: left alone
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
  // The director moves on by scaled time, so each frame advances less as the scale falls.
  double expected = 1.0;
  for (int frame = 0; frame < 4; ++frame) {
    // Must be read before Frames(1), which moves the director's time. `expected` still holds the
    // previous frame's scale here, the one this step is multiplied by.
    double local = director->GetTime() + kFrameStep * expected;
    Frames(1);
    expected = 1.0 + (0.2 - 1.0) * local;
    EXPECT_NEAR(Time::TimeScale(), expected, 1e-5) << "frame " << frame;
  }
  director->Stop();
  EXPECT_NEAR(Time::TimeScale(), expected, 1e-5) << "the stop does not restore the scale";
}

TEST(TrackFramework, EditClipMakesNoBehaviourAndCheckDirMakesTheFolder) {
  struct Config : Engine::PlayableBehaviour, iEditClip {
    ORRIN_OBJECT_CLASS;
    std::string id;
    std::string GetconfigId() const override { return id; }
    void SetconfigId(std::string value) override { id = std::move(value); }
  };
  EditClip<Config, TimelineConfig<Config>> clip;
  clip.SetTemplate(New<Config>());
  // The id goes through the clip into its template by way of SetconfigId, so it can be read back
  // from the template's own field.
  clip.SetConfigId("OnHit");
  EXPECT_EQ(clip.GetTemplate()->id, "OnHit");
  EXPECT_EQ(clip.GroupId(), "default");
  Ref<PlayableGraph> graph = New<PlayableGraph>();
  // Both checks are needed: the first shows that no playable is returned, the second that none was
  // left behind in the graph.
  EXPECT_FALSE(clip.CreatePlayable(graph, nullptr));
  EXPECT_TRUE(graph->Playables().empty());

  std::filesystem::path root = std::filesystem::temp_directory_path() / "timeline_check_dir";
  // Clears what an interrupted run may have left; with the folders already there, the first check
  // would pass even if CheckDir did nothing.
  std::filesystem::remove_all(root);
  // CheckDir takes the path of a file and makes the folders above it, here both "a" and "b" in one
  // call.
  ConfigUti::CheckDir((root / "a" / "b" / "config.json").string());
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));
  ConfigUti::CheckDir((root / "a" / "b" / "other.json").string());  // already there: nothing changes
  EXPECT_TRUE(std::filesystem::is_directory(root / "a" / "b"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
