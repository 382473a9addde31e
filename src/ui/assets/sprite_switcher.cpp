/*
 * Picks a sprite from the list and puts it on the object's image or sprite renderer, checking
 * indices before use.
 */
#include "ui/assets/sprite_switcher.h"

#include "engine/canvas/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

bool SpriteSwitcher::InList(int32_t index) const {
  return !SpriteList.IsNull() && index >= 0 && index < SpriteList.Count();
}

void SpriteSwitcher::Switch(int32_t nIndex) {
  HOOK(Switch, nIndex);
  if (!InList(nIndex)) return;
  // The index is remembered even when the object has no image to show it on.
  UseIndex = nIndex;
  if (auto image = Owner()->FindComponent<Engine::Image>()) image->SetSprite(SpriteList[nIndex]);
}

void SpriteSwitcher::SwitchSpriteRenderer(int32_t nIndex) {
  HOOK(SwitchSpriteRenderer, nIndex);
  if (!InList(nIndex)) return;
  UseIndex = nIndex;
  if (auto renderer = Owner()->FindComponent<Engine::SpriteRenderer>()) renderer->sprite = SpriteList[nIndex];
}

void SpriteSwitcher::SwitchSpriteByName(const std::string& name) {
  HOOK(SwitchSpriteByName, name);
  if (SpriteList.IsNull()) return;
  for (const Ref<Engine::Sprite>& sprite : SpriteList) {
    // Null entries are skipped, and a name that is not found leaves the picture alone.
    if (sprite && sprite->Name() == name) {
      if (auto image = Owner()->FindComponent<Engine::Image>()) image->SetSprite(sprite);
      return;
    }
  }
}

// Applies the index set in the content, on the image only; the default -1 fails InList, so the
// picture stays as it is.
void SpriteSwitcher::OnCreate() {
  HOOK(OnCreate);
  Switch(UseIndex);
}

}  // namespace Orrin::UI
