/*
 * Answers configuration lookups from two layers in one locked state: a map of overrides and a
 * parsed JSON object. Get asks the overrides first, then the JSON, and hands back text; the other
 * getters build on Get and interpret that text. Load and LoadText replace only the JSON layer, so
 * overrides may be applied before or after them. Both parse before they take the lock, so a throw
 * leaves the earlier settings in place.
 */
#include "engine/device/settings.h"

#include <map>
#include <mutex>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/number.h"
#include "core/text.h"

namespace Engine {
namespace {

constexpr std::string_view kSettingsFile = "settings.json";

struct State {
  std::mutex lock;
  Json file = Json::MakeObject();
  // The transparent comparison lets Get search with a string_view without building a string.
  std::map<std::string, std::string, std::less<>> overrides;
  std::string package;
};

State& Shared() {
  static State state;
  return state;
}

std::optional<std::string> AsText(const Json& value) {
  switch (value.GetType()) {
    case Json::Type::String: return value.AsString();
    case Json::Type::Bool: return value.AsBool() ? "true" : "false";
    case Json::Type::Integer:
    case Json::Type::Double: return value.Write();
    default: return std::nullopt;
  }
}

// The result points into `root`, so it is valid only while the caller holds the lock. The whole
// key wins over the path: in {"a.b": 1, "a": {"b": 2}} the key "a.b" gives 1. Below the root each
// part is one step, so "a.b.c" does not find {"a": {"b.c": 1}}.
const Json* FindPath(const Json& root, std::string_view key) {
  if (const Json* literal = root.Find(key)) return literal;
  const Json* at = &root;
  for (const std::string& part : Split(key, ".")) {
    at = at->Find(part);
    if (!at) return nullptr;
  }
  return at;
}

Json ParseObject(std::string_view text, std::string_view source) {
  Json parsed = Json::Parse(text);
  if (!parsed.IsObject()) throw FormatError(std::string(source) + " must hold a JSON object");
  return parsed;
}

}  // namespace

void Settings::Load(std::string_view packageFolder) {
  const std::string path = JoinPath(packageFolder, kSettingsFile);
  Json parsed = Json::MakeObject();
  if (FileExists(path)) parsed = ParseObject(ReadAllText(path), path);
  State& state = Shared();
  std::lock_guard guard(state.lock);
  state.file = std::move(parsed);
  // Set even when the file is missing, so that relative paths still resolve against the package.
  // LoadText leaves it alone.
  state.package = std::string(packageFolder);
}

void Settings::LoadText(std::string_view json) {
  Json parsed = ParseObject(json, "the settings");
  State& state = Shared();
  std::lock_guard guard(state.lock);
  state.file = std::move(parsed);
}

void Settings::Override(std::string_view key, std::string value) {
  State& state = Shared();
  std::lock_guard guard(state.lock);
  // Overrides match by the whole key only: one for "web" does not hide "web.trustedCertificates"
  // in the file.
  state.overrides.insert_or_assign(std::string(key), std::move(value));
}

void Settings::ApplyOverride(std::string_view assignment) {
  // Splits at the first "=", so "a=b=c" sets "a" to "b=c". "a=" sets an empty text, which counts
  // as set and keeps GetString from using its fallback.
  const size_t equals = assignment.find('=');
  if (equals == std::string_view::npos || equals == 0)
    throw ArgumentError("a setting is given as KEY=VALUE, not \"" + std::string(assignment) + "\"");
  Override(assignment.substr(0, equals), std::string(assignment.substr(equals + 1)));
}

void Settings::Clear() {
  State& state = Shared();
  std::lock_guard guard(state.lock);
  state.file = Json::MakeObject();
  state.overrides.clear();
  state.package.clear();
}

std::string Settings::PackageFolder() {
  State& state = Shared();
  std::lock_guard guard(state.lock);
  return state.package;
}

bool Settings::Has(std::string_view key) { return Get(key).has_value(); }

std::optional<std::string> Settings::Get(std::string_view key) {
  State& state = Shared();
  std::lock_guard guard(state.lock);
  if (auto found = state.overrides.find(key); found != state.overrides.end()) return found->second;
  if (const Json* value = FindPath(state.file, key)) return AsText(*value);
  return std::nullopt;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) {
  return Get(key).value_or(std::string(fallback));
}

int64_t Settings::GetInteger(std::string_view key, int64_t fallback) {
  const std::optional<std::string> text = Get(key);
  if (!text) return fallback;
  // The text goes to the parser as it stands, without the trimming that GetBool does.
  return TryParse<int64_t>(*text).value_or(fallback);
}

bool Settings::GetBool(std::string_view key, bool fallback) {
  const std::optional<std::string> text = Get(key);
  if (!text) return fallback;
  const std::string lower = ToLower(Trim(*text));
  if (lower == "true" || lower == "1" || lower == "yes") return true;
  if (lower == "false" || lower == "0" || lower == "no") return false;
  return fallback;
}

std::optional<std::string> Settings::GetPath(std::string_view key) {
  std::optional<std::string> path = Get(key);
  // An empty text counts as unset, so the override "KEY=" switches off a path that the file gives.
  if (!path || path->empty()) return std::nullopt;
  if (path->front() == '/') return path;
  // PackageFolder takes the lock itself; Get has already released it.
  return JoinPath(PackageFolder(), *path);
}

}  // namespace Engine
