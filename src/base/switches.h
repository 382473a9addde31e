#pragma once
// Shared state between the host and the scripts: the feature switches, the hidden tap code that unlocks the
// diagnostic dump, and the language hooks through which host code translates texts.

#include <cstdint>
#include <optional>
#include <string>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::Base {

/// Process-wide switches that scripts (and the skill preview) set and host code reads; all off at start. Main thread.
class Config : public Object {
  ORRIN_CLASS(Config, Object);

 public:
  Config() = default;

  static inline bool EnableMoveAttackBehaviour = false;
  static inline bool EnableDimEffect = false;
  static inline bool EnableCrazingBehaviour = false;
  static inline bool EnableHttpDownloadLog = false;
};

/// A hidden code of taps on the left (1), middle (2) and right (3) third of the screen, polled once per frame. Each
/// step after the first must follow the previous matched one within a second; a wrong third neither counts nor
/// resets.
class DebugSecret : public Object {
  ORRIN_CLASS(DebugSecret, Object);

 public:
  static constexpr float kStepWindowSeconds = 1.0f;
  static constexpr int32_t kThirds = 3;

  explicit DebugSecret(List<int32_t> code);

  /// One poll; true once the whole code was entered, until `Reset`.
  bool Check();
  /// Starts over; the time of the last step stays.
  void Reset();
  bool IsChecked();

  List<int32_t> keys;
  int32_t rate = 0;
  float lastTime = 0.0f;
  bool matched = false;
};

using GetLangHandler = Callback<std::optional<std::string>(int32_t langId, std::optional<std::string> lang,
                                                           std::optional<std::string> defaultString)>;
using GetUseLangHandler = Callback<std::optional<std::string>()>;
using TranslateHandler = Callback<std::optional<std::string>(Ref<Engine::SceneObject> sceneObject)>;

}  // namespace Orrin::Base

namespace Orrin::Common {

/// The language hooks: localisation lives in the scripts, which fill these; host code calls through them.
class GameSchemeProxy : public Object {
  ORRIN_CLASS(GameSchemeProxy, Object);

 public:
  static inline Base::GetLangHandler OnGetLang;
  static inline Base::GetUseLangHandler OnGetUseLang;
  static inline Base::TranslateHandler OnTranslateSceneObject;
  static inline Base::TranslateHandler OnSetFontSize;

  class Lang : public Object {
    ORRIN_CLASS(Lang, Object);

   public:
    /// The hook's text; null without a hook, even when a default is given.
    static std::optional<std::string> Get(int32_t key, std::optional<std::string> lang,
                                          std::optional<std::string> defaultString);
    /// The language in use, or null without a hook.
    static std::optional<std::string> GetUseLang();
  };

  class LangUtil : public Object {
    ORRIN_CLASS(LangUtil, Object);

   public:
    static void TranslateSceneObject(const Ref<Engine::SceneObject>& sceneObject);
    static void SetFontSize(const Ref<Engine::SceneObject>& sceneObject);
  };
};

}  // namespace Orrin::Common
