/*
 * Keeps two asset lists, sprites and templates, that are read by index or by name. Names are
 * looked up in a map that OnEnable builds from the list, or that the first lookup by name builds
 * when OnEnable has not run.
 */
#include "ui/assets/asset_lists.h"

#include "core/log.h"

namespace Orrin::UI {
namespace {

/// Fills `map` from `list` in order; the first of equal names wins.
template <class T, class EmptyText, class TakenText>
void RebuildNames(const List<Ref<T>>& list, Map<std::string, Ref<T>>& map, EmptyText emptyText, TakenText takenText) {
  if (map.IsNull()) map = Map<std::string, Ref<T>>();
  // Clearing first keeps a second run from reporting the names of the first as duplicates. From A,
  // null, a second A and B, the map gets the first A and B, and two errors are logged.
  map.Clear();
  if (list.IsNull()) return;
  for (const Ref<T>& item : list) {
    if (!item) {
      LogError(emptyText());
    } else if (map.ContainsKey(item->Name())) {
      LogError(takenText(item->Name()));
    } else {
      map.Set(item->Name(), item);
    }
  }
}

template <class T>
void Append(List<Ref<T>>& list, const List<Ref<T>>& added) {
  // The list is created even when there is nothing to add.
  if (list.IsNull()) list = List<Ref<T>>();
  if (added.IsNull()) return;
  for (const Ref<T>& item : added) list.Add(item);
}

template <class T>
Ref<T> ByName(const Map<std::string, Ref<T>>& map, const std::string& name) {
  if (map.IsNull()) return nullptr;
  const Ref<T>* found = map.TryGet(name);
  return found ? *found : nullptr;
}

}  // namespace

void SpriteAssets::OnEnable() {
  HOOK(OnEnable);
  enabled_ = true;
  RebuildNames(
      m_SpriteList, m_SpriteMaps, [&] { return "[" + Name() + "]SpriteAsset中有Sprite为空！"; },
      [&](const std::string& sprite) { return "[" + Name() + "]SpriteAsset中已存在名叫[" + sprite + "]的Sprite！"; });
}

// Only the list grows here; the map takes in the new names when OnEnable next rebuilds it.
void SpriteAssets::AddSpriteList(const List<Ref<Engine::Sprite>>& spriteList) {
  HOOK(AddSpriteList, spriteList);
  Append(m_SpriteList, spriteList);
}

int32_t SpriteAssets::GetSpriteCount() {
  HOOK(GetSpriteCount);
  return m_SpriteList.IsNull() ? 0 : m_SpriteList.Count();
}

Ref<Engine::Sprite> SpriteAssets::GetSpriteByIndex(int32_t index) {
  HOOK(GetSpriteByIndex, index);
  return m_SpriteList[index];
}

Ref<Engine::Sprite> SpriteAssets::GetSpriteByName(const std::string& name) {
  HOOK(GetSpriteByName, name);
  // Covers a lookup that comes before OnEnable, which sets the flag, so later lookups go straight
  // to the map.
  if (!enabled_) OnEnable();
  return ByName(m_SpriteMaps, name);
}

// The same rules as for the sprites, with a list, map and flag of its own.
void TemplateAssets::OnEnable() {
  HOOK(OnEnable);
  enabled_ = true;
  RebuildNames(
      m_TemplateList, m_TemplateMaps, [&] { return "[" + Name() + "]TemplateAsset中有Template为空！"; },
      [&](const std::string& name) { return "[" + Name() + "]TemplateAsset中已存在名叫[" + name + "]的Template！"; });
}

void TemplateAssets::AddTemplateList(const List<Ref<Engine::SceneObject>>& templateList) {
  HOOK(AddTemplateList, templateList);
  Append(m_TemplateList, templateList);
}

int32_t TemplateAssets::GetTemplateCount() {
  HOOK(GetTemplateCount);
  return m_TemplateList.IsNull() ? 0 : m_TemplateList.Count();
}

Ref<Engine::SceneObject> TemplateAssets::GetTemplateByIndex(int32_t index) {
  HOOK(GetTemplateByIndex, index);
  return m_TemplateList[index];
}

Ref<Engine::SceneObject> TemplateAssets::GetTemplateByName(const std::string& name) {
  HOOK(GetTemplateByName, name);
  if (!enabled_) OnEnable();
  return ByName(m_TemplateMaps, name);
}

}  // namespace Orrin::UI
