/*
 * Puts three kinds of bubble on the battle canvas and decides when they appear and go. Speech and
 * introduction bubbles take the same path: a call that names an actor node checks the actor and
 * picks a template by the slot's style, then an overload that takes the template object makes the
 * instance, places it through the battle camera and hands it its content. Speech bubbles are fresh
 * copies, while the introduction bubble is a single pooled instance tracked by introductionBubble
 * and actorNode. Static bubbles already exist in the scene and are only given text, shown and
 * hidden.
 */
#include "battle/presentation/battle_talking_bubble_manager.h"

#include "base/scene_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_event.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/presentation/card.h"
#include "battle/role.h"
#include "core/number.h"
#include "engine/canvas/canvas.h"
#include "engine/render/camera.h"

namespace Orrin::Battle {

namespace {

/// The camera of the battle scene the manager belongs to.
Ref<Engine::Camera> BattleCameraOf(const BattleComponent& manager) {
  return manager.hub ? manager.hub->battleCamera : nullptr;
}

/// Where a bubble over an actor points: its card's anchor in world space, on the plane z = 0.
Engine::Vector3 AnchorOf(const Ref<BattleActorNode>& node) {
  // The node and its card must not be null here, and the callers check both. Passing no space
  // makes the card answer in world coordinates.
  const Engine::Vector2 anchor = node->card->GetAnchorPoint(nullptr);
  return {anchor.x, anchor.y, 0.0f};
}

/// The actor node that a static bubble's name ends with ("Bubble_4" is node 4's), or null.
Ref<BattleActorNode> NodeNamedBy(const BattleTalkingBubbleManager& manager, const std::string& name) {
  // Exactly one underscore is accepted: for "Bubble_4" the split is 6 and "4" is parsed, while
  // "Bubble" and "Bubble_4_b" give null. An index equal to the node count is already out of range.
  const size_t split = name.find('_');
  if (split == std::string::npos || name.find('_', split + 1) != std::string::npos) return nullptr;
  const std::optional<int32_t> index = TryParse<int32_t>(std::string_view(name).substr(split + 1));
  Ref<BattleActorManager> actors = manager.hub ? manager.hub->actorManager : nullptr;
  if (!index || !actors || !actors->nodeList || *index < 0 || *index >= actors->nodeList.Count()) return nullptr;
  return actors->nodeList[*index];
}

/// Parents a bubble under the manager at scale 1 and moves it over a world position, as the battle camera sees it.
void Place(const BattleTalkingBubbleManager& manager, const Ref<Engine::SceneObject>& bubble,
           Engine::Vector3 position) {
  bubble->SetParent(manager.Owner(), false);
  bubble->GetTransform()->SetLocalScale(Engine::Vector3::One());
  Ref<Engine::RectTransform> rect = Cast<Engine::RectTransform>(bubble->GetTransform());
  Ref<Engine::RectTransform> area = Cast<Engine::RectTransform>(manager.GetTransform());
  Ref<Engine::Camera> camera = BattleCameraOf(manager);
  // Without a rect transform on either side, or without a camera, the bubble stays parented at
  // scale 1 but is not moved.
  if (!rect || !area || !camera) return;
  // The position goes from world to screen and from there into the manager's own rect, because an
  // anchored position is relative to the parent.
  const Engine::Vector2 screen = Engine::RectUtility::WorldToScreenPoint(camera, position);
  Engine::Vector2 local;
  if (Engine::RectUtility::ScreenPointToLocal(area, screen, camera, local)) rect->SetAnchoredPosition(local);
}

}  // namespace

void BattleTalkingBubbleManager::OnCreate() {
  HOOK(OnCreate);
  // The base call comes first because the lines below read the hub.
  BattleComponent::OnCreate();
  if (Ref<Engine::CanvasScaler> scaler = Owner()->FindComponent<Engine::CanvasScaler>(); scaler && hub)
    hub->scalers.Add(scaler);
  if (!staticBubbleIndex) staticBubbleIndex = Map<Ref<BattleActorNode>, List<Ref<BattleStaticBubble>>>();
  // A bubble whose node cannot be found at this moment stays out of the index.
  // SetStaticBubbleActive then cannot reach it, though LayoutLoaded and Reset still do, as they
  // walk staticBubbles itself.
  for (const Ref<BattleStaticBubble>& bubble : staticBubbles)
    if (Ref<BattleActorNode> node = bubble ? NodeNamedBy(*this, bubble->Owner()->Name()) : nullptr)
      staticBubbleIndex[node].Add(bubble);
}

void BattleTalkingBubbleManager::OnStart() {
  HOOK(OnStart);
  if (hub && hub->input)
    hub->input->RegisterOnClickHandler(
        BattleInput::ClickHandler(Ref<BattleTalkingBubbleManager>(this), &BattleTalkingBubbleManager::OnClick));
}

// Every check here comes before the draw from the player's random source, so a call that fails one
// uses up no number. An empty text is turned away only in the overload called at the end, after
// the template has been drawn.
void BattleTalkingBubbleManager::Show(const Ref<BattleActorNode>& node, const std::string& text) {
  HOOK(Show, node, text);
  if (!collection || !node || !node->card) return;
  Ref<BattlePlayer> player = hub ? Cast<BattlePlayer>(hub->player) : nullptr;
  if (!player || !player->random) return;
  Ref<BattleTalkingBubble> bubble =
      collection->SelectTalkingBubble(static_cast<int32_t>(node->bubbleStyle), player->random);
  if (!bubble) return;
  Show(bubble->Owner(), text, AnchorOf(node));
}

void BattleTalkingBubbleManager::Show(const Ref<BattleActorNode>& node, int32_t state, const std::string& tip) {
  HOOK(Show, node, state, tip);
  if (!node) return;
  Ref<Role> role = node->role;
  // This test comes before the one for the open actor, so asking again for an actor who has died
  // closes the bubble instead of turning it to its next face. It closes another actor's open
  // bubble too.
  if (!role || role->IsDead()) {
    DestroyBattleIntroductionBubble();
    return;
  }
  // For the actor already shown, the state and tip arguments are ignored and the bubble chooses
  // its own next face.
  if (node == actorNode) {
    if (introductionBubble)
      if (auto introduction = introductionBubble->FindComponent<BattleIntroductionBubble>())
        introduction->SwitchState();
    return;
  }
  if (!collection || !node->card || !role->bubbleData || !role->bubbleData->valid) return;
  Ref<BattleIntroductionBubble> bubble = collection->SelectIntroductionBubble(static_cast<int32_t>(node->bubbleStyle));
  if (!bubble) return;
  Show(bubble->Owner(), role->bubbleData, AnchorOf(node), state, tip);
  // Set only after the call above, because that call first closes the previous bubble, which
  // clears actorNode.
  actorNode = node;
}

void BattleTalkingBubbleManager::ShowInLocalization(const Ref<BattleActorNode>& node, int32_t state,
                                                    const std::string& tip) {
  HOOK(ShowInLocalization, node, state, tip);
  Show(node, state, tip);
}

void BattleTalkingBubbleManager::SetStaticBubbleActive(const Ref<BattleActorNode>& node, bool active) {
  HOOK(SetStaticBubbleActive, node, active);
  const List<Ref<BattleStaticBubble>>* bubbles = staticBubbleIndex && node ? staticBubbleIndex.TryGet(node) : nullptr;
  if (!bubbles) return;
  for (const Ref<BattleStaticBubble>& bubble : *bubbles)
    if (bubble && bubble->Owner()->IsActiveSelf() != active) bubble->Owner()->SetActive(active);
}

bool BattleTalkingBubbleManager::OnClick(Engine::Vector2 pos) {
  HOOK(OnClick, pos);
  // Returning false leaves the tap to other handlers.
  if (ignoreClick) return false;
  Ref<Engine::Camera> camera = BattleCameraOf(*this);
  Ref<BattleActorManager> actors = hub ? hub->actorManager : nullptr;
  Ref<BattleActorNode> node;
  if (camera && actors) {
    // A screen point needs a depth to become a world point, so the near plane's is used; only x
    // and y go into the node lookup.
    const Engine::Vector3 world = camera->ScreenToWorldPoint({pos.x, pos.y, camera->nearClipPlane});
    node = actors->GetNodeAtPosition({world.x, world.y});
  }
  if (!node) {
    DestroyBattleIntroductionBubble();
    return false;
  }
  // The tap counts as consumed whenever it hits a node, even if Show opens nothing, for example
  // when the role has no bubble data.
  Show(node, static_cast<int32_t>(BattleIntroductionBubble::BubbleState::STATE_INTRADUCTION), "");
  return true;
}

void BattleTalkingBubbleManager::InitializeAfterLoad() {
  HOOK(InitializeAfterLoad);
  if (!staticBubbleIndex) return;
  for (const auto& entry : staticBubbleIndex)
    if (entry.key && !entry.key->card) SetStaticBubbleActive(entry.key, false);
}

void BattleTalkingBubbleManager::NotifyDead(const Ref<Role>& role) {
  HOOK(NotifyDead, role);
  if (role && role->node) SetStaticBubbleActive(role->node, false);
}

void BattleTalkingBubbleManager::Show(const Ref<Engine::SceneObject>& bubble, const std::string& text,
                                      Engine::Vector3 position) {
  HOOK(Show, bubble, text, position);
  if (!bubble || text.empty()) return;
  Ref<Engine::SceneObject> copy = Engine::SceneObject::Copy(bubble, Owner());
  Ref<BattleTalkingBubble> speech = copy->FindComponent<BattleTalkingBubble>();
  // A template without the speech component would leave a copy that nothing drives, so the copy is
  // destroyed at once.
  if (!speech) {
    Engine::EngineObject::Destroy(copy);
    return;
  }
  speech->manager = Ref<BattleTalkingBubbleManager>(this);
  Place(*this, copy, position);
  speech->Show(text);
}

void BattleTalkingBubbleManager::Show(const Ref<Engine::SceneObject>& bubble, const Ref<BattleBubbleData>& data,
                                      Engine::Vector3 position, int32_t state, const std::string& tip) {
  HOOK(Show, bubble, data, position, state, tip);
  // Closing comes first, even before the template is checked, so the old instance goes back to the
  // pool before introductionBubble is overwritten.
  DestroyBattleIntroductionBubble();
  if (!bubble) return;
  Ref<Engine::SceneObject> instance =
      Base::SceneObjectPool::GetTemplatePoolSceneObject(bubble, Base::PoolType::IntroductionBubble, Owner(), false);
  if (!instance) return;
  introductionBubble = instance;
  Ref<BattleIntroductionBubble> introduction = instance->FindComponent<BattleIntroductionBubble>();
  if (introduction) introduction->manager = Ref<BattleTalkingBubbleManager>(this);
  Place(*this, instance, position);
  if (introduction && data) introduction->SetData(data, state, tip);
}

void BattleTalkingBubbleManager::DestroyBattleIntroductionBubble() {
  HOOK(DestroyBattleIntroductionBubble);
  if (!introductionBubble) return;
  // The instance is reset before it is released, since the pool may hand the same object out again
  // for another actor.
  if (Ref<BattleIntroductionBubble> introduction = introductionBubble->FindComponent<BattleIntroductionBubble>())
    introduction->Reset();
  Base::SceneObjectPool::ReleaseTemplatePoolSceneObject(Base::PoolType::IntroductionBubble, introductionBubble);
  introductionBubble = nullptr;
  actorNode = nullptr;
}

void BattleTalkingBubbleManager::LayoutLoaded() {
  HOOK(LayoutLoaded);
  for (const Ref<BattleStaticBubble>& bubble : staticBubbles)
    if (bubble) bubble->Show(BattleEvent::RequireBubbleText(bubble->bubbleId));
}

void BattleTalkingBubbleManager::Clear() {
  HOOK(Clear);
  for (const Ref<BattleTalkingBubble>& bubble : dynamicBubbles) {
    if (!bubble) continue;
    // Routines are stopped before the object is destroyed so that a running Play does not go on
    // with a bubble that is being removed.
    bubble->StopAllRoutines();
    Engine::EngineObject::Destroy(bubble->Owner());
  }
  dynamicBubbles.Clear();
  DestroyBattleIntroductionBubble();
}

// This also shows bubbles of slots without a card, which stay visible until InitializeAfterLoad
// hides them again.
void BattleTalkingBubbleManager::Reset() {
  HOOK(Reset);
  for (const Ref<BattleStaticBubble>& bubble : staticBubbles)
    if (bubble && !bubble->Owner()->IsActiveSelf()) bubble->Owner()->SetActive(true);
}

void BattleTalkingBubbleManager::NotifyBattleBegin() {
  HOOK(NotifyBattleBegin);
  ignoreClick = false;
}

// An introduction bubble that is already open stays open; only new taps are ignored.
void BattleTalkingBubbleManager::NotifyBattleEnd() {
  HOOK(NotifyBattleEnd);
  ignoreClick = true;
}

}  // namespace Orrin::Battle
