#pragma once
// For the timeline tests that look at what they draw: the headless screen seen through an orthographic camera,
// solid sprites, and slots whose masks mark the stencil buffer.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle_actor_node.h"
#include "core/bytes.h"
#include "core/ref.h"
#include "engine/assets/asset.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Timeline::Testing {

/// A material of the sprite shader with the stencil settings that a stencil-aware shader declares.
inline Ref<Engine::Material> StencilMaterial(int32_t reference, Engine::CompareFunction compare, Engine::StencilOp op) {
  auto material = New<Engine::Material>("Sprites/Default");
  material->SetInt(Engine::ShaderProperty::kStencil, reference);
  material->SetInt(Engine::ShaderProperty::kStencilComp, static_cast<int32_t>(compare));
  material->SetInt(Engine::ShaderProperty::kStencilOp, static_cast<int32_t>(op));
  return material;
}

/// The headless screen through an orthographic camera over (-kHalf, -kHalf) to (kHalf, kHalf). Screenshots go
/// under the folder ORRIN_SCREENSHOTS names, when it is set.
class Screen {
 public:
  static constexpr int32_t kSize = 120;
  static constexpr float kHalf = 3.0f;

  Screen() : started(Engine::Graphics::Start(kSize, kSize)) {
    eye = New<Engine::SceneObject>("camera");
    eye->GetTransform()->SetPosition({0, 0, -10});
    auto camera = eye->AddComponent<Engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kHalf;
    camera->backgroundColor = Engine::Color(0, 0, 0, 1);
  }
  ~Screen() {
    Engine::EngineObject::DestroyNow(eye);
    Engine::Graphics::Stop();
  }

  /// One frame run and drawn, and its pixels.
  std::vector<uint8_t> Draw(const std::string& name) {
    Engine::Runtime::RunFrame();
    pixels = Engine::Graphics::ReadScreen();
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Engine::Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
    const Bytes& bytes = pixels->Pixels();
    return {bytes.Data(), bytes.Data() + bytes.Size()};
  }

  /// The pixel at world point (x, y) of the last frame drawn.
  Engine::Color8 At(float x, float y) const {
    auto px = static_cast<int32_t>((x + kHalf) / (2 * kHalf) * kSize);
    auto py = static_cast<int32_t>((y + kHalf) / (2 * kHalf) * kSize);
    const uint8_t* p = pixels->Pixels().Data() + (static_cast<size_t>(kSize - 1 - py) * kSize + px) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  /// A sprite of `width` × `height` world units in one colour, pivot in the middle.
  static Ref<Engine::Sprite> SolidSprite(Engine::Color8 color, int32_t width, int32_t height) {
    constexpr int32_t kPixelsPerUnit = 4;
    const int32_t w = width * kPixelsPerUnit, h = height * kPixelsPerUnit;
    Bytes texels = Bytes::Zeroed(static_cast<size_t>(w * h * 4));
    for (int32_t i = 0; i < w * h; ++i) {
      texels[static_cast<size_t>(i * 4)] = color.r;
      texels[static_cast<size_t>(i * 4 + 1)] = color.g;
      texels[static_cast<size_t>(i * 4 + 2)] = color.b;
      texels[static_cast<size_t>(i * 4 + 3)] = color.a;
    }
    auto sprite = New<Engine::Sprite>();
    sprite->texture = New<Engine::Texture>(w, h, texels);
    sprite->pixelsPerUnit = kPixelsPerUnit;
    return sprite;
  }

  /// A slot at (x, 0) whose 2 × 2 mask writes the stencil bit of `maskId` without drawing colour.
  static Ref<Battle::BattleActorNode> MaskedSlot(float x, int32_t maskId) {
    using namespace Engine;
    auto slot = New<SceneObject>("slot");
    slot->GetTransform()->SetPosition({x, 0, 0});
    auto node = slot->AddComponent<Battle::BattleActorNode>();
    node->MaskID = maskId;
    auto mask = New<SceneObject>("mask");
    mask->SetParent(slot, false);
    auto quad = New<Mesh>();
    quad->vertices.AddRange({Vector3(-1, -1, 0), Vector3(-1, 1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0)});
    quad->uv.AddRange({Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
    quad->SetTriangles({0, 1, 2, 0, 2, 3});
    mask->AddComponent<MeshFilter>()->mesh = quad;
    auto material = StencilMaterial(1 << maskId, CompareFunction::Always, StencilOp::Replace);
    material->SetInt(ShaderProperty::kColorMask, 0);
    auto renderer = mask->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(material);
    renderer->sortingOrder = -1;
    return node;
  }

  const bool started;

 private:
  Ref<Engine::SceneObject> eye;
  Ref<Engine::Texture> pixels;
};

}  // namespace Orrin::Timeline::Testing
