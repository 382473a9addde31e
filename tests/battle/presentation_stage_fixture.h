#pragma once
// Shared by the tests of cards, effects, snapshots, cutscenes and the dim plane: a stepped clock of 0.125 s a frame,
// the log, scene objects with sprites and meshes, and the headless screen with pixel reads and optional screenshots.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/assets/asset.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle::Testing {

using namespace Engine;

// Not kFrameStep: the episode fixture's, of another value, shares this namespace and this program, and two inline
// variables of one name are one variable to the linker.
inline constexpr double kStageFrameStep = 0.125;

class StageTest : public ::testing::Test {
 public:
  StageTest() {
    Time::SetClock(std::make_unique<SteppedClock>(kStageFrameStep));
    Time::SetFixedStep(1.0f);
    AddLogListener(listener);
  }
  ~StageTest() override { RemoveLogListener(listener); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Runtime::RunFrame();
  }

  /// A child of `parent` (a root when null) on `layer`.
  static Ref<SceneObject> Child(const std::string& name, const Ref<SceneObject>& parent = nullptr, int32_t layer = 0) {
    auto object = New<SceneObject>(name);
    if (parent) object->SetParent(parent, false);
    object->SetLayer(layer);
    return object;
  }

  static Ref<Texture> Solid(Color8 color, int32_t width = 4, int32_t height = 4) {
    Bytes pixels = Bytes::Zeroed(static_cast<size_t>(width * height * 4));
    for (int32_t i = 0; i < width * height; ++i) {
      pixels[static_cast<size_t>(i * 4)] = color.r;
      pixels[static_cast<size_t>(i * 4 + 1)] = color.g;
      pixels[static_cast<size_t>(i * 4 + 2)] = color.b;
      pixels[static_cast<size_t>(i * 4 + 3)] = color.a;
    }
    return New<Texture>(width, height, pixels);
  }

  /// A sprite of `width` × `height` world units, pivot in the middle.
  static Ref<Sprite> SolidSprite(Color8 color, int32_t width = 1, int32_t height = 1) {
    constexpr int32_t kPixelsPerUnit = 4;
    auto sprite = New<Sprite>();
    sprite->texture = Solid(color, width * kPixelsPerUnit, height * kPixelsPerUnit);
    sprite->pixelsPerUnit = kPixelsPerUnit;
    return sprite;
  }

  /// A quad mesh from (x0, y0) to (x1, y1), triangles (0, 1, 2) and (0, 2, 3).
  static Ref<Mesh> Quad(float x0, float y0, float x1, float y1) {
    auto mesh = New<Mesh>();
    mesh->vertices.AddRange({Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)});
    mesh->uv.AddRange({Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
  }

  static Ref<MeshRenderer> AddMesh(const Ref<SceneObject>& object, const Ref<Mesh>& mesh,
                                   const Ref<Material>& material) {
    object->AddComponent<MeshFilter>()->mesh = mesh;
    auto renderer = object->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(material);
    return renderer;
  }

  bool Logged(const std::string& text) const {
    for (const std::string& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> log;
  LogListener listener = [this](const std::string& message, const std::string&, LogType) { log.push_back(message); };
};

/// Draws on the headless screen through an orthographic camera over (-kHalf, -kHalf) to (kHalf, kHalf).
class StageDrawing : public StageTest {
 protected:
  static constexpr int32_t kSize = 100;
  static constexpr float kHalf = 2.0f;

  StageDrawing() {
    started = Graphics::Start(kSize, kSize);
    auto eye = Child("camera");
    eye->GetTransform()->SetPosition({0, 0, -10});
    camera = eye->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kHalf;
    camera->backgroundColor = Color(0, 0, 0, 1);
  }
  ~StageDrawing() override { Graphics::Stop(); }

  /// The pixel at world point (x, y).
  Color8 At(float x, float y) {
    if (!screen) screen = Graphics::ReadScreen();
    auto px = static_cast<int32_t>((x + kHalf) / (2 * kHalf) * kSize);
    auto py = static_cast<int32_t>((y + kHalf) / (2 * kHalf) * kSize);
    const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(kSize - 1 - py) * kSize + px) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  /// One frame drawn; written as a PNG under the folder ORRIN_SCREENSHOTS names, when set.
  void Draw(const char* name) {
    Frames(1);
    screen = nullptr;
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
  }

  bool started = false;
  Ref<Camera> camera;
  Ref<Texture> screen;
};

}  // namespace Orrin::Battle::Testing
