#pragma once
// Preferences: small typed values that survive between runs, stored in the persistent data folder.
//
//   Preferences::SetString("filesVer", url);
//   int32_t last = Preferences::GetInt("last_role_id", 0);     // missing, or not an int: the default
//
// A key holds one value of one type; setting it with another type replaces both. Changes are written at the start
// of the next frame (many changes in one frame cost one write), by `Save`, and when the program ends; each write
// replaces the file atomically, so a crash leaves the old content or the new. A damaged file is set aside with a
// warning, and the preferences start empty. Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class Preferences {
 public:
  static void SetInt(const std::string& key, int32_t value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  /// The value when the key holds one of that type, else `fallback`.
  static int32_t GetInt(const std::string& key, int32_t fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0.0f);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  /// Writes pending changes now.
  static void Save();

  /// Reads the preferences from `path` (the program passes the persistent folder's file); until then they live
  /// in memory only.
  HOST_ONLY static void Open(std::string path);
  /// The file name inside the persistent data folder.
  static constexpr std::string_view kFileName = "preferences.json";
};

}  // namespace Engine
