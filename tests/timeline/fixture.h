#pragma once
// Shared by the timeline tests: a stepped clock of 0.1 s per frame, a director on its own object, and helpers that
// lay tracks and clips out on a timeline.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "battle/battle_actor_node.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "core/hook.h"
#include "engine/animation/animator.h"
#include "engine/animation/skeletal.h"
#include "engine/canvas/image.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"
#include "support/hook_target.h"

namespace Orrin::Timeline::Testing {

inline constexpr double kFrameStep = 0.1;

using ::Orrin::Testing::LambdaTarget;

class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    Engine::Time::SetFixedStep(1.0f);
    Engine::Time::SetTimeScale(1.0f);
    owner = New<Engine::SceneObject>("player");
    director = owner->AddComponent<Engine::Director>();
    timeline = New<Engine::TimelineAsset>();
  }
  ~TimelineTest() override { Engine::EngineObject::DestroyNow(owner); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }

  template <class Track>
  Ref<Track> AddTrack() {
    Ref<Track> track = New<Track>();
    timeline->tracks.Add(track);
    return track;
  }

  /// A new clip asset of class `Clip` on `track`, laid out from `start` for `duration` seconds.
  template <class Clip>
  Ref<Clip> AddClip(const Ref<Engine::TrackAsset>& track, double start, double duration) {
    Ref<Clip> clip = New<Clip>();
    track->AddClip(clip, start, duration);
    return clip;
  }

  void Play() { director->Play(timeline); }

  Ref<Engine::SceneObject> owner;
  Ref<Engine::Director> director;
  Ref<Engine::TimelineAsset> timeline;
};

/// An actor on its slot: a node with a mask object and a HUD, and a card whose artwork is a skeletal piece (for
/// colours), a mesh (for material properties) and an animator.
struct Actor {
  Actor() {
    slot = New<Engine::SceneObject>("slot");
    node = slot->AddComponent<Battle::BattleActorNode>();
    node->Mask = New<Engine::SceneObject>("mask");
    node->Mask->SetParent(slot, false);
    auto hudObject = New<Engine::SceneObject>("hud");
    hudObject->SetParent(slot, false);
    hud = hudObject->AddComponent<Battle::BattleHud>();
    auto bar = New<Engine::SceneObject>("bar");
    bar->SetParent(hudObject, false);
    bar->AddComponent<Engine::RectTransform>();
    barImage = bar->AddComponent<Engine::Image>();
    node->Hud = hud;

    cardObject = New<Engine::SceneObject>("hero");
    cardObject->SetParent(slot, false);
    auto body = New<Engine::SceneObject>("body");
    body->SetParent(cardObject, false);
    piece = body->AddComponent<Engine::SkinnedSprite>();
    auto skin = New<Engine::SceneObject>("skin");
    skin->SetParent(cardObject, false);
    mesh = skin->AddComponent<Engine::MeshRenderer>();
    mesh->SetSharedMaterial(New<Engine::Material>());
    animator = cardObject->AddComponent<Engine::Animator>();
    cardObject->AddComponent<Battle::CardConfig>();  // which brings the card, made over the artwork above
    card = cardObject->FindComponent<Battle::Card>();
    node->card = card;
  }
  ~Actor() { Engine::EngineObject::DestroyNow(slot); }

  /// The card's own copy of the mesh's material, where the card's material properties land.
  Ref<Engine::Material> Skin() const { return mesh->GetMaterial(); }

  Ref<Engine::SceneObject> slot;
  Ref<Battle::BattleActorNode> node;
  Ref<Battle::BattleHud> hud;
  Ref<Engine::Image> barImage;
  Ref<Engine::SceneObject> cardObject;
  Ref<Engine::SkinnedSprite> piece;
  Ref<Engine::MeshRenderer> mesh;
  Ref<Engine::Animator> animator;
  Ref<Battle::Card> card;
};

}  // namespace Orrin::Timeline::Testing
