/*
 * Turns text keys into the strings the start-up screen shows. A lookup goes from the static
 * GetText to the last created manager, which asks the config for the device language's resource
 * path, parses that resource on first use and keeps it for later lookups. The default texts are
 * read in OnCreate, so a lookup made before then gives back the bare key. I18NText sends its own
 * key through the same lookup.
 */
#include "updater/i18n.h"

#include "core/format.h"
#include "core/log.h"
#include "engine/assets/asset.h"
#include "engine/canvas/text.h"
#include "engine/scene/scene_object.h"
#include "platform/game_config.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

namespace {

constexpr const char* kDefaultTexts = "i18n/default";

/// A text resource parsed; none when it is missing or does not parse.
std::optional<Json> ReadTexts(const std::string& path) {
  try {
    return Json::Parse(Platform::GameConfig::ReadResource(path));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// --- I18NConfig -------------------------------------------------------------------------------------------------

void I18NConfig::Load() {
  // Each path lookup calls this, so the flag keeps later calls from filling the table again.
  if (_init) return;
  _init = true;
  using Engine::SystemLanguage;
  SupportedLanguages.Set(SystemLanguage::ChineseSimplified, "i18n/zh_CN");
  // Shares its path with simplified Chinese, and so the parsed texts too, since the manager caches
  // by path.
  SupportedLanguages.Set(SystemLanguage::Chinese, "i18n/zh_CN");
  // The blank at its end is part of the name the content ships under.
  SupportedLanguages.Set(SystemLanguage::ChineseTraditional, "i18n/zh_HK ");
  SupportedLanguages.Set(SystemLanguage::English, "i18n/en_US");
  SupportedLanguages.Set(SystemLanguage::Indonesian, "i18n/id_ID");
  SupportedLanguages.Set(SystemLanguage::Vietnamese, "i18n/vn_VN");
  SupportedLanguages.Set(SystemLanguage::Thai, "i18n/th_TH");
}

std::string I18NConfig::GetLanguageResPath(Engine::SystemLanguage language) {
  Load();
  const std::string* path = SupportedLanguages.TryGet(language);
  return path ? *path : std::string();
}

// --- I18NManager ------------------------------------------------------------------------------------------------

Ref<I18NManager> I18NManager::GetInstance() { return instance_.Lock(); }

void I18NManager::OnCreate() {
  instance_ = Weak<I18NManager>(this);
  std::optional<Json> texts = ReadTexts(kDefaultTexts);
  // JSON that parses but is no object counts as a failure as well, so that _default can be
  // searched by key.
  if (texts && texts->IsObject()) {
    _default = std::move(*texts);
  } else {
    ::Orrin::LogError("解析国际化文本文件失败 i18n/default");
    _default = Json::MakeObject();
  }
}

const Json& I18NManager::GetCurrStrings() {
  const std::string path = I18NConfig::GetLanguageResPath(Engine::Device::Language());
  if (path.empty()) return _default;
  if (const auto cached = _languages.find(path); cached != _languages.end()) return cached->second;
  std::optional<Json> texts = ReadTexts(path);
  // A failed read is not cached: the default serves this lookup and the next one tries the
  // resource again.
  if (!texts || !texts->IsObject()) return _default;
  // References into an unordered_map survive later insertions, so texts returned earlier stay
  // valid when another language is added.
  return _languages.emplace(path, std::move(*texts)).first->second;
}

std::string I18NManager::_GetText(const std::string& key) {
  const Json& current = GetCurrStrings();
  if (const Json* found = current.Find(key)) return TextOf(*found);
  // The same address means the default has just been searched, and a second search would miss too.
  if (&current != &_default) {
    if (const Json* found = _default.Find(key)) return TextOf(*found);
  }
  return key;
}

std::string I18NManager::GetText(const std::string& key) {
  const Ref<I18NManager> manager = GetInstance();
  if (!manager) {
    ::Orrin::LogWarning("国际化化异常:" + key);
    return key;
  }
  try {
    return manager->_GetText(key);
  } catch (const std::exception& failure) {
    ::Orrin::LogWarning(Format("国际化化异常 {0} - {1}", key, failure.what()));
    return key;
  }
}

// --- I18NText ---------------------------------------------------------------------------------------------------

std::string I18NText::Geti18nKey() { return _i18nKey; }

void I18NText::Seti18nKey(const std::string& key) {
  _i18nKey = key;
  SetText(key);
}

void I18NText::SetText(const std::string& key) {
  // Until OnCreate has found the component, a key written is only stored; OnStart shows it later.
  if (!_text) return;
  _text->SetText(key.empty() ? std::string() : I18NManager::GetText(key));
}

void I18NText::OnCreate() {
  if (Ref<Engine::SceneObject> owner = Owner()) _text = owner->FindComponent<Engine::Text>();
}

void I18NText::OnStart() { SetText(_i18nKey); }

}  // namespace Orrin::HotUpdate
