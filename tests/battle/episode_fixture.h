#pragma once
// Shared by the episode tests: a stepped clock of 1/60 s per frame, a battle player on its own object with an event
// director and a dim plane, a battle scene with its hub, tap input and camera rig, actors standing on slots, and a
// probe episode whose answers a test sets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/episode.h"
#include "battle/factory.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "battle/presentation/dim_plane_renderer.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/director.h"

namespace Orrin::Battle::Testing {

inline constexpr double kFrameStep = 1.0 / 60.0;

/// An episode that records what it is asked and answers as the test says.
class ProbeEpisode : public Episode {
 public:
  bool playing = false;
  bool waits = false;
  int plays = 0;
  int stops = 0;
  int clears = 0;
  std::vector<std::string>* journal = nullptr;
  std::string name;

  void Play(bool main) override {
    ++plays;
    if (journal) journal->push_back(name + (main ? ":main" : ":child"));
  }
  bool IsPlaying() override { return playing; }
  bool ShouldWait() override { return waits; }
  void Stop() override { ++stops; }
  void Clear() override {
    ++clears;
    Episode::Clear();
  }
};

class EpisodeTest : public ::testing::Test {
 protected:
  EpisodeTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    root = New<Engine::SceneObject>("Battle");
    director = root->AddComponent<Engine::Director>();
    auto plane = New<Engine::SceneObject>("DimPlane");
    plane->SetParent(root, false);
    plane->AddComponent<Engine::SpriteRenderer>();
    plane->AddComponent<DimPlaneConfig>();
    plane->AddComponent<DimPlaneRenderer>();
    player = root->AddComponent<BattlePlayer>();
    scene = New<Engine::SceneObject>("Layout");
    scene->SetParent(root, false);
    scene->AddComponent<Engine::Animator>();
    hub = scene->AddComponent<BattleComponentHub>();
    hub->input = scene->AddComponent<BattleInput>();
    hub->player = player;
    player->hub = hub;
    AddLogListener(listener);
  }
  ~EpisodeTest() override {
    RemoveLogListener(listener);
    Engine::EngineObject::DestroyNow(root);
  }

  /// An actor on a slot of its own at the scene's origin, with a director, an audio source, a card with one sprite,
  /// a HUD and a slot mask, registered with the player.
  Ref<Role> AddActor(uint32_t id) {
    auto slot = New<Engine::SceneObject>("Slot" + std::to_string(id));
    slot->SetParent(scene, false);
    auto slotDirector = slot->AddComponent<Engine::Director>();
    auto audio = slot->AddComponent<Engine::AudioSource>();
    auto mask = New<Engine::SceneObject>("Mask");
    mask->SetParent(slot, false);
    mask->AddComponent<Engine::MeshRenderer>();
    auto hudObject = New<Engine::SceneObject>("Hud");
    hudObject->SetParent(slot, false);
    auto actor = New<Engine::SceneObject>("Actor" + std::to_string(id));
    actor->SetParent(slot, false);
    auto body = New<Engine::SceneObject>("Body");
    body->SetParent(actor, false);
    body->AddComponent<Engine::SpriteRenderer>();
    actor->AddComponent<Engine::Animator>();
    auto node = slot->AddComponent<BattleActorNode>();
    node->Mask = mask;
    node->Hud = hudObject->AddComponent<BattleHud>();
    node->card = actor->AddComponent<Card>();
    auto role = New<Role>(player);
    role->id = id;
    role->position = static_cast<int32_t>(id);
    role->node = node;
    role->roleGO = actor;
    role->audio = audio;
    role->SetDirector(slotDirector, slot);
    role->loadingState = LoadingState::Loaded;
    player->roles.Set(id, role);
    return role;
  }

  template <class T>
  Ref<T> Make() {
    return player->factory->CreateEpisode<T>(player);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }
  /// The log lines of a type so far, each followed by a line feed.
  std::string Logged(LogType type) const {
    std::string lines;
    for (const auto& [at, line] : logged)
      if (at == type) lines += line + "\n";
    return lines;
  }

  Ref<Engine::SceneObject> root;
  Ref<Engine::Director> director;
  Ref<BattlePlayer> player;
  Ref<Engine::SceneObject> scene;
  Ref<BattleComponentHub> hub;
  std::vector<std::pair<LogType, std::string>> logged;
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    logged.emplace_back(type, message);
  };
};

}  // namespace Orrin::Battle::Testing
