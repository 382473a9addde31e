/*
 * Gives both sets of jump-out behaviour, clip and track their bodies, with the behaviour's logic
 * written once as templates in `JumpoutLogic`. `Start` borrows a node and obtains a copy of the
 * card, from the cache or by cloning; `InitCopy` prepares it, `Frame` drives both cards, and
 * `Stop` gives up the copy and the node. The logic runs its inner steps through the behaviour's
 * own methods, so hooks on the Hotfix set catch those calls too. `bUseCache`, settled in `Start`,
 * decides later how the copy is given up.
 */
#include "timeline/jumpout_track.h"

#include "base/cached_scene_object_pool.h"
#include "base/scene_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_component_hub.h"
#include "battle/presentation/card_config.h"
#include "battle/role.h"
#include "engine/math/matrix.h"
#include "engine/scene/runtime.h"

namespace Orrin::Timeline {

using Base::CachedSceneObjectPool;
using Base::SceneObjectPool;
using Battle::BattleActorNode;
using Battle::BattleJumpoutManager;
using Battle::Card;
using Engine::Matrix4;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;

namespace {

constexpr const char* kJumpoutSortingLayer = "Jumpout";
/// The copy's materials get cleared stencil settings: no layer is masked.
constexpr int32_t kNoMaskedLayers = 0;
constexpr int32_t kAnyStencil = 1;

// Follows the links from node to jump-out manager and gives null as soon as one is absent. `Start`
// then makes no copy, and `Stop` skips the return of the node.
Ref<BattleJumpoutManager> JumpoutManagerOf(const Ref<BattleActorNode>& node) {
  if (!node || !node->manager || !node->manager->hub) return nullptr;
  return node->manager->hub->jumpoutManager ? node->manager->hub->jumpoutManager : nullptr;
}

// Scaling and shifting go to the card's parent, so the card's own local transform stays untouched.
// The result is null without a card or without a parent, and callers test for it.
Ref<Transform> HolderOf(const Ref<Card>& card) { return card ? card->GetTransform()->GetParentTransform() : nullptr; }

// Maps the transform's own space to its parent's, so a product of two such matrices climbs two
// levels.
Matrix4 LocalMatrix(const Transform& transform) {
  return Matrix4::FromTrs(transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale());
}

}  // namespace

/// The jump-out logic of both sets.
struct JumpoutLogic {
  template <class Behaviour>
  static void Start(Behaviour& self) {
    // Cleared before the early returns, because the cache callback reads a set flag as a sign that
    // the copy came too late.
    self.bDisposed = false;
    if (!self.node) return;
    // Must be settled before a copy is obtained, since the copy is given up by the same route. In
    // an editor that is not playing it is false even for a node with a role, so a preview clones
    // the card and leaves the cache alone.
    self.bUseCache = (!Engine::Runtime::IsEditor() || Engine::Runtime::IsPlaying()) && self.node->role;
    Ref<BattleJumpoutManager> manager = JumpoutManagerOf(self.node);
    if (!self.node->card || !manager) return;
    // Taken before the copy is requested: the cache may answer inside the request, and `InitCopy`
    // already needs `jumpout` then.
    self.jumpout = manager->AllocJumpoutNode();
    // A reused node keeps the scale its last copy left, which the copy's fitting would divide by.
    self.jumpout->SetLocalScale(Vector3::One());
    self.jumpout->SetPosition(self.node->GetTransform()->Position());
    // The spot to which `Frame` returns the copy's holder before each adjustment.
    self.pos = self.jumpout->Position();
    if (self.bUseCache) {
      RequestCopy(self, manager);
      return;
    }
    self.InitJumperCard(SceneObject::Copy(self.node->card->Owner()), manager);
  }

