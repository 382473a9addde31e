#pragma once
// The screen the drawing benchmarks draw: an overlay canvas with a thousand 16-pixel images that share one texture,
// in rows from the lower left, and, if asked, a backdrop under them that fills the screen, as a game's screens have.

#include <cstdint>

#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/input/input.h"
#include "engine/scene/scene_object.h"

namespace Bench {

class ImageScreen {
 public:
  static constexpr int kImages = 1000;

  ImageScreen(int32_t width, int32_t height, bool backdrop) {
    using namespace Engine;
    constexpr float kSide = 16, kRowStep = 14;
    Input::SetScreen(width, height, 0.0f);
    root = New<SceneObject>("canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    if (backdrop) {
      auto object = New<SceneObject>("backdrop");
      object->SetParent(root, false);
      auto rect = object->AddComponent<RectTransform>();
      rect->SetAnchorMin({0, 0});
      rect->SetAnchorMax({1, 1});
      auto picture = New<Sprite>();
      picture->texture = New<Texture>(256, 256, Bytes::Zeroed(256 * 256 * 4));
      object->AddComponent<Image>()->SetSprite(picture);
    }
    auto sprite = New<Sprite>();
    sprite->texture = New<Texture>(8, 8, Bytes::Zeroed(8 * 8 * 4));
    const int columns = static_cast<int>(static_cast<float>(width) / kSide);
    for (int i = 0; i < kImages; ++i) {
      auto object = New<SceneObject>("image");
      object->SetParent(root, false);
      auto rect = object->AddComponent<RectTransform>();
      rect->SetSizeDelta({kSide, kSide});
      rect->SetAnchoredPosition({static_cast<float>(i % columns) * kSide - (static_cast<float>(width) - kSide) / 2,
                                 static_cast<float>(i / columns) * kRowStep - static_cast<float>(height) / 2 + 10});
      object->AddComponent<Image>()->SetSprite(sprite);
    }
  }
  ~ImageScreen() { Engine::EngineObject::DestroyNow(root); }
  ImageScreen(const ImageScreen&) = delete;
  ImageScreen& operator=(const ImageScreen&) = delete;

  Engine::Ref<Engine::SceneObject> root;
};

}  // namespace Bench
