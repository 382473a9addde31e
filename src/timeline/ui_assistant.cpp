/*
 * Binds a timeline's tracks to a UI card and plays it, with the logic written once as templates
 * that both player classes call. Play sets the asset, binds its outputs and starts the routine, in
 * that order, so that the bindings stand before the director plays. Bind looks up each track's
 * exact class in the player's table, and the static handler found there writes a node, animator,
 * audio source or transform to the director. The routine watches `IsPlaying` between its two
 * events, and Stop ends what Play left in `routine` and `director`.
 */
#include "timeline/ui_assistant.h"

#include "battle/presentation/card.h"
#include "engine/audio/audio_track.h"
#include "engine/timeline/stock_tracks.h"
#include "timeline/animator_tracks.h"
#include "timeline/card_look_tracks.h"
#include "timeline/jumpout_track.h"
#include "timeline/node_motion_tracks.h"
#include "timeline/particle_tracks.h"

namespace Orrin::Timeline {

using Battle::TrackBindingStamp;

/// The UI player logic of both sets.
struct UIAssistantLogic {
  template <class Assistant>
  static Ref<Engine::Director> DirectorOf(const Ref<Assistant>& assistant) {
    return assistant ? assistant->director : nullptr;
  }

  // The handlers reach the director through this one call. It needs a director and a track, but a
  // null `value` is still passed on: a missing node or audio source is handed over as null, not
  // skipped.
  template <class Assistant>
  static void BindTo(const Ref<Engine::TrackAsset>& track, const Ref<Assistant>& assistant,
                     const Ref<Engine::EngineObject>& value) {
    if (Ref<Engine::Director> director = DirectorOf(assistant); director && track) director->SetBinding(track, value);
  }

  // Follows assistant, node and card in turn; a gap at any step gives null, which `BindTo` then
  // hands to the director.
  template <class Assistant>
  static Ref<Engine::Animator> AnimatorOf(const Ref<Assistant>& assistant) {
    Ref<Battle::BattleActorNode> node = assistant ? assistant->node : nullptr;
    return node && node->card ? node->card->animator : nullptr;
  }

  template <class Assistant>
  static Ref<Battle::BattleActorNode> NodeOf(const Ref<Assistant>& assistant) {
    return assistant ? assistant->node : nullptr;
  }

  /// Only the source stamps, `Binding_Src` and `Binding_SrcArea`, bind a flash.
  static bool FlashBinds(TrackBindingStamp stamp) {
    // The two source stamps differ only in this bit. Setting it turns `Binding_Src` into
    // `Binding_SrcArea` and leaves `Binding_SrcArea` as it is, so one comparison accepts both.
    constexpr int32_t kAreaBit = static_cast<int32_t>(TrackBindingStamp::Binding_Dest);
    return (static_cast<int32_t>(stamp) | kAreaBit) == static_cast<int32_t>(TrackBindingStamp::Binding_SrcArea);
  }

  /// Only `Binding_Default` and `Binding_Src` bind a spawn.
  static bool SpawnBinds(TrackBindingStamp stamp) {
    // Relies on the order of the enum's values, with nothing but `Binding_Default` below
    // `Binding_Src`. The unsigned cast turns a negative value into a large one, so it is refused
    // too.
    return static_cast<uint32_t>(stamp) <= static_cast<uint32_t>(TrackBindingStamp::Binding_Src);
  }

  template <class Track, class Assistant>
  static void Flash(const Ref<Engine::TrackAsset>& binding, const Ref<Assistant>& assistant) {
    Ref<Track> track = Cast<Track>(binding);
    // A track with another stamp keeps the binding the director has for it; it is not set to null.
    if (track && FlashBinds(track->bindingStamp)) BindTo(binding, assistant, NodeOf(assistant));
  }

  /// A bind for one transform also gives the track an empty list of targets, so that a list left by an earlier
  /// bind cannot win over it.
  template <class Track, class Assistant>
  static void Spawn(const Ref<Engine::TrackAsset>& binding, const Ref<Assistant>& assistant) {
    Ref<Track> track = Cast<Track>(binding);
    // Leaving here keeps a refused track's targets as well as its binding; the list is emptied
    // only for a track that is about to be bound.
    if (!track || !SpawnBinds(track->bindingStamp)) return;
    Ref<Battle::BattleActorNode> node = NodeOf(assistant);
    track->parents = List<Ref<Engine::Transform>>();
    BindTo(binding, assistant, node ? node->GetTransform() : nullptr);
  }

  // Writes the node as `source` and nothing as `dest` onto the track itself, even when there is no
  // director. The binding is separate: the director's own transform, not the card's.
  template <class Track, class Assistant>
  static void Attack(const Ref<Engine::TrackAsset>& binding, const Ref<Assistant>& assistant) {
    Ref<Track> track = Cast<Track>(binding);
    if (!track) return;
    track->source = NodeOf(assistant);
    track->dest = nullptr;
    Ref<Engine::Director> director = DirectorOf(assistant);
    BindTo(binding, assistant, director ? director->GetTransform() : nullptr);
  }

