#pragma once
// Settings: the application's configuration, read from the package's `settings.json` and overridden one key at a
// time from the command line (`--set KEY=VALUE`).
//
// The settings are the one home of key strings, endpoints, ids, the application's version and the overrides for
// device facts; nothing of the kind lives in the code. Values are read as texts, whatever their JSON type (numbers in
// their decimal form, booleans as "true" and "false"). A key is looked up as it stands first, and then as a path of
// nested objects, so that "web.trustedCertificates" finds {"web": {"trustedCertificates": "..."}} too.
//
// Values may be secrets: nothing here logs one, and callers must not either.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// Keys that the engine itself reads.
namespace SettingKeys {
/// The application's version text.
inline constexpr std::string_view kVersion = "version";
/// The application's identifier ("com.example.game") and its shown name.
inline constexpr std::string_view kIdentifier = "identifier";
inline constexpr std::string_view kProductName = "productName";
/// A language name ("English", "ChineseSimplified") or code ("en", "zh-CN") that replaces the system's.
inline constexpr std::string_view kLanguage = "device.language";
/// System memory in megabytes, replacing what the machine reports.
inline constexpr std::string_view kMemory = "device.memory";
/// A PEM file of the certificates that HTTPS and TLS trust in place of the system's; relative to the package.
inline constexpr std::string_view kTrustedCertificates = "web.trustedCertificates";
/// The port the mail client connects to unless a caller names one; 25 when unset.
inline constexpr std::string_view kMailPort = "mail.port";
}  // namespace SettingKeys

class Settings {
 public:
  /// Replaces the settings by those of `packageFolder`/settings.json; a missing file gives no settings. Throws
  /// `FormatError` when the file is not a JSON object, `IoError` when it cannot be read. Overrides are kept.
  HOST_ONLY static void Load(std::string_view packageFolder);
  /// Replaces the settings by a JSON object's text; throws `FormatError` when it is none. Overrides are kept.
  HOST_ONLY static void LoadText(std::string_view json);
  /// Sets one key above whatever the file says.
  HOST_ONLY static void Override(std::string_view key, std::string value);
  /// Applies "KEY=VALUE"; throws `ArgumentError` when there is no "=" or the key is empty.
  HOST_ONLY static void ApplyOverride(std::string_view assignment);
  /// Forgets the file's settings and every override.
  HOST_ONLY static void Clear();
  /// The package folder the settings came from; empty before `Load`.
  static std::string PackageFolder();

  static bool Has(std::string_view key);
  /// The value as a text, absent when the key is not set (or is JSON null, an array or an object).
  static std::optional<std::string> Get(std::string_view key);
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  /// The value as a decimal integer; `fallback` when unset or not one.
  static int64_t GetInteger(std::string_view key, int64_t fallback = 0);
  /// "true", "1", "yes" (any case) are true, "false", "0", "no" false; anything else gives `fallback`.
  static bool GetBool(std::string_view key, bool fallback = false);
  /// A path setting: absolute as it stands, relative to the package folder otherwise; absent when unset.
  static std::optional<std::string> GetPath(std::string_view key);
};

}  // namespace Engine
