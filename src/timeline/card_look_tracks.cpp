/*
 * Drives a card's dissolve, grayness and sprite colour, and the HUD's alpha, from curves sampled
 * while timeline clips play. CardLookLogic holds the shared steps as templates for two sets of
 * classes, the root set and the Hotfix set with its HOOK calls. Dissolve, colour and HUD clips get
 * their node from the track's CreateMixer, while grayness finds it in the frame's player data;
 * without a live card or HUD a step does nothing. When the graph stops, the HUD returns to 1 and
 * dissolve to 0 if `autoReset` is set, but grayness and colour stay at their curve's end.
 */
#include "timeline/card_look_tracks.h"

#include <algorithm>

#include "battle/battle_actor_node.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/card.h"

namespace Orrin::Timeline {

using Battle::BattleActorNode;
using Battle::BattleHud;
using Battle::Card;
using Engine::Color;
using Engine::FrameInfo;
using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;

namespace {

/// The live card on a live node, or null.
Ref<Card> CardOf(const Ref<BattleActorNode>& node) { return node && node->card ? node->card : nullptr; }

// The live HUD on a live node, or null, on which the HUD steps below do nothing.
Ref<BattleHud> HudOf(const Ref<BattleActorNode>& node) { return node && node->Hud ? node->Hud : nullptr; }

}  // namespace

/// The card-look logic of both sets.
struct CardLookLogic {
  // Written out, not left to HandBindingToClips, because each clip needs two things from the
  // track, the node and the mask. An unbound track writes a null, which clears a node left on the
  // clip earlier. Both fields must be set before SpriteColorPlayable reads them.
  template <class Mixer, class Clip, class Track>
  static Ref<Playable> SpriteColorMixer(const Track& track, const Ref<PlayableGraph>& graph,
                                        const Ref<SceneObject>& owner, int32_t inputCount) {
    Ref<BattleActorNode> bound = BindingOf<BattleActorNode>(owner, track);
    ForEachClip<Clip>(track, [&](const Ref<Clip>& clip) {
      clip->node = bound;
      clip->mask = track.mask;
    });
    return MakeMixer<Mixer>(graph, inputCount);
  }

  // Dissolve.

  template <class Behaviour>
  static void DissolvePlay(Behaviour& self) {
    // Marked whatever `autoReset` says: with it off, DissolveStop leaves the card as the last
    // frame set it, and the mark is what records that there is something to put back.
    if (Ref<Card> card = CardOf(self.node)) card->MarkResetting(Battle::CardResetting::CardDisslove);
  }

  // Overwrites the card's dissolve on each frame, so of two clips on one card the last to run
  // wins.
  template <class Behaviour>
  static void DissolveFrame(Behaviour& self, const Ref<Playable>& playable) {
    if (Ref<Card> card = CardOf(self.node)) card->SetDissolve(self.dissolve.Evaluate(NormalisedTime(playable)));
  }

  // Writes 0 and not the value found at the start, so a card that stood at 0.4 before the clip
  // also ends at 0. With `autoReset` off the value from the last frame stays.
  template <class Behaviour>
  static void DissolveStop(Behaviour& self) {
    if (!self.autoReset) return;
    if (Ref<Card> card = CardOf(self.node)) card->SetDissolve(0.0f);
  }

  // Grayness.

  template <class Behaviour>
  static void GrayStart(Behaviour& self, const Ref<Playable>& playable) {
    // With a duration of 2 this is 0.5, so a local time of 1.5 samples the curve at 0.75.
    self.inverseDuration = 1.0f / static_cast<float>(playable->Duration());
  }

  template <class Behaviour>
  static void GrayFrame(Behaviour& self, const Ref<Playable>& playable, const Ref<Engine::EngineObject>& playerData) {
    // Kept once found. Until the player data yields a node, UpdateGrayScale finds no card and does
    // nothing.
    if (!self.node) self.node = Cast<BattleActorNode>(playerData);
    // Goes through the behaviour's own method, so that the hookable set's HOOK sees this value as
    // well as the final 1 from OnPause and OnStop.
    self.UpdateGrayScale(static_cast<float>(playable->LocalTime()) * self.inverseDuration);
  }

