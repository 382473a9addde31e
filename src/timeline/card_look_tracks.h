#pragma once
// Tracks that change how an actor looks while a skill plays, all bound to the actor's node:
//   - dissolve burns the card away (or back in) by a curve, and puts it back at the graph's stop when asked;
//   - grayness greys the card by a curve, and leaves it so;
//   - sprite colour tints the card's sprites and meshes between two colours on the layers of a mask, and leaves
//     the last colour applied;
//   - HUD clears the actor's bar when the clip starts, fades it by a curve, and makes it opaque at the stop.
// The dissolve, sprite colour and HUD tracks hand their binding to their clips; grayness finds its node in the
// frames' player data.

#include <cstdint>

#include "battle/battle_actor_node.h"
#include "battle/track_binding_stamp.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct CardLookLogic;
}

// ---- dissolve -----------------------------------------------------------------------------------------------------

/// Sets the card's dissolve amount from a curve. The clip's end leaves the last amount; the stop sets it to 0 when
/// `autoReset` holds. The card is marked when the clip starts, so that a card reset undoes the dissolve.
class NO_HOOKS REACH_PUBLIC CardDissolveBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(CardDissolveBehaviour, Engine::PlayableBehaviour);

 public:
  CardDissolveBehaviour();

  /// The amount over the clip's normalised time; by default the smooth step from 0 to 1.
  Engine::Curve dissolve;
  bool autoReset = true;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC CardDissolveClip : public Engine::PlayableAsset {
  ORRIN_CLASS(CardDissolveClip, Engine::PlayableAsset);

 public:
  CardDissolveClip();
  STORED SCRIPT_NAME(template) Ref<CardDissolveBehaviour> template_;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class NO_HOOKS REACH_PUBLIC CardDissolveTrack : public Engine::TrackAsset {
  ORRIN_CLASS(CardDissolveTrack, Engine::TrackAsset);

 public:
  CardDissolveTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- grayness -----------------------------------------------------------------------------------------------------

/// Sets the card's grayness from a curve; the clip's end and the stop apply the curve's end. Nothing is undone.
class NO_HOOKS REACH_PUBLIC GraynessBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(GraynessBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::CardLookLogic;

 public:
  GraynessBehaviour();

  /// The grayness over the clip's normalised time; by default the smooth step from 0 to 1.
  Engine::Curve curve;
  /// Not read.
  bool flashed = false;

  /// Applies the curve at `normalized`.
  void UpdateGrayScale(float normalized);

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  Ref<Orrin::Battle::BattleActorNode> node;
  float inverseDuration = 1.0f;
};

class NO_HOOKS REACH_PUBLIC GraynessClip : public Engine::PlayableAsset {
  ORRIN_CLASS(GraynessClip, Engine::PlayableAsset);

 public:
  GraynessClip();
  STORED SCRIPT_NAME(template) Ref<GraynessBehaviour> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class NO_HOOKS REACH_PUBLIC GraynessTrack : public Engine::TrackAsset {
  ORRIN_CLASS(GraynessTrack, Engine::TrackAsset);

 public:
  GraynessTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- sprite colour ------------------------------------------------------------------------------------------------

/// Blends the card's sprite colour from `sourceColor` to `destColor` by a curve, clamped to the two, on the layers
/// of `mask`. The clip's end and the stop apply the curve's end; nothing is undone.
class NO_HOOKS REACH_PUBLIC SpriteColorBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(SpriteColorBehaviour, Engine::PlayableBehaviour);

 public:
  SpriteColorBehaviour();

  Engine::Color sourceColor = Engine::Color::White();
  Engine::Color destColor{1.0f, 1.0f, 1.0f, 0.0f};
  /// The blend over the clip's normalised time; by default easing in and out from 0 to 1.
  Engine::Curve curve;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;
  NOT_STORED int32_t mask = Orrin::Timeline::kAllLayers;

  /// Applies the colour of the curve's end.
  void Cleanup();

  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC SpriteColorClip : public Engine::PlayableAsset {
  ORRIN_CLASS(SpriteColorClip, Engine::PlayableAsset);

 public:
  SpriteColorClip();
  STORED SCRIPT_NAME(template) Ref<SpriteColorBehaviour> template_;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;
  NOT_STORED int32_t mask = Orrin::Timeline::kAllLayers;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
  int32_t Capabilities() const override { return Orrin::Timeline::kBlendingCapability; }
};

/// Bound to the caster's node, or for `Binding_Dest` to the first target of `segment`; hands its `mask` on.
class NO_HOOKS REACH_PUBLIC SpriteColorTrack : public Engine::TrackAsset {
  ORRIN_CLASS(SpriteColorTrack, Engine::TrackAsset);

 public:
  SpriteColorTrack() = default;

  Orrin::Battle::TrackBindingStamp bindingStamp = Orrin::Battle::TrackBindingStamp::Binding_Default;
  /// The layers whose renderers take the colour.
  int32_t mask = Orrin::Timeline::kAllLayers;
  int32_t segment = 0;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- HUD ----------------------------------------------------------------------------------------------------------

/// Clears the actor's bar when the clip starts and fades it by a curve; the stop makes it opaque again.
class NO_HOOKS REACH_PUBLIC HudBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(HudBehaviour, Engine::PlayableBehaviour);

 public:
  HudBehaviour();

  /// The bar's alpha over the clip's normalised time; by default falling smoothly from 1 to 0.
  Engine::Curve alpha;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC HudClip : public Engine::PlayableAsset {
  ORRIN_CLASS(HudClip, Engine::PlayableAsset);

 public:
  HudClip();
  STORED SCRIPT_NAME(template) Ref<HudBehaviour> template_;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class NO_HOOKS REACH_PUBLIC HudTrack : public Engine::TrackAsset {
  ORRIN_CLASS(HudTrack, Engine::TrackAsset);

 public:
  HudTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

// ---- the hookable set ---------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

class CardDissolveBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(CardDissolveBehaviour, Engine::PlayableBehaviour);

 public:
  CardDissolveBehaviour();

  Engine::Curve dissolve;
  bool autoReset = true;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class CardDissolveClip : public Engine::PlayableAsset {
  ORRIN_CLASS(CardDissolveClip, Engine::PlayableAsset);

 public:
  CardDissolveClip();
  STORED SCRIPT_NAME(template) Ref<CardDissolveBehaviour> template_;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class CardDissolveTrack : public Engine::TrackAsset {
  ORRIN_CLASS(CardDissolveTrack, Engine::TrackAsset);

 public:
  CardDissolveTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class GraynessBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(GraynessBehaviour, Engine::PlayableBehaviour);

 public:
  GraynessBehaviour();

  Engine::Curve curve;
  bool flashed = false;
  NOT_STORED Ref<Battle::BattleActorNode> node;
  NOT_STORED float inverseDuration = 1.0f;

  void UpdateGrayScale(float normalized);

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class GraynessClip : public Engine::PlayableAsset {
  ORRIN_CLASS(GraynessClip, Engine::PlayableAsset);

 public:
  GraynessClip();
  STORED SCRIPT_NAME(template) Ref<GraynessBehaviour> template_;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class GraynessTrack : public Engine::TrackAsset {
  ORRIN_CLASS(GraynessTrack, Engine::TrackAsset);

 public:
  GraynessTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class SpriteColorBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(SpriteColorBehaviour, Engine::PlayableBehaviour);

 public:
  SpriteColorBehaviour();

  Engine::Color sourceColor = Engine::Color::White();
  Engine::Color destColor{1.0f, 1.0f, 1.0f, 0.0f};
  Engine::Curve curve;
  NOT_STORED Ref<Battle::BattleActorNode> node;
  NOT_STORED int32_t mask = Timeline::kAllLayers;

  void Cleanup();

  void OnPause(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class SpriteColorClip : public Engine::PlayableAsset {
  ORRIN_CLASS(SpriteColorClip, Engine::PlayableAsset);

 public:
  SpriteColorClip();
  STORED SCRIPT_NAME(template) Ref<SpriteColorBehaviour> template_;
  NOT_STORED Ref<Battle::BattleActorNode> node;
  NOT_STORED int32_t mask = Timeline::kAllLayers;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
  int32_t Capabilities() const override;
};

class SpriteColorTrack : public Engine::TrackAsset {
  ORRIN_CLASS(SpriteColorTrack, Engine::TrackAsset);

 public:
  SpriteColorTrack() = default;

  Battle::TrackBindingStamp bindingStamp = Battle::TrackBindingStamp::Binding_Default;
  int32_t mask = Timeline::kAllLayers;
  int32_t segment = 0;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

class HudBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(HudBehaviour, Engine::PlayableBehaviour);

 public:
  HudBehaviour();

  Engine::Curve alpha;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class HudClip : public Engine::PlayableAsset {
  ORRIN_CLASS(HudClip, Engine::PlayableAsset);

 public:
  HudClip();
  STORED SCRIPT_NAME(template) Ref<HudBehaviour> template_;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class HudTrack : public Engine::TrackAsset {
  ORRIN_CLASS(HudTrack, Engine::TrackAsset);

 public:
  HudTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

}  // namespace Orrin::Hotfix
