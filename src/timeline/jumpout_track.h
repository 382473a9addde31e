#pragma once
// The jump-out track lets an actor leap out of its slot during a skill: a second copy of the actor's card stands
// on the "Jumpout" sorting layer above the field, at the actor's place, on a node the battle's jump-out manager
// lends. Two sets of curves fade and scale the copy and the actor's own card, each may fire an animator trigger
// once, and the copy is pushed back inside the battle scene's bounds every frame. In battle the copy comes from the
// capped instance cache of the actor's template and goes back to it; without a role (UI previews) it is a plain
// clone of the card, destroyed at the graph's stop.

#include <cstdint>
#include <string>

#include "battle/battle_actor_node.h"
#include "battle/battle_jumpout_manager.h"
#include "battle/presentation/card.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/curve.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "timeline/track_framework.h"

namespace Orrin::Timeline {
struct JumpoutLogic;
}

/// Fades and scales the actor's card and a jump-out copy of it by two sets of curves.
class NO_HOOKS REACH_PUBLIC JumpoutBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(JumpoutBehaviour, Engine::PlayableBehaviour);
  friend struct Orrin::Timeline::JumpoutLogic;

 public:
  /// What one card does over the clip's normalised time.
  struct Param {
    ORRIN_VALUE(Param);
    Engine::Curve alphaCurve;
    /// The card layers whose sprite alpha the curve sets.
    int32_t alphaLayer = 0;
    /// Times `scaleFactor`, the scale of the object that holds the card.
    Engine::Curve scaleCurve;
    float scaleFactor = 0.0f;
    /// Fired once at `animationDelay` (normalised time); empty for none.
    std::string animatorTrigger;
    float animationDelay = 0.0f;
  };

  JumpoutBehaviour() = default;

  /// Applied to the actor's own card.
  Param inner;
  /// Applied to the jump-out copy.
  Param outter;
  /// The layers the copy's renderers move to.
  int32_t jumpoutLayer = 0;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  /// Sets the copy up on the jump-out node; also the cache's completion.
  void InitJumperCard(const Ref<Engine::SceneObject>& jumpActor,
                      const Ref<Orrin::Battle::BattleJumpoutManager>& manager);
  /// Applies one set of curves at `normalizedTime` to one card.
  void ProcessCard(const Ref<Orrin::Battle::Card>& card, const Param& param, float normalizedTime);
  /// Moves the copy's holder so that the copy's rectangle lies inside `scene`.
  void AdjustCard(const Ref<Orrin::Battle::Card>& card, Engine::Box scene);
  /// Gives a cached copy back, opaque and on its default sorting layer.
  void ReleaseCardWithCache(const Ref<Orrin::Battle::Card>& card);

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;

 private:
  Ref<Orrin::Battle::Card> jumperCard;
  bool innerAnimated = false;
  bool outterAnimated = false;
  Engine::Vector3 pos;
  Ref<Engine::Transform> jumpout;
  bool bDisposed = false;
  bool bUseCache = false;
};

class NO_HOOKS REACH_PUBLIC JumpoutClip : public Engine::PlayableAsset {
  ORRIN_CLASS(JumpoutClip, Engine::PlayableAsset);

 public:
  JumpoutClip();
  STORED SCRIPT_NAME(template) Ref<JumpoutBehaviour> template_;
  NOT_STORED Ref<Orrin::Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class NO_HOOKS REACH_PUBLIC JumpoutTrack : public Engine::TrackAsset {
  ORRIN_CLASS(JumpoutTrack, Engine::TrackAsset);

 public:
  JumpoutTrack() = default;

  HOST_ONLY const Orrin::ClassInfo* BindingType() const override;
  HOST_ONLY const Orrin::ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

namespace Orrin::Hotfix {

/// Destroys a plain clone only after reporting pooled objects inside it.
class JumpoutBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(JumpoutBehaviour, Engine::PlayableBehaviour);

 public:
  struct Param {
    ORRIN_VALUE(Param);
    Engine::Curve alphaCurve;
    int32_t alphaLayer = 0;
    Engine::Curve scaleCurve;
    float scaleFactor = 0.0f;
    std::string animatorTrigger;
    float animationDelay = 0.0f;
  };

  JumpoutBehaviour() = default;

  Param inner;
  Param outter;
  int32_t jumpoutLayer = 0;
  NOT_STORED Ref<Battle::BattleActorNode> node;
  NOT_STORED Ref<Battle::Card> jumperCard;
  NOT_STORED bool innerAnimated = false;
  NOT_STORED bool outterAnimated = false;
  NOT_STORED Engine::Vector3 pos;
  NOT_STORED Ref<Engine::Transform> jumpout;
  NOT_STORED bool bDisposed = false;
  NOT_STORED bool bUseCache = false;

  void InitJumperCard(const Ref<Engine::SceneObject>& jumpActor, const Ref<Battle::BattleJumpoutManager>& manager);
  void ProcessCard(const Ref<Battle::Card>& card, const Param& param, float normalizedTime);
  void AdjustCard(const Ref<Battle::Card>& card, Engine::Box scene);
  void ReleaseCardWithCache(const Ref<Battle::Card>& card);

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info,
               const Ref<Engine::EngineObject>& playerData) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class JumpoutClip : public Engine::PlayableAsset {
  ORRIN_CLASS(JumpoutClip, Engine::PlayableAsset);

 public:
  JumpoutClip();
  STORED SCRIPT_NAME(template) Ref<JumpoutBehaviour> template_;
  NOT_STORED Ref<Battle::BattleActorNode> node;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

class JumpoutTrack : public Engine::TrackAsset {
  ORRIN_CLASS(JumpoutTrack, Engine::TrackAsset);

 public:
  JumpoutTrack() = default;

  HOST_ONLY const ClassInfo* BindingType() const override;
  HOST_ONLY const ClassInfo* ClipType() const override;
  Ref<Engine::Playable> CreateMixer(const Ref<Engine::PlayableGraph>& graph, const Ref<Engine::SceneObject>& owner,
                                    int32_t inputCount) override;
};

}  // namespace Orrin::Hotfix