  template <class Assistant>
  static void Bind(Assistant& self, const Ref<Engine::TimelineAsset>& timeline) {
    if (!timeline) return;
    Ref<Assistant> assistant(&self);
    const auto& table = Assistant::bindings();
    for (const Ref<Engine::TrackAsset>& track : timeline->Outputs()) {
      // The key is the address of the track's exact class, so a class derived from a listed track
      // is not found. A track without an entry keeps the binding it has.
      auto found = table.find(&ClassOf(*track));
      if (found != table.end()) found->second(track, assistant);
    }
  }

  // Calls `Bind` and `PlayWork` through the player, so that hooks on the hookable class take
  // effect. Without a director the routine still starts and both events still come.
  template <class Assistant>
  static void Play(Assistant& self, const Ref<Engine::TimelineAsset>& timeline) {
    if (self.director) self.director->SetPlayableAsset(timeline);
    self.Bind(self.director, timeline);
    self.routine = self.StartRoutine(self.PlayWork());
  }

  // Takes the player by value: the coroutine's frame keeps this Ref, and so the player, across the
  // waits between frames.
  template <class Assistant>
  static Engine::Routine Work(Ref<Assistant> self) {
    if (self->onEvent.Count() > 0) self->onEvent.Raise("PlayBegin");
    if (self->director) self->director->Play();
    // The check comes before the first wait, so without a director "PlayEnd" follows "PlayBegin"
    // at once. A director that ends by itself or is stopped elsewhere ends the loop the same way.
    while (self->IsPlaying()) {
      Engine::NextFrame frame;
      co_await frame;
    }
    if (self->onEvent.Count() > 0) self->onEvent.Raise("PlayEnd");
  }

  template <class Assistant>
  static void Stop(Assistant& self) {
    // The field is emptied before the routine is stopped, so a second Stop finds nothing to stop.
    // With the routine gone, nothing sees the director halt and raises "PlayEnd".
    if (Ref<Engine::RoutineHandle> running = std::exchange(self.routine, nullptr)) self.StopRoutine(running);
    // The player's own `IsPlaying` is true only with a director, hence no null test here. A
    // director that has already finished is skipped and keeps its asset.
    if (self.IsPlaying()) {
      self.director->Stop();
      self.director->SetPlayableAsset(nullptr);
    }
  }
};

}  // namespace Orrin::Timeline

using Engine::TrackAsset;
using Orrin::Timeline::UIAssistantLogic;

const std::unordered_map<const Orrin::ClassInfo*, UIAssistant::BindingHandler>& UIAssistant::bindings() {
  // Built on the first call and shared by every player after that. The leading `::` picks the
  // tracks without hook slots; the engine's animation and audio tracks are keys in both tables.
  static const std::unordered_map<const Orrin::ClassInfo*, BindingHandler> table = {
      {&::AnimationSpeedTrack::StaticClass(), BindingHandler(&UIAssistant::BindingAnimationSpeedTrack)},
      {&Engine::AnimationTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToAnimator)},
      {&::AnimationTriggerTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToAnimator)},
      {&Engine::AudioTrack::StaticClass(), BindingHandler(&UIAssistant::BindingAudioTrack)},
      {&::CardDissolveTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&::FlashTrack::StaticClass(), BindingHandler(&UIAssistant::BindingFlashTrack)},
      {&::GraynessTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&::JumpoutTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&::ParticleSpawnTrack::StaticClass(), BindingHandler(&UIAssistant::BindingParticleSpawnTrack)},
      {&::ParticleAttackTrack::StaticClass(), BindingHandler(&UIAssistant::BindingParticleAttackTrack)},
      {&::ShrinkTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&::SpriteColorTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&::TransformAnimationTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
  };
  return table;
}

void UIAssistant::Play(const Ref<Engine::TimelineAsset>& timeline) { UIAssistantLogic::Play(*this, timeline); }

void UIAssistant::Bind(const Ref<Engine::Director>& director, const Ref<Engine::TimelineAsset>& timeline) {
  UIAssistantLogic::Bind(*this, timeline);
}

Engine::Routine UIAssistant::PlayWork() { return UIAssistantLogic::Work(Ref<UIAssistant>(this)); }

void UIAssistant::Stop() { UIAssistantLogic::Stop(*this); }

bool UIAssistant::IsPlaying() { return director && director->IsPlaying(); }

void UIAssistant::RegisterHandler(Orrin::Callback<void(std::string)> handler) { onEvent.Add(std::move(handler)); }

void UIAssistant::BindingToAnimator(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::BindTo(binding, assistant, UIAssistantLogic::AnimatorOf(assistant));
}

void UIAssistant::BindingAnimationSpeedTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::BindTo(binding, assistant, UIAssistantLogic::NodeOf(assistant));
}

void UIAssistant::BindingToNode(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::BindTo(binding, assistant, UIAssistantLogic::NodeOf(assistant));
}

