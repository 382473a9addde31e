#pragma once
// The game configuration shipped with the application ("game_config", a JSON object), and the deep links that
// the Android activity reports.

#include <optional>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Platform {

/// Key-value access to the "game_config" resource, read once.
class NO_HOOKS GameConfig : public Object {
  ORRIN_CLASS(GameConfig, Object);

 public:
  GameConfig();

  /// The single instance, made on the first call.
  static Ref<GameConfig> Instance();

  /// The value as text: texts unchanged, numbers in decimal, booleans "True" or "False", null as "";
  /// `defaultValue`, which may be absent, when the key is.
  std::optional<std::string> TryGetString(const std::string& key, const std::optional<std::string>& defaultValue);
  /// The value as a bool: numbers are true when non-zero, the texts "true" and "false" in any case, null false.
  /// `FormatError` for any other text.
  bool TryGetBool(const std::string& key, bool defaultValue);

  /// The text of a built-in resource; `IoError` when the package has none of that name.
  HOST_ONLY static std::string ReadResource(const std::string& name);

 private:
  HOST_ONLY Json gameConfig;
};

/// The deep links the activity has reported, oldest first; readers take entries out themselves.
class NO_HOOKS DeepLink : public Object {
  ORRIN_CLASS(DeepLink, Object);
  DeepLink() = delete;

 public:
  static void AddDeepLink(const std::string& deeplink);
  /// The list itself, not a copy.
  static List<std::string> GetDeepLink();
};

}  // namespace Orrin::Platform
