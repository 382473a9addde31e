/*
 * Holds the storage of the battle's static events and answers the one request that brings a value
 * back. The events belong to the class and not to a battle, so a handler left subscribed also
 * hears the reports of later battles. `RequireBubbleText` walks its list of handlers itself and
 * hands the result to the caller.
 */
#include "battle/battle_event.h"

namespace Orrin::Battle {

Event<void()> BattleEvent::OnLoadingBegin;
Event<void()> BattleEvent::OnLoadingCompleted;
Event<void(float)> BattleEvent::OnLoadingProgressChanged;
Event<void(std::string)> BattleEvent::OnBattleBegin;
Event<void(std::string)> BattleEvent::OnBattleEnd;
Event<void(std::string)> BattleEvent::OnBattleSkip;
Event<void(std::string)> BattleEvent::OnBattleEvent;
Event<void(int32_t)> BattleEvent::OnRoundBegin;
Event<void(int32_t)> BattleEvent::OnRoundEnd;
Event<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>, Ref<EpisodeAction>)> BattleEvent::OnRoundActionBind;
Event<void(std::string)> BattleEvent::OnWeaponPowerChange;
List<BattleEvent::RequireBubbleTextHandler> BattleEvent::OnRequireBubbleText;
Event<void(int32_t)> BattleEvent::OnBattleDialog;
Event<void(int32_t)> BattleEvent::OnBattleNarration;
Event<void(int32_t)> BattleEvent::OnBattleSuspend;
Event<void(Ref<BattleActorNode>)> BattleEvent::OnClickNodeHandler;
Event<void(int32_t)> BattleEvent::OnClickBattleSuspend;
Event<void(int32_t)> BattleEvent::OnBubbleShow;
Event<void(int32_t, double, double)> BattleEvent::OnBattleBossHpChange;
Event<void(int32_t, uint32_t, uint32_t)> BattleEvent::OnBattleHpChange;
Event<void(uint32_t)> BattleEvent::OnRoleDeadInfo;
Event<void(std::string)> BattleEvent::OnBattleLuaCallBack;
Event<void(uint32_t, double, double, double, double)> BattleEvent::OnBattleRolePropChanged;

BattleEvent::BattleEvent() = default;
BattleEvent::~BattleEvent() = default;

std::optional<std::string> BattleEvent::RequireBubbleText(int32_t bubbleId) {
  HOOK_STATIC(RequireBubbleText, bubbleId);
  // Each answer replaces the one before, even with nothing: if the first handler returns a text
  // and the second returns none, the result is none. The caller can't tell that from an empty
  // list.
  std::optional<std::string> answer;
  // The walk goes over the list as it is now: a handler that subscribes or leaves changes the next request only.
  for (const RequireBubbleTextHandler& handler : OnRequireBubbleText) answer = handler(bubbleId);
  return answer;
}

}  // namespace Orrin::Battle
