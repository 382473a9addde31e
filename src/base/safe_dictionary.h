#pragma once
// Two dictionary wrappers: `SafeDictionary`, whose every operation holds the dictionary's own lock so that workers
// and the main thread can share it, and `CountDictionary`, a key-to-flag map that counts the keys whose flag is set.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "core/callback.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/reflect.h"
#include "core/sync.h"

namespace Common {

/// One lock per dictionary, re-entrant for its holder, taken by every operation and released when it raises.
template <class TKey, class TValue>
class SafeDictionary : public Orrin::Object {
  ORRIN_CLASS(SafeDictionary, Orrin::Object);

 public:
  /// `capacity` is a hint; 0 or less takes the default.
  explicit SafeDictionary(int32_t capacity = 0) {
    if (capacity > 0) _Dictionary.reserve(static_cast<size_t>(capacity));
  }

  /// The value of `key`; `RangeError` when it is missing.
  TValue operator[](const TKey& key) {
    HOOK(operator[], key);
    Orrin::Mutex::Guard hold(_Padlock);
    const auto found = _Dictionary.find(key);
    if (found == _Dictionary.end()) throw Orrin::RangeError(Orrin::Format("key {0} is not in the dictionary", key));
    return found->second;
  }
  /// Adds or replaces.
  void Set(const TKey& key, TValue value) {
    HOOK(Set, key, value);
    Orrin::Mutex::Guard hold(_Padlock);
    _Dictionary.insert_or_assign(key, std::move(value));
  }
  bool TryGetValue(const TKey& key, OUT TValue& value) {
    HOOK(TryGetValue, key, value);
    Orrin::Mutex::Guard hold(_Padlock);
    const auto found = _Dictionary.find(key);
    if (found == _Dictionary.end()) {
      value = TValue{};
      return false;
    }
    value = found->second;
    return true;
  }
  bool ContainsKey(const TKey& key) {
    HOOK(ContainsKey, key);
    Orrin::Mutex::Guard hold(_Padlock);
    return _Dictionary.contains(key);
  }
  void Remove(const TKey& key) {
    HOOK(Remove, key);
    Orrin::Mutex::Guard hold(_Padlock);
    _Dictionary.erase(key);
  }
  void Clear() {
    HOOK(Clear);
    Orrin::Mutex::Guard hold(_Padlock);
    _Dictionary.clear();
  }
  /// Calls `action` with every entry while holding the lock: it may read the dictionary on this thread, but must not
  /// add or remove entries.
  void IterExe(const Orrin::Callback<void(TKey, TValue)>& action) {
    HOOK(IterExe, action);
    Orrin::Mutex::Guard hold(_Padlock);
    for (const auto& [key, value] : _Dictionary) action(key, value);
  }

 private:
  Orrin::Mutex _Padlock;
  std::unordered_map<TKey, TValue> _Dictionary;
};

}  // namespace Common

/// A key-to-flag map that keeps `initCount`, the number of keys whose flag is true; keys set false may stay. Main
/// thread only.
template <class TKey>
class CountDictionary : public Orrin::Object {
  ORRIN_CLASS(CountDictionary, Orrin::Object);

 public:
  CountDictionary() = default;
  explicit CountDictionary(int32_t capacity) {
    if (capacity > 0) dic.reserve(static_cast<size_t>(capacity));
  }

  /// False for a missing key.
  bool operator[](const TKey& key) {
    HOOK(operator[], key);
    const auto found = dic.find(key);
    return found != dic.end() && found->second;
  }
  void Add(const TKey& key, bool flag) {
    HOOK(Add, key, flag);
    bool& stored = dic[key];
    if (!stored && flag) ++initCount;
    if (stored && !flag) --initCount;
    stored = flag;
  }
  /// Clears the key's flag; the key stays.
  void Remove(const TKey& key) {
    HOOK(Remove, key);
    bool& stored = dic[key];
    if (stored) --initCount;
    stored = false;
  }
  void Clear() {
    HOOK(Clear);
    dic.clear();
    initCount = 0;
  }

  int32_t initCount = 0;

 private:
  std::unordered_map<TKey, bool> dic;
};