  /// The cache may answer inside the request or frames later, when the behaviour may have stopped or be gone: a
  /// copy nobody can show goes straight back.
  template <class Behaviour>
  static void RequestCopy(Behaviour& self, const Ref<BattleJumpoutManager>& manager) {
    // Held weakly, so that a pending request does not keep a finished behaviour alive.
    Weak<Behaviour> weak{Ref<Behaviour>(&self)};
    std::string bundle = self.node->role->res.value_or("");
    SceneObjectPool::GetAsyncWithCache(
        CachedSceneObjectPool::Cached_Type_Character, bundle, std::nullopt,
        [weak, manager](Ref<Engine::EngineObject> object) {
          // Without an object `jumperCard` stays null, and `Frame` then leaves both cards alone.
          if (!object) return;
          Ref<Behaviour> behaviour = weak.Lock();
          if (!behaviour || behaviour->bDisposed) {
            // Returned directly rather than through `ReleaseCardWithCache`: nothing on this
            // instance has been changed yet, so there is nothing to undo.
            SceneObjectPool::ReleaseWithCache(CachedSceneObjectPool::Cached_Type_Character, object);
            return;
          }
          behaviour->InitJumperCard(Cast<SceneObject>(object), manager);
        },
        false);
  }

  template <class Behaviour>
  static void InitCopy(Behaviour& self, const Ref<SceneObject>& jumpActor, const Ref<BattleJumpoutManager>& manager) {
    if (!jumpActor) return;
    jumpActor->SetActive(true);  // a recycled instance arrives inactive
    self.jumperCard = jumpActor->FindComponent<Card>();
    if (!self.jumperCard) {
      // An object without a card leaves by the route it came, cache or destruction, and the
      // actor's `avatar` is not touched.
      if (self.bUseCache) {
        SceneObjectPool::ReleaseWithCache(CachedSceneObjectPool::Cached_Type_Character, jumpActor);
      } else {
        Engine::EngineObject::DestroyNow(jumpActor);
      }
      return;
    }
    if (!Engine::Runtime::IsPlaying()) self.jumperCard->Initialize();
    if (manager && self.jumpout) self.jumperCard->SetupTransform(manager->GetJumpBounds(self.node), self.jumpout);
    // Links the actor's own card to its copy; `Stop` clears the link when it gives the copy up.
    if (self.node && self.node->card) self.node->card->avatar = self.jumperCard;
    self.jumperCard->SetupLayer(self.jumpoutLayer);
    self.jumperCard->SetupStencil(kAnyStencil, kNoMaskedLayers);
    self.jumperCard->SetupSortingLayerName(kJumpoutSortingLayer);
    // Hidden on the layers the alpha curve drives until `Frame` first applies that curve, so a
    // copy that arrives late does not flash up at full opacity.
    self.jumperCard->SetSpriteAlpha(0.0f, self.outter.alphaLayer);
  }

  template <class Param>
  static void Process(const Ref<Card>& card, const Param& param, float t) {
    if (!card) return;
    // A curve value of 1.5 with a factor of 0.8 gives 1.2 on all three axes. The default factor of
    // 0 shrinks the holder to nothing, whatever the curve says.
    float scale = param.scaleCurve.Evaluate(t) * param.scaleFactor;
    card->SetSpriteAlpha(param.alphaCurve.Evaluate(t), param.alphaLayer);
    if (Ref<Transform> holder = HolderOf(card)) holder->SetLocalScale({scale, scale, scale});
  }

  /// Measured in the space of the holder's parent: the high side is tested first, so a copy larger than the scene
  /// lines up with its right and top edges.
  static void Adjust(const Ref<Card>& card, Engine::Box scene) {
    Ref<Transform> holder = HolderOf(card);
    if (!holder || !card->config) return;
    Ref<Transform> space = holder->GetParentTransform();
    // Leads from the card's space through the holder's into that of the holder's parent. The
    // holder's local position is expressed in that same space, so a shift measured here can be
    // added to it directly.
    Matrix4 toSpace = LocalMatrix(*holder) * LocalMatrix(*card->GetTransform());
    Engine::Vector2 center = card->config->center;
    Engine::Vector2 half{card->config->size.x * 0.5f, card->config->size.y * 0.5f};
    Vector3 low = toSpace.MultiplyPoint3x4({center.x - half.x, center.y - half.y, 0.0f});
    Vector3 high = toSpace.MultiplyPoint3x4({center.x + half.x, center.y + half.y, 0.0f});
    // A holder without a parent already has its local position in world space, so the scene's
    // corners need no conversion.
    Matrix4 fromWorld = space ? space->WorldToLocal() : Matrix4::Identity();
    Vector3 sceneMin = fromWorld.MultiplyPoint3x4(scene.Min());
    Vector3 sceneMax = fromWorld.MultiplyPoint3x4(scene.Max());
    auto push = [](float lowValue, float highValue, float minValue, float maxValue) {
      // With a scene from 0 to 10, a copy from 7 to 12 is moved by -2 and one from -3 to 4 by +3.
      // A copy from -3 to 12 is moved by -2 only, ending at -5 to 10.
      if (highValue > maxValue) return maxValue - highValue;
      if (lowValue < minValue) return minValue - lowValue;
      return 0.0f;
    };
    Vector3 at = holder->LocalPosition();
    at.x += push(low.x, high.x, sceneMin.x, sceneMax.x);
    at.y += push(low.y, high.y, sceneMin.y, sceneMax.y);
    holder->SetLocalPosition(at);
  }

