/*
 * Checks name and index look-ups in sprite and template lists, and a switcher that shows one
 * sprite of its list on an image or a sprite renderer. The asset lists keep a name table beside
 * the list: enabling builds it, or the first look-up does when that has not happened yet. Index
 * and count read the list directly, so an added sprite is found by index at once but by name only
 * after the next enable. Bad entries are reported through the log, which the tests capture and
 * compare.
 */
#include "ui/assets/asset_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/log.h"
#include "engine/canvas/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "ui/assets/sprite_switcher.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

Ref<Sprite> Named(const std::string& name) {
  auto sprite = New<Sprite>();
  sprite->SetName(name);
  return sprite;
}

/// Collects the errors logged while it lives.
class ErrorLog {
 public:
  // The member listener_ is already initialised when this body runs, and the destructor passes the
  // same object to take it off again.
  ErrorLog() { AddLogListener(listener_); }
  ~ErrorLog() { RemoveLogListener(listener_); }
  std::vector<std::string> errors;

 private:
  LogListener listener_{[this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(message);
  }};
};

TEST(SpriteAssets, FirstOfEqualNamesWinsAndAddedSpritesWaitForTheNextEnable) {
  auto assets = New<SpriteAssets>();
  assets->SetName("icons");
  const auto first = Named("a");
  const auto second = Named("a");
  const auto other = Named("b");
  // The list holds a null at index 1 and a second "a" at index 2, so enabling logs two errors in
  // that order and still goes on to register "b".
  assets->m_SpriteList.AddRange({first, nullptr, second, other});
  {
    ErrorLog log;
    assets->OnEnable();
    EXPECT_EQ(log.errors, (std::vector<std::string>{"[icons]SpriteAsset中有Sprite为空！",
                                                    "[icons]SpriteAsset中已存在名叫[a]的Sprite！"}));
  }
  EXPECT_EQ(assets->GetSpriteByName("a"), first);
  EXPECT_EQ(assets->GetSpriteByName("b"), other);
  // Names are matched by exact case.
  EXPECT_FALSE(assets->GetSpriteByName("A"));
  // The count is that of the list, so the null and the duplicate are included.
  EXPECT_EQ(assets->GetSpriteCount(), 4);

  const auto added = Named("c");
  assets->AddSpriteList(List<Ref<Sprite>>{added});
  EXPECT_EQ(assets->GetSpriteByIndex(4), added);
  // The name table exists already, so a look-up does not rebuild it and "c" stays unknown until
  // OnEnable runs again.
  EXPECT_FALSE(assets->GetSpriteByName("c"));
  assets->OnEnable();
  EXPECT_EQ(assets->GetSpriteByName("c"), added);
  // The list now has five entries and 4 is the last valid index. An index past the end throws,
  // whereas an unknown name returns null.
  EXPECT_THROW(assets->GetSpriteByIndex(5), RangeError);
}

TEST(SpriteAssets, ANeverEnabledAssetIsEnabledByItsFirstLookUpAndAnAbsentListIsMade) {
  auto assets = New<SpriteAssets>();
  const auto sprite = Named("x");
  // With no list at all, the count is 0 and a look-up finds nothing. AddSpriteList then creates
  // the list before adding to it.
  assets->m_SpriteList = nullptr;
  EXPECT_EQ(assets->GetSpriteCount(), 0);
  EXPECT_FALSE(assets->GetSpriteByName("x"));
  assets->AddSpriteList(List<Ref<Sprite>>{sprite});
  EXPECT_EQ(assets->GetSpriteCount(), 1);

  // A second asset is needed because the first has already been looked up. Here OnEnable is never
  // called, so the sprite can only be found if the look-up builds the table itself.
  auto fresh = New<SpriteAssets>();
  fresh->m_SpriteList.Add(sprite);
  EXPECT_EQ(fresh->GetSpriteByName("x"), sprite);
}

TEST(TemplateAssets, FindsTemplatesByNameAndIndex) {
  Time::SetClock(std::make_unique<SteppedClock>(0.1));
  auto assets = New<TemplateAssets>();
  assets->SetName("backgrounds");
  const auto forest = New<SceneObject>("forest");
  const auto copy = New<SceneObject>("forest");
  assets->m_TemplateList.AddRange({forest, copy});
  // The log must be listening before the first look-up, since that is when the table is built and
  // the duplicate "forest" reported.
  ErrorLog log;
  EXPECT_EQ(assets->GetTemplateByName("forest"), forest);
  EXPECT_EQ(log.errors.size(), 1u);
  // The duplicate loses only its name: the second template can still be reached by index.
  EXPECT_EQ(assets->GetTemplateByIndex(1), copy);
  EXPECT_EQ(assets->GetTemplateCount(), 2);
  EXPECT_FALSE(assets->GetTemplateByName("desert"));
}

TEST(SpriteSwitcher, SwitchesByIndexOrNameAndIgnoresIndicesOutsideTheList) {
  Time::SetClock(std::make_unique<SteppedClock>(0.1));
  auto object = New<SceneObject>("picture");
  object->AddComponent<RectTransform>();
  auto image = object->AddComponent<Image>();
  auto renderer = object->AddComponent<SpriteRenderer>();
  const auto zh = Named("zh");
  const auto en = Named("en");
  const auto placeholder = Named("placeholder");
  image->SetSprite(placeholder);
  auto switcher = object->AddComponent<SpriteSwitcher>();
  EXPECT_EQ(image->GetSprite(), placeholder);  // -1 at creation shows nothing
  switcher->SpriteList.AddRange({zh, en});

  switcher->Switch(1);
  EXPECT_EQ(image->GetSprite(), en);
  EXPECT_EQ(switcher->UseIndex, 1);
  // The list has two sprites, so 2 is the first index past the end and -1 lies before the start.
  // Both are ignored without an error, and the image, the renderer and UseIndex keep what they
  // had.
  for (int32_t outside : {2, -1}) {
    switcher->Switch(outside);
    switcher->SwitchSpriteRenderer(outside);
    EXPECT_EQ(image->GetSprite(), en);
    EXPECT_EQ(switcher->UseIndex, 1);
    EXPECT_FALSE(renderer->sprite);
  }
  switcher->SwitchSpriteByName("zh");
  EXPECT_EQ(image->GetSprite(), zh);
  // Switching by name changes the picture but not UseIndex: "zh" is at index 0, yet the value
  // stays 1. UseIndex therefore does not always tell which sprite is shown.
  EXPECT_EQ(switcher->UseIndex, 1);
  switcher->SwitchSpriteByName("ZH");
  EXPECT_EQ(image->GetSprite(), zh);
  switcher->SwitchSpriteRenderer(0);
  EXPECT_EQ(renderer->sprite, zh);
  // The renderer's switch writes the same UseIndex as the image's switch, so it holds the last
  // accepted index of either.
  EXPECT_EQ(switcher->UseIndex, 0);
}

}  // namespace
}  // namespace Orrin::UI
