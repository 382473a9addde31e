#include "battle/battle_assistant.h"

#include "battle/battle_event.h"
#include "battle/battle_player.h"
#include "battle/battle_tracks_binding.h"
#include "battle/episode_action.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin {
namespace {

using BindEvent = decltype(Battle::BattleEvent::OnRoundActionBind);

/// Each assistant kind keeps one binder for the process.
template <class Binder>
Ref<Binder>& BinderOf() {
  static Ref<Binder> binder;
  return binder;
}

/// `Bind` of each output of `timeline`, in the timeline's order.
template <class Binder>
void BindOutputs(const Ref<Binder>& binder, const Ref<Engine::Director>& director,
                 const Ref<Engine::TimelineAsset>& timeline, const Ref<Battle::EpisodeAction>& action) {
  if (!binder || !timeline) return;
  for (const Ref<Engine::TrackAsset>& output : timeline->Outputs()) binder->Bind(director, output, action);
}

/// Removes, then adds again, so the assistant is subscribed exactly once.
void Subscribe(const BindEvent::Handler& handler) {
  Battle::BattleEvent::OnRoundActionBind.Remove(handler);
  Battle::BattleEvent::OnRoundActionBind.Add(handler);
}

/// Every entry of the assistant goes, however it got there.
void Unsubscribe(const BindEvent::Handler& handler) {
  while (Battle::BattleEvent::OnRoundActionBind.Remove(handler)) {
  }
}

}  // namespace

namespace Hotfix {

Ref<BattleTracksBinding> BattleAssistant::Gettrackbinding() {
  HOOK_STATIC(Gettrackbinding);
  Ref<BattleTracksBinding>& binder = BinderOf<BattleTracksBinding>();
  if (!binder) binder = New<BattleTracksBinding>();
  return binder;
}

void BattleAssistant::Settrackbinding(Ref<BattleTracksBinding> binding) {
  HOOK_STATIC(Settrackbinding, binding);
  BinderOf<BattleTracksBinding>() = std::move(binding);
}

void BattleAssistant::OnActionBind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline,
                                   Ref<Orrin::Battle::EpisodeAction> e) {
  HOOK(OnActionBind, director, timeline, e);
  BindOutputs(Gettrackbinding(), director, timeline, e);
}

void BattleAssistant::OnCreate() {
  HOOK(OnCreate);
  player = Owner()->FindComponent<Orrin::Battle::BattlePlayer>();
}

void BattleAssistant::OnEnable() {
  HOOK(OnEnable);
  Subscribe(BindEvent::Handler(Ref<BattleAssistant>(this), &BattleAssistant::OnActionBind));
}

void BattleAssistant::OnDestroy() {
  HOOK(OnDestroy);
  Unsubscribe(BindEvent::Handler(Ref<BattleAssistant>(this), &BattleAssistant::OnActionBind));
}

}  // namespace Hotfix

namespace Battle {

// Defined through an alias: out-of-line definitions are matched to their class by its bare name, and this class's
// twin of the same name has hook slots while this one has none.
using BuiltInAssistant = BattleAssistant;

Ref<BattleTracksBinding> BuiltInAssistant::Gettrackbinding() {
  // Made at first use, not at program start, so that it copies the handlers the scripts registered before.
  Ref<BattleTracksBinding>& binder = BinderOf<BattleTracksBinding>();
  if (!binder) binder = New<BattleTracksBinding>();
  return binder;
}

void BuiltInAssistant::Settrackbinding(Ref<BattleTracksBinding> binding) {
  BinderOf<BattleTracksBinding>() = std::move(binding);
}

void BuiltInAssistant::OnActionBind(Ref<Engine::Director> director, Ref<Engine::TimelineAsset> timeline,
                                    Ref<EpisodeAction> e) {
  BindOutputs(Gettrackbinding(), director, timeline, e);
}

void BuiltInAssistant::OnCreate() {
  Gettrackbinding();
  player = Owner()->FindComponent<BattlePlayer>();
}

void BuiltInAssistant::OnEnable() {
  Subscribe(BindEvent::Handler(Ref<BattleAssistant>(this), &BattleAssistant::OnActionBind));
}

void BuiltInAssistant::OnDestroy() {
  Unsubscribe(BindEvent::Handler(Ref<BattleAssistant>(this), &BattleAssistant::OnActionBind));
}

}  // namespace Battle
}  // namespace Orrin
