/*
 * Stages a two-sided skill preview in a scene. Load copies the attacker and defender objects,
 * stands them on battle nodes, and builds a temporary role for each and an action from the first
 * to the second. Bind then hands that action to the director's tracks, so it belongs after Load.
 * Unload takes the roles down again and runs before each load and on destruction.
 */
#include "timeline/skill_edit_helper.h"

#include "base/switches.h"
#include "battle/battle_actor_manager.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "battle/presentation/card.h"
#include "engine/audio/audio.h"
#include "engine/scene/scene.h"

using Engine::SceneObject;
using Orrin::Battle::BattleActorNode;
using Orrin::Battle::EpisodeAction;
using Orrin::Battle::Role;

namespace {

// These ids are the keys in the player's role map and also link the action's caster and target to
// the roles, so the two must differ.
constexpr uint32_t kAttackerId = 1;
constexpr uint32_t kDefenderId = 2;

/// The node at `index` of the manager's list, or null outside it.
Ref<BattleActorNode> NodeAt(const Ref<Orrin::Battle::BattleActorManager>& manager, int32_t index) {
  // With five nodes, indices 0 to 4 give a node; -1 and 5 give null, which makes Load stop early.
  if (!manager || !manager->nodeList || index < 0 || index >= manager->nodeList.Count()) return nullptr;
  return manager->nodeList[index];
}

}  // namespace

SkillEditHelper::SkillEditHelper() : trackBinding(New<Orrin::Battle::BattleTracksBinding>()) {}

void SkillEditHelper::OnStart() {
  if (attacker && defender) Load();
}

void SkillEditHelper::OnDestroy() { Unload(); }

void SkillEditHelper::Load() {
  // The previous pair goes first, even if the checks below then end the load, so a failed load
  // leaves no actors from the earlier one.
  Unload();
  Ref<Orrin::Battle::BattleActorManager> manager =
      Engine::Scene::FindComponentOfType<Orrin::Battle::BattleActorManager>();
  attackNode = NodeAt(manager, attackerPos);
  defenderNode = NodeAt(manager, defenderPos);
  director = Owner()->FindComponent<Engine::Director>();
  battlePlayer = Owner()->FindComponent<Orrin::Battle::BattlePlayer>(Engine::ComponentSearch::SelfAndDescendants);
  // Everything is checked before the first copy is made, so an early return leaves no half-built
  // pair behind.
  if (!attackNode || !defenderNode || !battlePlayer || !attacker || !defender) return;
  manager->InitializeAfterLoad();
  // Copies are used because DestroyTempRole destroys the role's object; the assigned originals
  // must survive for the next load.
  Ref<SceneObject> attackerCopy = SceneObject::Copy(attacker);
  Ref<SceneObject> defenderCopy = SceneObject::Copy(defender);
  IniatializeCard(attackerCopy);
  IniatializeCard(defenderCopy);
  attackNode->AttachActor(attackerCopy);
  attackNode->AutoAssignRenderOrder();
  defenderNode->AttachActor(defenderCopy);
  defenderNode->AutoAssignRenderOrder();
  source = CreateTempRole(kAttackerId, 0, attackerCopy, attackNode, director);
  dest = CreateTempRole(kDefenderId, 0, defenderCopy, defenderNode, director);
  // Needs the source role made above, and takes as its skill whatever asset the director holds at
  // this moment. The switch below is global and stays on until Unload.
  action = CreateTempAction(director, source);
  Orrin::Base::Config::EnableMoveAttackBehaviour = true;
}

void SkillEditHelper::Unload() {
  DestroyTempRole(source);
  DestroyTempRole(dest);
  source = nullptr;
  dest = nullptr;
  Orrin::Base::Config::EnableMoveAttackBehaviour = false;
}

void SkillEditHelper::Bind() {
  if (!director || !director->GetPlayableAsset()) return;
  // Each output of the asset is bound separately, with the same action.
  for (const Ref<Engine::TrackAsset>& output : director->GetPlayableAsset()->Outputs())
    trackBinding->Bind(director, output, action);
}

void SkillEditHelper::Bubble() {
  if (!bubble) return;
  if (auto manager = Engine::Scene::FindComponentOfType<Orrin::Battle::BattleTalkingBubbleManager>())
    manager->Show(bubble, bubbleText, Engine::Vector3::Zero());
}

void SkillEditHelper::IniatializeCard(const Ref<SceneObject>& actor) {
  // An object that already has a card is left as it is, without another Initialize.
  if (!actor || actor->FindComponent<Orrin::Battle::Card>()) return;
  actor->AddComponent<Orrin::Battle::Card>()->Initialize();
}

void SkillEditHelper::ClearCard(const Ref<SceneObject>& actor) {
  if (!actor) return;
  if (Ref<Orrin::Battle::Card> card = actor->FindComponent<Orrin::Battle::Card>()) card->Clear();
}

// Requires battlePlayer, which Load has checked by then. The role is registered under its id, so a
// reload uses the same two keys.
Ref<Role> SkillEditHelper::CreateTempRole(uint32_t id, int32_t pos, const Ref<SceneObject>& go,
                                          const Ref<BattleActorNode>& node,
                                          const Ref<Engine::Director>& playableDirector) {
  Ref<Role> role = New<Role>(battlePlayer);
  role->id = id;
  role->audio = node ? node->Owner()->FindComponent<Engine::AudioSource>() : nullptr;
  role->SetDirector(playableDirector, go);
  role->node = node;
  role->roleGO = go;
  if (!battlePlayer->roles) battlePlayer->roles = Map<uint32_t, Ref<Role>>();
  battlePlayer->roles.Set(id, role);
  return role;
}

Ref<EpisodeAction> SkillEditHelper::CreateTempAction(const Ref<Engine::Director>& playableDirector,
                                                     const Ref<Role>& role) {
  Ref<EpisodeAction> made = New<EpisodeAction>();
  made->res = std::nullopt;
  made->skill = playableDirector ? playableDirector->GetPlayableAsset() : nullptr;
  made->caster = kAttackerId;
  // Targets are a list of lists; this adds one group that holds the defender alone.
  made->targets.Add(List<uint32_t>{kDefenderId});
  made->role = role;
  return made;
}

// Order matters: directors stop while the actor still exists, the node lets go of it, and the card
// is cleared before DestroyNow removes the object at once. A null role is accepted, as on the
// first load.
void SkillEditHelper::DestroyTempRole(const Ref<Role>& role) {
  if (!role) return;
  role->StopAllDirector();
  if (role->node) {
    role->node->DettachActor();
    role->node = nullptr;
  }
  if (role->roleGO) {
    ClearCard(role->roleGO);
    Engine::EngineObject::DestroyNow(role->roleGO);
  }
}
