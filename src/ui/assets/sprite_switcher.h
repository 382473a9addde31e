#pragma once
// SpriteSwitcher: shows one sprite of a list on the object's image or sprite renderer, by index or by name, for
// pictures with variants (a cut-scene image per language, say).

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"

namespace Orrin::UI {

class SpriteSwitcher : public Engine::Component {
  ORRIN_CLASS(SpriteSwitcher, Engine::Component);

 public:
  SpriteSwitcher() = default;

  List<Ref<Engine::Sprite>> SpriteList;
  /// The index last shown; -1 for none.
  int32_t UseIndex = -1;

  /// Shows entry `nIndex` on the image and remembers it; an index outside the list does nothing.
  void Switch(int32_t nIndex);
  /// The same for the sprite renderer.
  void SwitchSpriteRenderer(int32_t nIndex);
  /// Shows the first sprite of exactly that name on the image; `UseIndex` stays.
  void SwitchSpriteByName(const std::string& name);

  void OnCreate() override;

 private:
  HOST_ONLY bool InList(int32_t index) const;
};

}  // namespace Orrin::UI