  template <class Behaviour>
  static void Frame(Behaviour& self, const Ref<Engine::Playable>& playable) {
    // While the copy is still on its way from the cache, the actor's own card is not animated
    // either, so it does not fade with nothing standing in for it.
    if (!self.jumperCard) return;
    float t = static_cast<float>(playable->LocalTime() / playable->Duration());
    // Back to where it started before every adjustment, so that corrections never pile up.
    if (Ref<Transform> holder = HolderOf(self.jumperCard)) holder->SetPosition(self.pos);
    if (self.node) self.ProcessCard(self.node->card, self.inner, t);
    self.ProcessCard(self.jumperCard, self.outter, t);
    // Comes after the copy's `ProcessCard`, because the rectangle is measured through the holder's
    // scale, which that call has just set.
    if (self.node && self.node->manager) self.AdjustCard(self.jumperCard, self.node->manager->sceneBounds);
    // With a delay of 0.5 on a clip of two seconds, the trigger fires on the first frame at or
    // past one second. The flag is set even if the card has no animator, so the attempt is made
    // once.
    if (!self.outter.animatorTrigger.empty() && self.jumperCard && t >= self.outter.animationDelay &&
        !self.outterAnimated) {
      if (self.jumperCard->animator) self.jumperCard->animator->SetTrigger(self.outter.animatorTrigger);
      self.outterAnimated = true;
    }
    // The actor's own trigger has its own delay and flag, yet it too waits for the copy, because
    // of the return at the top.
    if (!self.inner.animatorTrigger.empty() && self.node && t >= self.inner.animationDelay && !self.innerAnimated) {
      if (self.node->card && self.node->card->animator)
        self.node->card->animator->SetTrigger(self.inner.animatorTrigger);
      self.innerAnimated = true;
    }
  }

  template <class Behaviour>
  static void Stop(Behaviour& self, bool checkPooled) {
    // Set first, so that a cache answer still under way hands its copy back instead of showing it.
    self.bDisposed = true;
    // Emptied as it is read, so a repeated stop finds no copy to release a second time.
    if (Ref<Card> copy = std::exchange(self.jumperCard, nullptr)) {
      if (self.bUseCache) {
        self.ReleaseCardWithCache(copy);
      } else {
        // The Hotfix set asks for this check and the other set does not. It has to come before the
        // destruction, while the object can still be examined.
        if (checkPooled) SceneObjectPool::CheckRef(copy->Owner());
        Engine::EngineObject::DestroyNow(copy->Owner());
      }
      if (self.node && self.node->card) self.node->card->avatar = nullptr;
    }
    // The node goes back after the copy has been given up, so the manager does not receive one
    // that the copy still uses. The reference is dropped below even when no manager can be
    // reached.
    if (self.node && self.jumpout)
      if (Ref<BattleJumpoutManager> manager = JumpoutManagerOf(self.node)) manager->ReleaseJumpoutNode(self.jumpout);
    self.jumpout = nullptr;
  }

  template <class Behaviour>
  static void ReleaseCopy(Behaviour& self, const Ref<Card>& card) {
    if (!card) return;
    // A card reset leaves plain sprites as they are; the next actor to get this instance must not find them faded.
    card->SetSpriteAlpha(1.0f, self.outter.alphaLayer);
    // Both marks must precede `Reset`, so that it covers the colour and the sorting layer changed
    // for the jump-out. Only then does the instance return to the cache.
    card->MarkResetting(Battle::CardResetting::CardColor);
    card->MarkResetting(Battle::CardResetting::SortingLayer);
    card->Reset();
    SceneObjectPool::ReleaseWithCache(CachedSceneObjectPool::Cached_Type_Character, card->Owner());
  }
};

}  // namespace Orrin::Timeline

