#pragma once
// The battle's reports to the scripts. Each kind of report is one static event of `BattleEvent`; the scripts
// subscribe through the Register and UnRegister operations of the battle player or on the events themselves, and
// the battle's parts raise them while loading and playing. Subscriptions outlive a battle and a player, except that
// closing a player drops every subscriber of `OnBattleEvent`.

#include <cstdint>
#include <optional>
#include <string>

#include "core/callback.h"
#include "core/event.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Battle {

class BattleActorNode;
class EpisodeAction;

/// The battle events. Some are never raised by the battle (`OnBattleBegin`, `OnBattleEnd`, `OnBattleSkip`,
/// `OnRoundEnd`, `OnBattleNarration`, `OnClickNodeHandler`); scripts may still subscribe to them.
class BattleEvent : public Object {
  ORRIN_CLASS(BattleEvent, Object);

 public:
  using LoadingEventHandler = Callback<void()>;
  /// Progress from 0 to 1.
  using LoadingProgressEventHandler = Callback<void(float)>;
  using BattleEventHandler = Callback<void(std::string)>;
  using RoundEventHandler = Callback<void(int32_t)>;
  using RoundActionBindHandler = Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>, Ref<EpisodeAction>)>;
  using WeaponPowerEventHandler = Callback<void(std::string)>;
  /// Given a bubble id, returns its text.
  using RequireBubbleTextHandler = Callback<std::optional<std::string>(int32_t)>;
  using BattleCutsceneHandler = Callback<void(int32_t)>;
  using BattleSuspendHandler = Callback<void(int32_t)>;
  using ClickNodeHandler = Callback<void(Ref<BattleActorNode>)>;
  using ShowTalkingBubble = Callback<void(int32_t)>;
  /// The change, the new HP and the maximum.
  using BattleBossHpChangeInfo = Callback<void(int32_t, double, double)>;
  /// The change, who caused it and who took it.
  using BattleHpChangeInfo = Callback<void(int32_t, uint32_t, uint32_t)>;
  using BattleRoleDeadInfo = Callback<void(uint32_t)>;
  using BattleLuaCallBack = Callback<void(std::string)>;
  /// The caster, the property id and three values.
  using BattleRolePropChangedHandler = Callback<void(uint32_t, double, double, double, double)>;

  BattleEvent();
  ~BattleEvent() override;

  static Event<void()> OnLoadingBegin;
  /// One frame after the last task was seen loaded.
  static Event<void()> OnLoadingCompleted;
  static Event<void(float)> OnLoadingProgressChanged;
  static Event<void(std::string)> OnBattleBegin;
  static Event<void(std::string)> OnBattleEnd;
  static Event<void(std::string)> OnBattleSkip;
  /// "BattleBegin", "BattleEnd" and "BattleSkip".
  static Event<void(std::string)> OnBattleEvent;
  static Event<void(int32_t)> OnRoundBegin;
  static Event<void(int32_t)> OnRoundEnd;
  /// A skill binds its timeline before playing it.
  static Event<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>, Ref<EpisodeAction>)> OnRoundActionBind;
  /// "value#id".
  static Event<void(std::string)> OnWeaponPowerChange;
  /// The texts of static bubbles, asked only while the list holds a handler; the last handler's answer counts.
  /// Events give no results, so this one is a list of handlers, raised by `RequireBubbleText`.
  static List<RequireBubbleTextHandler> OnRequireBubbleText;
  static Event<void(int32_t)> OnBattleDialog;
  static Event<void(int32_t)> OnBattleNarration;
  static Event<void(int32_t)> OnBattleSuspend;
  static Event<void(Ref<BattleActorNode>)> OnClickNodeHandler;
  static Event<void(int32_t)> OnClickBattleSuspend;
  static Event<void(int32_t)> OnBubbleShow;
  static Event<void(int32_t, double, double)> OnBattleBossHpChange;
  static Event<void(int32_t, uint32_t, uint32_t)> OnBattleHpChange;
  static Event<void(uint32_t)> OnRoleDeadInfo;
  static Event<void(std::string)> OnBattleLuaCallBack;
  static Event<void(uint32_t, double, double, double, double)> OnBattleRolePropChanged;

  /// Asks every handler of `OnRequireBubbleText` in order, over the list as it is now, and returns the last
  /// answer; none without a handler.
  static std::optional<std::string> RequireBubbleText(int32_t bubbleId);
};

}  // namespace Orrin::Battle
