// The start-up texts by device language, and the loading preview's choice of variant.

#include "engine/canvas/text.h"
#include "engine/device/settings.h"
#include "updater/i18n.h"
#include "updater/load_prevewer.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

class StartupTexts : public UpdaterTest {
 protected:
  void SetUp() override {
    Put("resources/i18n/en_US.json", R"({"title": "Welcome"})");
    Put("resources/i18n/id_ID.json", R"(["not", "a", "map"])");
    Pack(Description({"http://127.0.0.1:9"}));
  }
};

TEST_F(StartupTexts, TheDeviceLanguageFallsBackToTheDefaultsAndAMissingKeyShowsItself) {
  // Before any manager exists the key comes back, with a warning.
  EXPECT_EQ(I18NManager::GetText("title"), "title");
  EXPECT_EQ(LogLines("国际化化异常:title").size(), 1u);

  auto object = New<Engine::SceneObject>("texts");
  object->AddComponent<I18NManager>();
  struct Case {
    const char* language;
    const char* key;
    const char* expected;
  };
  for (const Case& c : {Case{"English", "title", "Welcome"}, Case{"English", "load_configuration", "Loading"},
                        Case{"Thai", "title", "title"}, Case{"Thai", "load_configuration", "Loading"},
                        Case{"ChineseTraditional", "load_configuration", "Loading"},
                        Case{"Indonesian", "load_configuration", "Loading"}, Case{"German", "nothing", "nothing"}}) {
    Engine::Settings::Override("device.language", c.language);
    EXPECT_EQ(I18NManager::GetText(c.key), c.expected) << c.language << " " << c.key;
  }
  EXPECT_EQ(I18NConfig::GetLanguageResPath(Engine::SystemLanguage::ChineseTraditional), "i18n/zh_HK ");
  EXPECT_EQ(I18NConfig::GetLanguageResPath(Engine::SystemLanguage::German), "");

  // A text component shows its key's text, at start and whenever the key changes.
  Engine::Settings::Override("device.language", "English");
  auto label = New<Engine::SceneObject>("label");
  auto text = label->AddComponent<Engine::Text>();
  auto localised = label->AddComponent<I18NText>();
  localised->Seti18nKey("title");
  EXPECT_EQ(text->GetText(), "Welcome");
  localised->SetText("");
  EXPECT_EQ(text->GetText(), "");
}

/// The preview looks its group up on a thread of its own.
class PreviewThreaded : public UpdaterTest {};

TEST_F(PreviewThreaded, ThePreviewShowsTheVariantOfTheAddressGroupOrTheFirstOnceItsPatienceRunsOut) {
  struct Case {
    const char* loginHost;
    int32_t shown;
    bool waitsItsPatience;
  };
  // A host in no group answers -1, so the preview waits its full patience; a host that cannot be looked up
  // makes the lookup fail, which shows the second variant as soon as it has.
  for (const Case& c : {Case{"127.0.0.1", 0, true}, Case{"", 1, false}}) {
    Engine::Settings::LoadText(std::string(R"({"login.host": ")") + c.loginHost + "\"}");
    const float start = Engine::Time::Real();
    auto preview = New<Engine::SceneObject>("preview");
    Ref<Engine::SceneObject> variants[2] = {New<Engine::SceneObject>("first"), New<Engine::SceneObject>("second")};
    for (const Ref<Engine::SceneObject>& variant : variants) {
      variant->SetParent(preview, false);
      variant->SetActive(false);
    }
    preview->AddComponent<LoadPrevewer>();
    ASSERT_TRUE(FramesUntil([&] { return variants[c.shown]->IsActiveSelf(); })) << c.loginHost;
    EXPECT_FALSE(variants[1 - c.shown]->IsActiveSelf());
    EXPECT_EQ(Engine::Time::Real() - start >= LoadPrevewer::kPatienceSeconds, c.waitsItsPatience) << c.loginHost;
    Engine::EngineObject::DestroyNow(preview);
  }
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