using Engine::EngineObject;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::ClassInfo;
using Orrin::Battle::BattleActorNode;
using Orrin::Battle::BattleJumpoutManager;
using Orrin::Battle::Card;
using Orrin::Timeline::HandBindingToClips;
using Orrin::Timeline::JumpoutLogic;
using Orrin::Timeline::MakeNodePlayable;

void JumpoutBehaviour::InitJumperCard(const Ref<SceneObject>& jumpActor, const Ref<BattleJumpoutManager>& manager) {
  JumpoutLogic::InitCopy(*this, jumpActor, manager);
}

void JumpoutBehaviour::ProcessCard(const Ref<Card>& card, const Param& param, float normalizedTime) {
  JumpoutLogic::Process(card, param, normalizedTime);
}

void JumpoutBehaviour::AdjustCard(const Ref<Card>& card, Engine::Box scene) { JumpoutLogic::Adjust(card, scene); }

void JumpoutBehaviour::ReleaseCardWithCache(const Ref<Card>& card) { JumpoutLogic::ReleaseCopy(*this, card); }

void JumpoutBehaviour::OnStart(const Ref<Playable>& playable) { JumpoutLogic::Start(*this); }

void JumpoutBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                               const Ref<EngineObject>& playerData) {
  JumpoutLogic::Frame(*this, playable);
}

void JumpoutBehaviour::OnStop(const Ref<Playable>& playable) { JumpoutLogic::Stop(*this, false); }

JumpoutClip::JumpoutClip() : template_(New<JumpoutBehaviour>()) {}

Ref<Playable> JumpoutClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* JumpoutTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* JumpoutTrack::ClipType() const { return &JumpoutClip::StaticClass(); }

Ref<Playable> JumpoutTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                        int32_t inputCount) {
  // The member pointer names the clip field that receives the actor node bound to this track; the
  // behaviour's own `node` is what `Start` later checks.
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &JumpoutClip::node);
}

namespace Orrin::Hotfix {

void JumpoutBehaviour::InitJumperCard(const Ref<SceneObject>& jumpActor, const Ref<BattleJumpoutManager>& manager) {
  // Clones and cached copies both pass through here, so this hook sees either kind, possibly some
  // frames after `OnStart`.
  HOOK(InitJumperCard, jumpActor, manager);
  JumpoutLogic::InitCopy(*this, jumpActor, manager);
}

void JumpoutBehaviour::ProcessCard(const Ref<Card>& card, const Param& param, float normalizedTime) {
  // Runs twice a frame once the copy exists: first for the actor's card with `inner`, then for the
  // copy with `outter`.
  HOOK(ProcessCard, card, param, normalizedTime);
  JumpoutLogic::Process(card, param, normalizedTime);
}

void JumpoutBehaviour::AdjustCard(const Ref<Card>& card, Engine::Box scene) {
  HOOK(AdjustCard, card, scene);
  JumpoutLogic::Adjust(card, scene);
}

void JumpoutBehaviour::ReleaseCardWithCache(const Ref<Card>& card) {
  // `Stop` calls this for cached copies only; a plain clone is destroyed without passing this
  // hook.
  HOOK(ReleaseCardWithCache, card);
  JumpoutLogic::ReleaseCopy(*this, card);
}

void JumpoutBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  JumpoutLogic::Start(*this);
}

void JumpoutBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                               const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  JumpoutLogic::Frame(*this, playable);
}

void JumpoutBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  JumpoutLogic::Stop(*this, true);
}

JumpoutClip::JumpoutClip() : template_(New<JumpoutBehaviour>()) {}

Ref<Playable> JumpoutClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return MakeNodePlayable(*this, graph);
}

// This and `ClipType` offer no hook, unlike the mixer below.
const ClassInfo* JumpoutTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* JumpoutTrack::ClipType() const { return &JumpoutClip::StaticClass(); }

Ref<Playable> JumpoutTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                        int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &JumpoutClip::node);
}

}  // namespace Orrin::Hotfix
