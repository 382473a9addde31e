#pragma once
// A battle presentation test: a stepped clock of 0.125 s a frame, the battle template pool, and a battle scene: a
// world canvas with the scene hub and its HUD manager, seen by an orthographic battle camera that maps world units
// to screen pixels with the origin at the screen's centre. Error lines logged meanwhile are kept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scene_object_pool.h"
#include "battle/battle_component_hub.h"
#include "battle/presentation/battle_hud_manager.h"
#include "core/log.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle::Testing {

using namespace Engine;

class PresentationTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.125;
  static constexpr int32_t kScreenWidth = 400;
  static constexpr int32_t kScreenHeight = 300;

  PresentationTest() {
    Time::SetClock(std::make_unique<SteppedClock>(kStep));
    Input::SetScreen(kScreenWidth, kScreenHeight, 0.0f);
    Base::SceneObjectPool::Initialize();
    for (auto kind : {Base::PoolType::BuffIcon, Base::PoolType::MpEffect, Base::PoolType::HudEffect,
                      Base::PoolType::IntroductionBubble})
      Base::SceneObjectPool::GetTemplatePool()->SetActive(kind, true);
    AddLogListener(listener);
    auto eye = New<SceneObject>("camera");
    eye->GetTransform()->SetLocalPosition({0, 0, -10});
    camera = eye->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kScreenHeight / 2.0f;
    canvas = New<SceneObject>("canvas");
    canvas->AddComponent<RectTransform>()->SetSizeDelta({kScreenWidth, kScreenHeight});
    canvas->AddComponent<Canvas>()->renderMode = CanvasMode::World;
    hub = canvas->AddComponent<BattleComponentHub>();
    hub->battleCamera = camera;
    Child(canvas, "Mask");  // the rows the hub fits to the screen
    Child(canvas, "Node");
    auto huds = Child(canvas, "huds", {kScreenWidth, kScreenHeight});
    huds->AddComponent<CanvasScaler>()->referenceResolution = {kScreenWidth, kScreenHeight};
    hudManager = huds->AddComponent<BattleHudManager>();
    hudManager->style = New<BattleHudStyle>();
    hub->hudManager = hudManager;
  }
  ~PresentationTest() override {
    RemoveLogListener(listener);
    EngineObject::DestroyNow(canvas);
    EngineObject::DestroyNow(camera->Owner());
    Base::SceneObjectPool::Destroy();
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Runtime::RunFrame();
  }

  /// A child object with a rectangle of `size` whose pivot and anchors sit at its parent's centre.
  static Ref<SceneObject> Child(const Ref<SceneObject>& parent, const std::string& name, Vector2 size = {100, 10}) {
    auto object = New<SceneObject>(name);
    object->SetParent(parent, false);
    object->AddComponent<RectTransform>()->SetSizeDelta(size);
    return object;
  }
  static Ref<Image> AnImage(const Ref<SceneObject>& parent, const std::string& name, Vector2 size = {100, 10}) {
    return Child(parent, name, size)->AddComponent<Image>();
  }
  static Ref<Text> AText(const Ref<SceneObject>& parent, const std::string& name, Vector2 size = {100, 30}) {
    return Child(parent, name, size)->AddComponent<Text>();
  }

  /// Error lines logged since the test began.
  std::vector<std::string> errors;
  Ref<Camera> camera;
  Ref<SceneObject> canvas;
  Ref<BattleComponentHub> hub;
  Ref<BattleHudManager> hudManager;

 private:
  LogListener listener{[this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(message);
  }};
};

}  // namespace Orrin::Battle::Testing
