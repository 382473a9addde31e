#pragma once
// The start-up texts, before the scripts and their localisation exist: JSON text resources from key to text, one
// per device language ("i18n/en_US", ...) and a default ("i18n/default"). A key missing in the device's language
// comes from the default; a key missing there too is shown as itself.

#include <optional>
#include <string>
#include <unordered_map>

#include "core/json.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/device/device.h"
#include "engine/scene/component.h"

namespace Engine {
class Text;
}

namespace Orrin::HotUpdate {

/// Which text resource serves which device language.
class I18NConfig : public Object {
  ORRIN_CLASS(I18NConfig, Object);
  I18NConfig() = delete;

 public:
  /// The resource path of a device language; empty for a language without one.
  static std::string GetLanguageResPath(Engine::SystemLanguage language);
  /// Fills the table, once.
  static void Load();

  static inline Map<Engine::SystemLanguage, std::string> SupportedLanguages{};

 private:
  static inline bool _init = false;
};

/// Holds the start-up texts; the scene's first component to need them.
class I18NManager : public Engine::Component {
  ORRIN_CLASS(I18NManager, Component);

 public:
  I18NManager() = default;

  /// The last created manager.
  PROPERTY static Ref<I18NManager> GetInstance();
  /// The text of `key` in the device's language; the key itself, with a warning, while there is no manager.
  static std::string GetText(const std::string& key);
  std::string _GetText(const std::string& key);

  /// The texts of the device's language: a cached map, the resource parsed, or the default.
  HOST_ONLY const Json& GetCurrStrings();

 protected:
  void OnCreate() override;

 private:
  static inline Weak<I18NManager> instance_;
  HOST_ONLY Json _default = Json::MakeObject();
  HOST_ONLY std::unordered_map<std::string, Json> _languages;
};

/// Shows the text of one key on the text component of its object.
class I18NText : public Engine::Component {
  ORRIN_CLASS(I18NText, Component);

 public:
  I18NText() = default;

  /// A write shows the new key's text at once.
  PROPERTY std::string Geti18nKey();
  PROPERTY void Seti18nKey(const std::string& key);
  /// Shows the text of `key`; an empty key shows empty text.
  void SetText(const std::string& key);

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  STORED std::string _i18nKey;
  Ref<Engine::Text> _text;
};

}  // namespace Orrin::HotUpdate
