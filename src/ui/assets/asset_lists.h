#pragma once
// Content assets that hold a list of sprites or of scene-object templates and find them by index or by name.
//
// The name map is rebuilt when the asset is enabled; the engine has no load callback for data assets, so the
// first look-up by name enables an asset that never was. Entries added later are found by index at once and by
// name only after the next `OnEnable`.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/scene/scene_object.h"

namespace Orrin::UI {

class SpriteAssets : public Engine::DataAsset {
  ORRIN_CLASS(SpriteAssets, Engine::DataAsset);

 public:
  SpriteAssets() = default;

  /// In editor order.
  List<Ref<Engine::Sprite>> m_SpriteList;
  Map<std::string, Ref<Engine::Sprite>> m_SpriteMaps;

  /// Rebuilds the name map in list order: empty entries and later sprites of a taken name are logged and skipped.
  void OnEnable();
  /// Appends to the list (making it when absent); the name map stays as it is.
  void AddSpriteList(const List<Ref<Engine::Sprite>>& spriteList);
  int32_t GetSpriteCount();
  /// Throws `RangeError` outside the list.
  Ref<Engine::Sprite> GetSpriteByIndex(int32_t index);
  /// Null when the map has no sprite of that name.
  Ref<Engine::Sprite> GetSpriteByName(const std::string& name);

 private:
  bool enabled_ = false;
};

class TemplateAssets : public Engine::DataAsset {
  ORRIN_CLASS(TemplateAssets, Engine::DataAsset);

 public:
  TemplateAssets() = default;

  List<Ref<Engine::SceneObject>> m_TemplateList;
  Map<std::string, Ref<Engine::SceneObject>> m_TemplateMaps;

  void OnEnable();
  void AddTemplateList(const List<Ref<Engine::SceneObject>>& templateList);
  int32_t GetTemplateCount();
  Ref<Engine::SceneObject> GetTemplateByIndex(int32_t index);
  Ref<Engine::SceneObject> GetTemplateByName(const std::string& name);

 private:
  bool enabled_ = false;
};

}  // namespace Orrin::UI
