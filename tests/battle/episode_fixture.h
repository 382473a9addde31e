#pragma once
// Shared by the episode tests: a stepped clock of 1/60 s per frame, a battle player on its own object with an event
// director, a battle scene with its hub, tap input and camera rig, and a probe episode whose answers a test sets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_component_hub.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/episode.h"
#include "battle/factory.h"
#include "core/log.h"
#include "engine/animation/animator.h"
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
