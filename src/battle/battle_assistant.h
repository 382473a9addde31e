#pragma once
// The component on the battle's root object that binds each skill timeline as a skill sets it up: it listens to the
// battle's round-action bind event and walks the timeline's outputs through its binder. The two assistants differ
// only in their binder (see battle/battle_tracks_binding.h); with both on the object, each binds on its own.

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Engine {
class Director;
class TimelineAsset;
}  // namespace Engine

namespace Orrin::Battle {
class BattlePlayer;
class BattleTracksBinding;
class EpisodeAction;
}  // namespace Orrin::Battle

namespace Orrin::Hotfix {
class BattleTracksBinding;

/// Binds through the scripts' handlers.
class BattleAssistant : public Engine::Component {
  ORRIN_CLASS(BattleAssistant, Component);

 public:
  BattleAssistant() = default;

  /// The player on the same object, taken when the component is created.
  Ref<Orrin::Battle::BattlePlayer> player;

  /// The binder of every assistant of this kind.
  PROPERTY static Ref<BattleTracksBinding> Gettrackbinding();
  PROPERTY static void Settrackbinding(Ref<BattleTracksBinding> binding);

  /// `Bind` of each output of `timeline`, in order.
  void OnActionBind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline,
                    Ref<Orrin::Battle::EpisodeAction> e);

  void OnCreate() override;
  /// Subscribes, exactly once however often it is activated; becoming inactive keeps the subscription.
  void OnEnable() override;
  /// A destroyed assistant lets go of the event, which would otherwise keep it.
  void OnDestroy() override;
};

}  // namespace Orrin::Hotfix

namespace Orrin::Battle {

/// Binds through the built-in binder, made when the class is first used, so it copies the scripts' handlers of
/// that moment.
class NO_HOOKS BattleAssistant : public Engine::Component {
  ORRIN_CLASS(BattleAssistant, Component);

 public:
  BattleAssistant() = default;

  /// The player on the same object, taken when the component is created.
  Ref<BattlePlayer> player;

  /// The binder of every assistant of this kind, made on first use.
  PROPERTY static Ref<BattleTracksBinding> Gettrackbinding();
  PROPERTY static void Settrackbinding(Ref<BattleTracksBinding> binding);

  /// `Bind` of each output of `timeline`, in order.
  void OnActionBind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline, Ref<EpisodeAction> e);

  void OnCreate() override;
  /// Subscribes, exactly once however often it is activated; becoming inactive keeps the subscription.
  void OnEnable() override;
  /// A destroyed assistant lets go of the event, which would otherwise keep it.
  void OnDestroy() override;
};

}  // namespace Orrin::Battle