  // `normalized` is a position on the curve, not a grayness: 1 asks for the curve's value at its
  // end. A curve worth 0.3 there leaves the card at 0.3.
  template <class Behaviour>
  static void GrayApply(Behaviour& self, float normalized) {
    if (Ref<Card> card = CardOf(self.node)) card->SetGrayness(self.curve.Evaluate(normalized));
  }

  // Sprite colour.

  template <class Behaviour>
  static void ApplyColor(Behaviour& self, float t) {
    Ref<Card> card = CardOf(self.node);
    if (!card) return;
    // Clamped so that a curve that overshoots cannot push the colour past either end. A channel
    // going from 0.2 to 1.0 becomes 0.6 at a curve value of 0.5, and stays at 1.0 for a curve
    // value of 1.3.
    float blend = std::clamp(self.curve.Evaluate(t), 0.0f, 1.0f);
    // Built from the two stored colours and not from the card's present one, so repeating the call
    // with the same `t` gives the same result.
    card->SetSpriteColor(self.sourceColor + (self.destColor - self.sourceColor) * blend, self.mask);
  }

  // Callers name only Behaviour; Clip is deduced from the argument. Node and mask are copied as
  // they are at this moment, so the track's CreateMixer has to have filled them first, and a later
  // change to the clip does not reach the behaviour.
  template <class Behaviour, class Clip>
  static Ref<Playable> SpriteColorPlayable(const Clip& clip, const Ref<PlayableGraph>& graph) {
    Ref<Behaviour> made;
    Ref<Playable> playable = MakePlayable(graph, clip.template_, made);
    made->node = clip.node;
    made->mask = clip.mask;
    return playable;
  }

  // HUD.

  template <class Behaviour>
  static void HudPlay(Behaviour& self) {
    // Runs at each play, and HudStop restores only the alpha, not what was cleared here.
    if (Ref<BattleHud> hud = HudOf(self.node)) hud->Clear();
  }

  template <class Behaviour>
  static void HudFrame(Behaviour& self, const Ref<Playable>& playable) {
    if (Ref<BattleHud> hud = HudOf(self.node)) hud->SetAlpha(self.alpha.Evaluate(NormalisedTime(playable)));
  }

  // Ends at full alpha with no flag to turn that off and no memory of the earlier value: a HUD
  // that stood at 0.5 before the clip ends at 1.
  template <class Behaviour>
  static void HudStop(Behaviour& self) {
    if (Ref<BattleHud> hud = HudOf(self.node)) hud->SetAlpha(1.0f);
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
using Orrin::Timeline::CardLookLogic;
using Orrin::Timeline::ClipEnded;
using Orrin::Timeline::EaseInOut;
using Orrin::Timeline::HandBindingToClips;
using Orrin::Timeline::MakeNodePlayable;
using Orrin::Timeline::NormalisedTimeSingle;

// ---- root set -----------------------------------------------------------------------------------------------------

CardDissolveBehaviour::CardDissolveBehaviour() : dissolve(EaseInOut(0.0f, 1.0f)) {}

void CardDissolveBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  CardLookLogic::DissolvePlay(*this);
}

void CardDissolveBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                    const Ref<EngineObject>& playerData) {
  CardLookLogic::DissolveFrame(*this, playable);
}

void CardDissolveBehaviour::OnStop(const Ref<Playable>& playable) { CardLookLogic::DissolveStop(*this); }

CardDissolveClip::CardDissolveClip() : template_(New<CardDissolveBehaviour>()) {}

Ref<Playable> CardDissolveClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* CardDissolveTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* CardDissolveTrack::ClipType() const { return &CardDissolveClip::StaticClass(); }

Ref<Playable> CardDissolveTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                             int32_t inputCount) {
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &CardDissolveClip::node);
}

GraynessBehaviour::GraynessBehaviour() : curve(EaseInOut(0.0f, 1.0f)) {}

void GraynessBehaviour::UpdateGrayScale(float normalized) { CardLookLogic::GrayApply(*this, normalized); }

void GraynessBehaviour::OnStart(const Ref<Playable>& playable) { CardLookLogic::GrayStart(*this, playable); }

void GraynessBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  // A pause in mid-clip must not jump to the curve's end, hence the test.
  if (ClipEnded(info)) UpdateGrayScale(1.0f);
}

void GraynessBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                const Ref<EngineObject>& playerData) {
  CardLookLogic::GrayFrame(*this, playable, playerData);
}

