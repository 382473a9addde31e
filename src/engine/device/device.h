#pragma once
// Device: what the machine says about itself, and the services of its desktop (clipboard, URL opener).
//
// Every fact is read from the system as it is; the settings may replace the language and the memory size
// (`SettingKeys::kLanguage`, `kMemory`), so that content can be tried as it looks on other devices. The clipboard
// and the URL opener go through a `DesktopServices` back end: the program installs the window system's, tests a
// recording one; without one the clipboard is kept in the process and URLs are only logged.

#include <cstdint>
#include <memory>
#include <string>

#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/math/rect.h"

namespace Engine {

/// The engine's numbers for languages; scripts and stored settings use them.
enum class SystemLanguage : int32_t {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
};

/// How the screen is held, by the numbers scripts read.
enum class ScreenOrientation : int32_t {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
};

/// Battery states by the numbers scripts read.
enum class BatteryStatus : int32_t { Unknown = 0, Charging = 1, Discharging = 2, NotCharging = 3, Full = 4 };

/// The desktop's clipboard and URL opener. Called on the main thread.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  virtual std::string GetClipboard() = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  /// Reached through `Application::OpenUrl`, which hands over web addresses alone.
  virtual void OpenUrl(const std::string& url) = 0;
};

class Device {
 public:
  /// The machine's model ("PC" when it does not say).
  static std::string Model();
  /// The machine's network name.
  static std::string Name();
  /// The operating system with its version: "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))".
  static std::string OperatingSystem();
  /// A stable identifier of this machine, 32 hexadecimal digits; the same for every run.
  static std::string UniqueIdentifier();
  static int32_t ProcessorCount();
  /// The processor's model name.
  static std::string ProcessorType();
  /// Memory in megabytes, or the setting that replaces it.
  static int32_t SystemMemoryMegabytes();
  /// Charge from 0 to 1, or -1 without a battery.
  static float BatteryLevel();
  static BatteryStatus GetBatteryStatus();
  /// The system's language (from the setting, else the locale's environment), `Unknown` when it is none of the
  /// engine's.
  static SystemLanguage Language();
  /// The language of a name or code: "English", "en", "en_US.UTF-8", "zh-TW"; `Unknown` for others.
  static SystemLanguage LanguageFromName(std::string_view name);
  /// The locale's region code ("US" for "en_US.UTF-8"); empty when the locale has none.
  static std::string RegionCode();
  /// The time zone's name ("Europe/Paris"), "UTC" when the system does not say.
  static std::string TimeZone();

  /// How the screen is held: a desktop window wider than high is held landscape, the other way up portrait.
  static ScreenOrientation Orientation();
  /// The part of the screen that nothing covers, in pixels from the lower left: all of a desktop window.
  static Rect SafeArea();

  static std::string GetClipboard();
  static void SetClipboard(const std::string& text);

  /// Installs the desktop services; null goes back to the in-process ones.
  HOST_ONLY static void SetDesktopServices(std::shared_ptr<DesktopServices> services);
  HOST_ONLY static std::shared_ptr<DesktopServices> GetDesktopServices();
};

}  // namespace Engine
