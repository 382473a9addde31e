#pragma once
// A battle presentation test: a stepped clock of 0.125 s a frame, an overlay canvas, the battle template pool, and
// the error lines logged meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/scene_object_pool.h"
#include "core/log.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/input/input.h"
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
    canvas = New<SceneObject>("canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    AddLogListener(listener);
  }
  ~PresentationTest() override {
    RemoveLogListener(listener);
    EngineObject::DestroyNow(canvas);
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
  Ref<SceneObject> canvas;

 private:
  LogListener listener{[this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(message);
  }};
};

}  // namespace Orrin::Battle::Testing