void UIAssistant::BindingAudioTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::BindTo(binding, assistant, assistant ? assistant->audioSource : nullptr);
}

void UIAssistant::BindingFlashTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::Flash<::FlashTrack>(binding, assistant);
}

void UIAssistant::BindingParticleSpawnTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::Spawn<::ParticleSpawnTrack>(binding, assistant);
}

void UIAssistant::BindingParticleAttackTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  UIAssistantLogic::Attack<::ParticleAttackTrack>(binding, assistant);
}

namespace Orrin::Hotfix {

// Unqualified names resolve to this namespace's tracks, so those keys differ from the other
// table's though the names match. The hook checks sit inside the handlers, so the table itself
// stays the same when one is hooked.
const std::unordered_map<const ClassInfo*, UIAssistant::BindingHandler>& UIAssistant::bindings() {
  static const std::unordered_map<const ClassInfo*, BindingHandler> table = {
      {&AnimationSpeedTrack::StaticClass(), BindingHandler(&UIAssistant::BindingAnimationSpeedTrack)},
      {&Engine::AnimationTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToAnimator)},
      {&AnimationTriggerTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToAnimator)},
      {&Engine::AudioTrack::StaticClass(), BindingHandler(&UIAssistant::BindingAudioTrack)},
      {&CardDissolveTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&FlashTrack::StaticClass(), BindingHandler(&UIAssistant::BindingFlashTrack)},
      {&GraynessTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&JumpoutTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&ParticleSpawnTrack::StaticClass(), BindingHandler(&UIAssistant::BindingParticleSpawnTrack)},
      {&ParticleAttackTrack::StaticClass(), BindingHandler(&UIAssistant::BindingParticleAttackTrack)},
      {&ShrinkTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&SpriteColorTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
      {&TransformAnimationTrack::StaticClass(), BindingHandler(&UIAssistant::BindingToNode)},
  };
  return table;
}

void UIAssistant::Play(const Ref<Engine::TimelineAsset>& timeline) {
  HOOK(Play, timeline);
  UIAssistantLogic::Play(*this, timeline);
}

// `UIAssistantLogic::Play` calls this method too, so a hook here also acts on a bind that starts
// from Play.
void UIAssistant::Bind(const Ref<Engine::Director>& director, const Ref<Engine::TimelineAsset>& timeline) {
  HOOK(Bind, director, timeline);
  UIAssistantLogic::Bind(*this, timeline);
}

// A coroutine of its own that runs the shared one to its end inside itself, where the other player
// simply returns it. The Ref passed to `Work` holds the player meanwhile; `this` alone would not.
Engine::Routine UIAssistant::PlayWork() {
  HOOK_ROUTINE(PlayWork);
  Engine::Routine work = UIAssistantLogic::Work(Ref<UIAssistant>(this));
  co_await std::move(work);
}

void UIAssistant::Stop() {
  HOOK(Stop);
  UIAssistantLogic::Stop(*this);
}

// `Work` asks this every frame and Stop asks it once, so a hook's answer decides how long the
// routine waits and whether Stop halts the director.
bool UIAssistant::IsPlaying() {
  HOOK(IsPlaying);
  return director && director->IsPlaying();
}

void UIAssistant::RegisterHandler(Callback<void(std::string)> handler) {
  // The hook must see `handler` before the move below, which may leave the callback empty.
  HOOK(RegisterHandler, handler);
  onEvent.Add(std::move(handler));
}

void UIAssistant::BindingToAnimator(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingToAnimator, binding, assistant);
  UIAssistantLogic::BindTo(binding, assistant, UIAssistantLogic::AnimatorOf(assistant));
}

void UIAssistant::BindingAnimationSpeedTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingAnimationSpeedTrack, binding, assistant);
  UIAssistantLogic::BindTo(binding, assistant, UIAssistantLogic::NodeOf(assistant));
}

void UIAssistant::BindingToNode(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingToNode, binding, assistant);
  UIAssistantLogic::BindTo(binding, assistant, UIAssistantLogic::NodeOf(assistant));
}

void UIAssistant::BindingAudioTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingAudioTrack, binding, assistant);
  UIAssistantLogic::BindTo(binding, assistant, assistant ? assistant->audioSource : nullptr);
}

void UIAssistant::BindingFlashTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingFlashTrack, binding, assistant);
  UIAssistantLogic::Flash<FlashTrack>(binding, assistant);
}

// The stamp is tested inside `Spawn`, after the hook, so a hook is offered refused tracks too.
void UIAssistant::BindingParticleSpawnTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingParticleSpawnTrack, binding, assistant);
  UIAssistantLogic::Spawn<ParticleSpawnTrack>(binding, assistant);
}

void UIAssistant::BindingParticleAttackTrack(const Ref<TrackAsset>& binding, const Ref<UIAssistant>& assistant) {
  HOOK_STATIC(BindingParticleAttackTrack, binding, assistant);
  UIAssistantLogic::Attack<ParticleAttackTrack>(binding, assistant);
}

}  // namespace Orrin::Hotfix