// Leaves the card at the curve's final value and does not undo the gray. A stop in mid-clip jumps
// to that value as if the clip had played out; after a normal end it repeats what OnPause wrote.
void GraynessBehaviour::OnStop(const Ref<Playable>& playable) { UpdateGrayScale(1.0f); }

GraynessClip::GraynessClip() : template_(New<GraynessBehaviour>()) {}

Ref<Playable> GraynessClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  // No node is handed over here, unlike in the other three kinds of clip, because GrayFrame looks
  // for it in the player data.
  return graph->CreateFromTemplate(template_, 0);
}

// GrayFrame casts the player data to this class, so the two must match for a node to be found.
const ClassInfo* GraynessTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* GraynessTrack::ClipType() const { return &GraynessClip::StaticClass(); }

Ref<Playable> GraynessTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                         int32_t inputCount) {
  return Orrin::Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

SpriteColorBehaviour::SpriteColorBehaviour() : curve(EaseInOut(0.0f, 1.0f)) {}

// Settles the card on the colour for the curve's end, which is `destColor` when the curve is 1
// there. The colour from before the clip is not restored.
void SpriteColorBehaviour::Cleanup() { CardLookLogic::ApplyColor(*this, 1.0f); }

void SpriteColorBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  if (ClipEnded(info)) Cleanup();
}

void SpriteColorBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                   const Ref<EngineObject>& playerData) {
  CardLookLogic::ApplyColor(*this, NormalisedTimeSingle(playable));
}

// Applies the end colour even if the graph stops before the clip was finished, or before it was
// reached.
void SpriteColorBehaviour::OnStop(const Ref<Playable>& playable) { Cleanup(); }

SpriteColorClip::SpriteColorClip() : template_(New<SpriteColorBehaviour>()) {}

Ref<Playable> SpriteColorClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return CardLookLogic::SpriteColorPlayable<SpriteColorBehaviour>(*this, graph);
}

const ClassInfo* SpriteColorTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* SpriteColorTrack::ClipType() const { return &SpriteColorClip::StaticClass(); }

Ref<Playable> SpriteColorTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                            int32_t inputCount) {
  return CardLookLogic::SpriteColorMixer<DefaultMixerBehaviour, SpriteColorClip>(*this, graph, owner, inputCount);
}

HudBehaviour::HudBehaviour() : alpha(EaseInOut(1.0f, 0.0f)) {}

void HudBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) { CardLookLogic::HudPlay(*this); }

void HudBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info, const Ref<EngineObject>& playerData) {
  CardLookLogic::HudFrame(*this, playable);
}

void HudBehaviour::OnStop(const Ref<Playable>& playable) { CardLookLogic::HudStop(*this); }

HudClip::HudClip() : template_(New<HudBehaviour>()) {}

Ref<Playable> HudClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* HudTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* HudTrack::ClipType() const { return &HudClip::StaticClass(); }

Ref<Playable> HudTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                    int32_t inputCount) {
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &HudClip::node);
}

// ---- hookable set -------------------------------------------------------------------------------------------------

namespace Orrin::Hotfix {

CardDissolveBehaviour::CardDissolveBehaviour() : dissolve(EaseInOut(0.0f, 1.0f)) {}

void CardDissolveBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  CardLookLogic::DissolvePlay(*this);
}

void CardDissolveBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                    const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  CardLookLogic::DissolveFrame(*this, playable);
}

void CardDissolveBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  CardLookLogic::DissolveStop(*this);
}

// The name means the Hotfix behaviour here, so the template's callbacks are the ones with a HOOK.
CardDissolveClip::CardDissolveClip() : template_(New<CardDissolveBehaviour>()) {}

Ref<Playable> CardDissolveClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* CardDissolveTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* CardDissolveTrack::ClipType() const { return &CardDissolveClip::StaticClass(); }

Ref<Playable> CardDissolveTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                             int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &CardDissolveClip::node);
}

GraynessBehaviour::GraynessBehaviour() : curve(EaseInOut(0.0f, 1.0f)) {}

// OnFrame, OnPause and OnStop all come through here, so one hook on this method sees every
// grayness the shared steps write; a hook on OnFrame sees the frames alone.
void GraynessBehaviour::UpdateGrayScale(float normalized) {
  HOOK(UpdateGrayScale, normalized);
  CardLookLogic::GrayApply(*this, normalized);
}

