/*
 * Keeps typed values in one process-wide map and mirrors that map to a JSON file. Open fills the
 * map from the file, setters and deletes go through Change, and the typed getters go through Read.
 * Change marks the store dirty and posts one save to the dispatcher; that posted save and Save
 * both write through SaveLocked. One non-recursive mutex guards everything, so a function running
 * under it must work on the Store it was handed and not call back into Preferences.
 */
#include "engine/device/preferences.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <variant>

#include "core/files.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/scene/dispatcher.h"

namespace Engine {
namespace {

// The file: {"values": {"key": {"int": 1}, "other": {"float": 0.5}, "name": {"string": "x"}}}. Each value names its
// type, since JSON cannot tell a float that happens to be whole from an int.
constexpr std::string_view kValues = "values";
constexpr std::string_view kInt = "int";
constexpr std::string_view kFloat = "float";
constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kMinusInfinity = "-Infinity";
constexpr std::string_view kNotANumber = "NaN";
constexpr std::string_view kString = "string";
constexpr std::string_view kDamagedSuffix = ".damaged";

using Value = std::variant<int32_t, float, std::string>;

struct Store {
  std::mutex lock;
  std::string path;
  std::map<std::string, Value, std::less<>> values;
  // True while the map holds changes that no successful write has covered.
  bool dirty = false;
  // True from posting a save until it runs, which lets later changes share that save.
  bool savePosted = false;
};

Store& Shared() {
  static Store store;
  return store;
}

// A variant holds exactly one alternative, so just one of the three branches adds a member.
Json Encode(const Value& value) {
  Json item = Json::MakeObject();
  if (const auto* integer = std::get_if<int32_t>(&value)) item.Set(kInt, *integer);
  if (const auto* real = std::get_if<float>(&value)) {
    // JSON has no infinities and no NaN: those go as their names, so that they survive too.
    if (std::isfinite(*real))
      item.Set(kFloat, static_cast<double>(*real));
    else
      item.Set(kFloat,
               std::isnan(*real) ? std::string(kNotANumber) : std::string(*real > 0 ? kInfinity : kMinusInfinity));
  }
  if (const auto* text = std::get_if<std::string>(&value)) item.Set(kString, *text);
  return item;
}

// Gives nothing for an entry of no known shape. An int outside 32 bits, such as {"int":
// 3000000000}, is not truncated: it fails the range check, finds no float or string member and
// ends as nullopt.
std::optional<Value> Decode(const Json& item) {
  if (const Json* integer = item.Find(kInt); integer && integer->IsInteger()) {
    const int64_t wide = integer->AsInteger();
    if (wide >= INT32_MIN && wide <= INT32_MAX) return Value(static_cast<int32_t>(wide));
  }
  if (const Json* real = item.Find(kFloat); real && real->IsNumber())
    return Value(static_cast<float>(real->AsDouble()));
  // A string under the float name can only be one of the three non-finite names; other text is not
  // parsed as a number.
  if (const Json* real = item.Find(kFloat); real && real->IsString()) {
    const std::string& name = real->AsString();
    if (name == kInfinity) return Value(std::numeric_limits<float>::infinity());
    if (name == kMinusInfinity) return Value(-std::numeric_limits<float>::infinity());
    if (name == kNotANumber) return Value(std::numeric_limits<float>::quiet_NaN());
  }
  if (const Json* text = item.Find(kString); text && text->IsString()) return Value(text->AsString());
  return std::nullopt;
}

// Builds the whole document from the map each time, so whatever is absent from the map disappears
// from the file at the next save.
std::string Write(const Store& store) {
  Json values = Json::MakeObject();
  for (const auto& [key, value] : store.values) values.Set(key, Encode(value));
  Json file = Json::MakeObject();
  file.Set(kValues, std::move(values));
  return file.Write(1);
}

/// Writes the file if anything changed; called with the lock held.
void SaveLocked(Store& store) {
  // Without a path the changes stay in memory and stay dirty.
  if (!store.dirty || store.path.empty()) return;
  try {
    CreateDirectories(ParentPath(store.path));
    WriteFileAtomically(store.path, Write(store));
    // Reached only when the write did not throw. After a failure the store stays dirty, so a later
    // save tries again.
    store.dirty = false;
  } catch (const std::exception& error) {
    LogError(std::string("preferences not saved: ") + error.what());
  }
}

void SaveLater(Store& store);

// Runs the edit under the lock and marks the store dirty without comparing old and new: setting an
// equal value or deleting an unknown key still causes a write.
void Change(const std::function<void(Store&)>& change) {
  Store& store = Shared();
  std::lock_guard guard(store.lock);
  change(store);
  store.dirty = true;
  SaveLater(store);
}

void SaveLater(Store& store) {
  // Three SetInt calls before the dispatcher runs post one save, which then writes all three
  // values.
  if (store.savePosted || store.path.empty()) return;
  store.savePosted = true;
  // Post is called with the lock held and the posted function takes the same lock, so it has to
  // run later and not inside Post.
  Dispatcher::Post([] {
    Store& shared = Shared();
    std::lock_guard guard(shared.lock);
    shared.savePosted = false;
    SaveLocked(shared);
  });
}

template <class T>
T Read(const std::string& key, T fallback) {
  // Copies the value out under the lock. Types are not converted: GetInt on a key that holds the
  // float 2.0 returns the fallback.
  Store& store = Shared();
  std::lock_guard guard(store.lock);
  const auto found = store.values.find(key);
  if (found == store.values.end()) return fallback;
  const T* value = std::get_if<T>(&found->second);
  return value ? *value : fallback;
}

/// Saves what is pending when the program ends, however it ends normally.
struct SaveAtExit {
  ~SaveAtExit() {
    Store& store = Shared();
    std::lock_guard guard(store.lock);
    SaveLocked(store);
  }
};

}  // namespace

void Preferences::Open(std::string path) {
  static SaveAtExit saveAtExit;
  std::map<std::string, Value, std::less<>> loaded;
  if (FileExists(path)) {
    try {
      const Json file = Json::Parse(ReadAllText(path));
      const Json* values = file.Find(kValues);
      // A file that parses but has the wrong shape takes the same path as one that does not parse:
      // the throw lands in the catch below.
      if (!file.IsObject() || !values || !values->IsObject()) throw FormatError("no \"values\" object");
      for (const auto& [key, item] : values->Members()) {
        // An entry that does not decode is skipped alone and the others still load.
        if (std::optional<Value> value = Decode(item)) loaded.insert_or_assign(key, std::move(*value));
      }
    } catch (const std::exception& error) {
      // The damaged file is kept beside for whoever wants to look at it; the next save writes a sound one.
      LogWarning("preferences in \"" + path + "\" are damaged and start empty: " + error.what());
      // Failing to move the file aside must not stop the program from starting with empty
      // preferences, so that error is swallowed.
      try {
        MoveFile(path, path + std::string(kDamagedSuffix), IfExists::Replace);
      } catch (const std::exception&) {
      }
      // Drops entries that were read before the error, so a damaged file never loads in part.
      loaded.clear();
    }
  }
  // The file has been read by now, so other threads wait only for this exchange. What was in
  // memory before is replaced, not merged.
  Store& store = Shared();
  std::lock_guard guard(store.lock);
  store.path = std::move(path);
  store.values = std::move(loaded);
  store.dirty = false;
}

void Preferences::SetInt(const std::string& key, int32_t value) {
  Change([&](Store& store) { store.values.insert_or_assign(key, Value(value)); });
}

void Preferences::SetFloat(const std::string& key, float value) {
  Change([&](Store& store) { store.values.insert_or_assign(key, Value(value)); });
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  Change([&](Store& store) { store.values.insert_or_assign(key, Value(value)); });
}

int32_t Preferences::GetInt(const std::string& key, int32_t fallback) { return Read<int32_t>(key, fallback); }
float Preferences::GetFloat(const std::string& key, float fallback) { return Read<float>(key, fallback); }
std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
  return Read<std::string>(key, fallback);
}

bool Preferences::HasKey(const std::string& key) {
  Store& store = Shared();
  std::lock_guard guard(store.lock);
  // True for a value of any type, so a typed getter can still return its fallback for this key.
  return store.values.contains(key);
}

void Preferences::DeleteKey(const std::string& key) {
  Change([&](Store& store) { store.values.erase(key); });
}

void Preferences::DeleteAll() {
  Change([](Store& store) { store.values.clear(); });
}

void Preferences::Save() {
  Store& store = Shared();
  std::lock_guard guard(store.lock);
  SaveLocked(store);
}

}  // namespace Engine
