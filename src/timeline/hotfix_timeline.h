#pragma once
// The reserve timeline families: six of each of a track, a clip and the behaviour that the clip plays, which content
// delivered later places in its timelines and scripts bring to life through the hook slots. Without a stored
// function a reserve track mixes nothing and a reserve clip plays a behaviour that does nothing; the only logic of
// their own is the behaviour's two animator operations.
//
//   Host.SetHook("Orrin.Hotfix.HotfixClip1", "AppendLogic", function(self, clone) clone:SetAnimator(someAnimator) end)
//   Host.SetHook("Orrin.Hotfix.HotfixPlayableBehaviour1", "OnPlay", function(self, playable, info)
//     self:TriggerAnimator(true, "Attack") end)
//
// The families are one template each, instanced by number, so that every family has hook slots of its own.
// Tracks 1, 5 and 6 hold the clips of their own number; tracks 2, 3 and 4 hold the hookable animation-speed clip.
// Every track binds to a battle actor node.

#include <cstdint>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/animation/animator.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/timeline/playable.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Battle {
class BattleActorNode;
}

namespace Orrin::Hotfix {

/// The colour the timeline tools show the reserve tracks in.
inline constexpr Engine::Color kReserveTrackColor{0.368f, 0.458f, 0.024f, 1.0f};

/// The behaviour of family `N`: authored curves, numbers, flags and actor nodes, and an animator to drive.
template <int N>
class HotfixPlayableBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(HotfixPlayableBehaviour, Engine::PlayableBehaviour);

 public:
  HotfixPlayableBehaviour() = default;

  Engine::Curve curve1;
  Engine::Curve curve2;
  Engine::Curve curve3;
  List<float> floatList;
  List<bool> boolList;
  List<Ref<Battle::BattleActorNode>> nodeList;
  /// What `TriggerAnimator` drives; not saved with the clip.
  NOT_STORED Ref<Engine::Animator> animator;

  void SetAnimator(const Ref<Engine::Animator>& a) {
    HOOK(SetAnimator, a);
    animator = a;
  }
  /// Sets the trigger `str` on the animator, or clears it; `NullReferenceError` without an animator.
  void TriggerAnimator(bool boolean, const std::string& str) {
    HOOK(TriggerAnimator, boolean, str);
    if (boolean) {
      animator->SetTrigger(str);
    } else {
      animator->ResetTrigger(str);
    }
  }

  void OnStart(const Ref<Engine::Playable>& playable) override { HOOK(OnStart, playable); }
  void OnStop(const Ref<Engine::Playable>& playable) override { HOOK(OnStop, playable); }
  void OnCreate(const Ref<Engine::Playable>& playable) override { HOOK(OnCreate, playable); }
  void OnDestroy(const Ref<Engine::Playable>& playable) override { HOOK(OnDestroy, playable); }
  void OnDelay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override {
    HOOK(OnDelay, playable, info);
  }
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override {
    HOOK(OnPlay, playable, info);
  }
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override {
    HOOK(OnPause, playable, info);
  }
  void OnPrepareData(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override {
    HOOK(OnPrepareData, playable, info);
  }
  void OnPrepareFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override {
    HOOK(OnPrepareFrame, playable, info);
  }
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override {
    HOOK(OnFrame, playable, info, playerData);
  }
};

/// The clip of a family, over that family's behaviour: every playable it makes gets a copy of `template`, which
/// `AppendLogic` may fill in. The copy's fields are its own, but it shares the template's lists.
template <class Behaviour>
class HotfixClip : public Engine::PlayableAsset {
  ORRIN_CLASS(HotfixClip, Engine::PlayableAsset);

 public:
  HotfixClip() : template_(New<Behaviour>()) {}

  /// A copy of the template, with no inputs, handed to `AppendLogic` before it is returned.
  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override {
    HOOK(CreatePlayable, graph, owner);
    Ref<Engine::Playable> playable = graph->CreateFromTemplate(template_, 0);
    Ref<Behaviour> clone = Cast<Behaviour>(playable->GetBehaviour());
    // A member-by-member copy: the copy's lists and animator are the template's own, for every copy to share.
    clone->floatList = template_->floatList;
    clone->boolList = template_->boolList;
    clone->nodeList = template_->nodeList;
    clone->animator = template_->animator;
    AppendLogic(clone);
    return playable;
  }
  /// Where content fills in each new copy; nothing by default.
  void AppendLogic(const Ref<Behaviour>& clone) { HOOK(AppendLogic, clone); }
  /// None: no looping, extrapolation, clip-in, speed or blending.
  int32_t Capabilities() const override {
    HOOK(Capabilities);
    return static_cast<int32_t>(Engine::ClipCapabilities::None);
  }

  /// The behaviour whose copy each playable gets.
  SCRIPT_NAME(template) STORED Ref<Behaviour> template_;
  /// A slot for scripts, kept in memory only; the clip never reads it.
  NOT_STORED Ref<Engine::Animator> animator;
};

/// The track of family `N`: its mixer is the do-nothing mixer, and it binds to a battle actor node.
template <int N>
class HotfixTrack : public Engine::TrackAsset {
  ORRIN_CLASS(HotfixTrack, Engine::TrackAsset);

 public:
  HotfixTrack() = default;

  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
  void GatherProperties(const Ref<Engine::Director>& director,
                        const Ref<Engine::PropertyCollector>& collector) override {
    HOOK(GatherProperties, director, collector);
    Engine::TrackAsset::GatherProperties(director, collector);
  }
  const ClassInfo* BindingType() const override;
  const ClassInfo* ClipType() const override;
};

ORRIN_INSTANCE(HotfixPlayableBehaviour1, HotfixPlayableBehaviour<1>);
ORRIN_INSTANCE(HotfixPlayableBehaviour2, HotfixPlayableBehaviour<2>);
ORRIN_INSTANCE(HotfixPlayableBehaviour3, HotfixPlayableBehaviour<3>);
ORRIN_INSTANCE(HotfixPlayableBehaviour4, HotfixPlayableBehaviour<4>);
ORRIN_INSTANCE(HotfixPlayableBehaviour5, HotfixPlayableBehaviour<5>);
ORRIN_INSTANCE(HotfixPlayableBehaviour6, HotfixPlayableBehaviour<6>);
ORRIN_INSTANCE(HotfixClip1, HotfixClip<HotfixPlayableBehaviour1>);
ORRIN_INSTANCE(HotfixClip2, HotfixClip<HotfixPlayableBehaviour2>);
ORRIN_INSTANCE(HotfixClip3, HotfixClip<HotfixPlayableBehaviour3>);
ORRIN_INSTANCE(HotfixClip4, HotfixClip<HotfixPlayableBehaviour4>);
ORRIN_INSTANCE(HotfixClip5, HotfixClip<HotfixPlayableBehaviour5>);
ORRIN_INSTANCE(HotfixClip6, HotfixClip<HotfixPlayableBehaviour6>);
ORRIN_INSTANCE(HotfixTrack1, HotfixTrack<1>);
ORRIN_INSTANCE(HotfixTrack2, HotfixTrack<2>);
ORRIN_INSTANCE(HotfixTrack3, HotfixTrack<3>);
ORRIN_INSTANCE(HotfixTrack4, HotfixTrack<4>);
ORRIN_INSTANCE(HotfixTrack5, HotfixTrack<5>);
ORRIN_INSTANCE(HotfixTrack6, HotfixTrack<6>);

}  // namespace Orrin::Hotfix