void GraynessBehaviour::OnStart(const Ref<Playable>& playable) {
  HOOK(OnStart, playable);
  CardLookLogic::GrayStart(*this, playable);
}

void GraynessBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  if (ClipEnded(info)) UpdateGrayScale(1.0f);
}

void GraynessBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  CardLookLogic::GrayFrame(*this, playable, playerData);
}

void GraynessBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  // Follows OnStop's own HOOK and then meets the one in UpdateGrayScale, so a single stop can pass
  // two hooks, in that order.
  UpdateGrayScale(1.0f);
}

GraynessClip::GraynessClip() : template_(New<GraynessBehaviour>()) {}

Ref<Playable> GraynessClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return graph->CreateFromTemplate(template_, 0);
}

const ClassInfo* GraynessTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* GraynessTrack::ClipType() const { return &GraynessClip::StaticClass(); }

Ref<Playable> GraynessTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                         int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  return Timeline::MakeMixer<DefaultMixerBehaviour>(graph, inputCount);
}

SpriteColorBehaviour::SpriteColorBehaviour() : curve(EaseInOut(0.0f, 1.0f)) {}

// Serves OnPause and OnStop but not OnFrame, which calls ApplyColor directly, so a hook here sees
// the closing colour and not the frames.
void SpriteColorBehaviour::Cleanup() {
  HOOK(Cleanup);
  CardLookLogic::ApplyColor(*this, 1.0f);
}

void SpriteColorBehaviour::OnPause(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPause, playable, info);
  if (ClipEnded(info)) Cleanup();
}

void SpriteColorBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info,
                                   const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  CardLookLogic::ApplyColor(*this, NormalisedTimeSingle(playable));
}

void SpriteColorBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  Cleanup();
}

SpriteColorClip::SpriteColorClip() : template_(New<SpriteColorBehaviour>()) {}

Ref<Playable> SpriteColorClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return CardLookLogic::SpriteColorPlayable<SpriteColorBehaviour>(*this, graph);
}

// The result is a constant, yet the HOOK comes first, as in the hookable speed clip.
int32_t SpriteColorClip::Capabilities() const {
  HOOK(Capabilities);
  return Timeline::kBlendingCapability;
}

const ClassInfo* SpriteColorTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* SpriteColorTrack::ClipType() const { return &SpriteColorClip::StaticClass(); }

Ref<Playable> SpriteColorTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                            int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  // The clip named here is the Hotfix one, so the node and mask go to Hotfix clips.
  return CardLookLogic::SpriteColorMixer<DefaultMixerBehaviour, SpriteColorClip>(*this, graph, owner, inputCount);
}

HudBehaviour::HudBehaviour() : alpha(EaseInOut(1.0f, 0.0f)) {}

void HudBehaviour::OnPlay(const Ref<Playable>& playable, const FrameInfo& info) {
  HOOK(OnPlay, playable, info);
  CardLookLogic::HudPlay(*this);
}

void HudBehaviour::OnFrame(const Ref<Playable>& playable, const FrameInfo& info, const Ref<EngineObject>& playerData) {
  HOOK(OnFrame, playable, info, playerData);
  CardLookLogic::HudFrame(*this, playable);
}

void HudBehaviour::OnStop(const Ref<Playable>& playable) {
  HOOK(OnStop, playable);
  CardLookLogic::HudStop(*this);
}

HudClip::HudClip() : template_(New<HudBehaviour>()) {}

Ref<Playable> HudClip::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  HOOK(CreatePlayable, graph, owner);
  return MakeNodePlayable(*this, graph);
}

const ClassInfo* HudTrack::BindingType() const { return &BattleActorNode::StaticClass(); }

const ClassInfo* HudTrack::ClipType() const { return &HudClip::StaticClass(); }

Ref<Playable> HudTrack::CreateMixer(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner,
                                    int32_t inputCount) {
  HOOK(CreateMixer, graph, owner, inputCount);
  // The HUD steps depend on the node handed over here: with none bound, HudOf gives null and the
  // clip plays without effect.
  return HandBindingToClips<DefaultMixerBehaviour>(*this, graph, owner, inputCount, &HudClip::node);
}

}  // namespace Orrin::Hotfix
