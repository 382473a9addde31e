#pragma once
// Device probes for the UI: the screen notch and the safe area (NotchHelper), the phone maker's Android flavour
// (Rom), the frame rate over half-second windows (FPSUtility, FPSCounter) and the soft keyboard's height
// (VirtualKeyboard). They live in the top-level namespace `Utility`, apart from the client's classes of that name.
// Everything runs on the main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/java/java.h"
#include "engine/math/rect.h"
#include "engine/scene/component.h"
#include "platform/fps_utility.h"

namespace Utility {

using Orrin::List;
using Orrin::Ref;

/// Finds a notch or display cutout and gives the rectangle the UI must keep inside.
class NotchHelper : public Engine::Component {
  ORRIN_CLASS(NotchHelper, Component);

 public:
  static constexpr int32_t VIVO_NOTCH = 32;
  static constexpr int32_t VIVO_FILLET = 8;
  static constexpr int32_t FLAG_FULLSCREEN = 1024;
  static constexpr int32_t LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES = 1;
  static constexpr const char* WINDOW_SERVICE = "window";
  /// The first Android version with a cutout interface.
  static constexpr int32_t kAndroidP = 28;

  static inline Ref<Engine::JavaObject> activity;
  /// The inset, in pixels, on the notch's side in landscape.
  static inline int32_t OFFSET = 80;
  static inline bool isNotch = false;
  static inline std::optional<bool> hasNotch;
  static inline Engine::Rect safeArea;

  static void Init();
  /// Texts handed here are dropped.
  static void Log(const std::string& str);
  static Engine::Rect GetSafeArea();
  /// Probed once per process.
  static bool hasNotchScreen();
  static void SetOffset(int32_t offset);
  /// The display cutout, or null.
  static Ref<Engine::JavaObject> isAndroidP();
  /// The Android API level from the operating system's description; 0 when it says none.
  static int32_t getSystemVersion();
  static int32_t getInt(const std::string& key);
  static bool hasNotchAtHuawei();
  static bool hasNotchAtOPPO();
  static bool hasNotchAtVivo();
  static bool isXiaomi();
  static List<int32_t> getNotchSize_huawei();
  static void ForceFullScreen();
  static void ForceAndroidPFullScreen();
  /// True when the user hides the notch: the display is shorter than the screen.
  static bool IsNotchSwitchOpen();
  static int32_t GetScreenHeight();
  static int32_t GetScreenWidth();
  static int32_t GetDisplayHeight();
  static int32_t GetDisplayWidth();
  static int32_t GetStatusbarHeight();
  static int32_t GetKeyboardHeight();
  static int32_t GetWindowVisibleBottom();
};

/// Names the phone maker's Android flavour from the system properties.
class Rom : public Orrin::Object {
  ORRIN_CLASS(Rom, Object);
  Rom() = delete;

 public:
  static constexpr const char* TAG = "Rom";
  static constexpr const char* ROM_MIUI = "MIUI";
  static constexpr const char* ROM_EMUI = "EMUI";
  static constexpr const char* ROM_FLYME = "FLYME";
  static constexpr const char* ROM_OPPO = "OPPO";
  static constexpr const char* ROM_SMARTISAN = "SMARTISAN";
  static constexpr const char* ROM_VIVO = "VIVO";
  static constexpr const char* ROM_QIKU = "QIKU";
  static constexpr const char* KEY_VERSION_MIUI = "ro.miui.ui.version.name";
  static constexpr const char* KEY_VERSION_EMUI = "ro.build.version.emui";
  static constexpr const char* KEY_VERSION_OPPO = "ro.build.version.opporom";
  static constexpr const char* KEY_VERSION_VIVO = "ro.vivo.os.version";
  static constexpr const char* KEY_VERSION_SMARTISAN = "ro.smartisan.version";

  /// The flavour found; absent until probed, "" when none matched.
  static inline std::optional<std::string> sName;
  /// The last property the probe read.
  static inline std::optional<std::string> sVersion;

  static void Log(const std::string& str);
  static bool check(const std::string& rom);
  static bool isMiui();
  static bool isEmui();
  static bool isOppo();
  static bool isVivo();
  static bool isSmartisan();
  static bool isFlyme();
  static bool is360();
  static std::optional<std::string> getName();
  static std::optional<std::string> getVersion();
  /// The property's value from the system's "getprop"; absent when it gives nothing.
  static std::optional<std::string> getProp(const std::string& name);
};

/// Drives an `FPSUtility` from the frame loop.
class FPSCounter : public Engine::Component {
  ORRIN_CLASS(FPSCounter, Component);

 public:
  FPSCounter();
  Ref<FPSUtility> fpsUtility;

  void Clean();
  PROPERTY uint32_t GetcurrentFps();
  uint32_t GetMinFps();
  uint32_t GetMaxFps();
  uint32_t GetFpsCount();
  uint32_t GetTotalFps();

 protected:
  void OnStart() override;
  void OnUpdate() override;
};

enum class KeyboardError : int32_t { Unknown = 0, OK = 1, NoEngineView = 2, NoDialog = 3, NoDecor = 4 };

struct KeyboardInfo {
  ORRIN_VALUE(KeyboardInfo);
  int32_t screenHeight = 0;
  int32_t graphicHeight = 0;
  int32_t decorHeight = 0;
  int32_t visibleDisplayHeight = 0;
  KeyboardError error = KeyboardError::Unknown;
};

/// The soft keyboard's height.
class VirtualKeyboard : public Orrin::Object {
  ORRIN_CLASS(VirtualKeyboard, Object);
  VirtualKeyboard() = delete;

 public:
  /// The screen's height (divided by `screenResolutionFactor`) less the visible part, plus the input dialog's
  /// height with `includeInput`. Missing objects are reported in `keyboardInfo.error`; Java failures go through.
  static int32_t GetHeight(OUT KeyboardInfo& keyboardInfo, bool includeInput, const std::string& inputDlgFiledName,
                           float screenResolutionFactor);
};

}  // namespace Utility
