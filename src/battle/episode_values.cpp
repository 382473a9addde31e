/*
 * Turns the fields of an episode into one immediate action on a HUD, a text or bubble manager, the
 * battle player or a script event. The target is looked up by id through the episode's player
 * while playing, so nothing is cached between plays, and a missing link in the chain ends the
 * action without an exception.
 */
#include "battle/episode_values.h"

#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_event.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_float_text_manager.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "battle/role.h"
#include "core/log.h"

namespace Orrin::Battle {
namespace {

// Null when the battle player is gone as well as when it knows no such participant, so callers
// need one test for both.
Ref<Role> Participant(Episode& episode, uint32_t id) {
  Ref<BattlePlayer> owner = episode.player.Lock();
  return owner ? owner->GetRole(id, true) : nullptr;
}

// A missing participant, node or HUD all come out as null.
Ref<BattleHud> HudOf(const Ref<Role>& participant) {
  return participant && participant->node ? participant->node->Hud : nullptr;
}

}  // namespace

void EpisodeCountDamage::Play(bool main) {
  HOOK(Play, main);
  // The caster is not looked up here, so damage counts even for a participant that has already
  // left.
  if (BattleEvent::OnBattleHpChange.Count() > 0) BattleEvent::OnBattleHpChange.Raise(damage, from, caster);
}

void EpisodeHud::Play(bool main) {
  HOOK(Play, main);
  Ref<BattleHud> hud = HudOf(Participant(*this, caster));
  if (!hud) return;
  // The deltas are independent: -30, 0 and 5 animate HP and SP and leave MP alone. `dmg` travels
  // with the HP change, so it goes unused when `deltaHP` is 0.
  if (deltaHP != 0) hud->AnimateHp(deltaHP, from, caster, dmg);
  if (deltaMP != 0) hud->AnimateMp(deltaMP);
  if (deltaSP != 0) hud->AnimateSp(deltaSP);
}

void EpisodeHp::Play(bool main) {
  HOOK(Play, main);
  if (Ref<BattleHud> hud = HudOf(Participant(*this, caster))) hud->ModifyHp(caster, hp);
}

void EpisodeMaxHp::Play(bool main) {
  HOOK(Play, main);
  if (Ref<BattleHud> hud = HudOf(Participant(*this, caster))) hud->ModifyMaxHp(caster, maxhp);
}

void EpisodeFloatText::Play(bool main) {
  HOOK(Play, main);
  Ref<Role> participant = Participant(*this, caster);
  if (!participant || !participant->node) return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  if (!hub || !hub->textManager) return;
  hub->textManager->FloatText(style, text, participant->node->GetTransform(), delay, false, offset, participant);
}

void EpisodeBuffHud::Play(bool main) {
  HOOK(Play, main);
  switch (operation) {
    case BuffOperation::Add:
      if (Ref<BattleHud> hud = HudOf(Participant(*this, caster))) hud->AddBuff(buffId, icon);
      break;
    case BuffOperation::Remove:
      if (Ref<BattleHud> hud = HudOf(Participant(*this, caster))) hud->RemoveBuff(buffId);
      // Outside the HUD test on purpose of the contract: caster 7 losing buff 12 raises
      // "removeBuff#7#12" with or without a HUD.
      if (BattleEvent::OnBattleLuaCallBack.Count() > 0)
        BattleEvent::OnBattleLuaCallBack.Raise("removeBuff#" + std::to_string(caster) + "#" + std::to_string(buffId));
      break;
    case BuffOperation::Default: break;
  }
}

void EpisodeRoleProp::Play(bool main) {
  HOOK(Play, main);
  // The lookup serves as an existence check; the player is then given the id, not the participant.
  if (!Participant(*this, casterID)) {
    LogError("RoleProp actor can't find, caster = " + std::to_string(casterID));
    return;
  }
  if (Ref<BattlePlayer> owner = player.Lock()) owner->RolePropChanged(casterID, propId, prop1, prop2, prop3);
}

void EpisodeTalkingBubble::Play(bool main) {
  HOOK(Play, main);
  Ref<Role> participant = Participant(*this, caster);
  Ref<BattlePlayer> owner = player.Lock();
  Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  if (!participant || !participant->node || !hub || !hub->bubbleManager) return;
  hub->bubbleManager->Show(participant->node, text);
  // Reached after the bubble is shown, so a missing node or manager also silences the sound.
  if (soundID != 0 && BattleEvent::OnBubbleShow.Count() > 0) BattleEvent::OnBubbleShow.Raise(soundID);
}

void EpisodeWeaponHub::Play(bool main) {
  HOOK(Play, main);
  Ref<BattlePlayer> owner = player.Lock();
  if (!owner || !owner->GetWeapon(caster, true)) {
    LogError("Weapon actor can't find, caster = " + std::to_string(caster));
    return;
  }
  owner->FireWeaponPowerChanged(value, caster);
}

}  // namespace Orrin::Battle
