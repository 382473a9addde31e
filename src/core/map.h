#pragma once
// Map<K, V>: the dictionary that host classes share with scripts; entries stay in insertion order and are found by
// hash. Keys that are `Ref<T>` hash by identity, so a destroyed object stays a valid key. A third argument names
// other rules for comparing keys: `Map<std::string, V, IgnoreCaseKeys>` finds "Content-Type" under "CONTENT-TYPE".
//
// A `Map` is a handle: copying it shares the entries. A default `Map` is a fresh empty map; `Map<K, V>(nullptr)` is
// the null handle, which tests false and throws `NullReferenceError` on any use other than `IsNull`,
// `operator bool`, `==` (identity) and `AsObject`.
//
// Walking is safe while the map changes: a walk (`for (const auto& [key, value] : map)`, `Walk()` for scripts)
// sees the entries exactly as they were when it began, and every change takes effect in the map at once. Setting an
// existing key keeps its place; a key removed and added again goes to the end. A reference or pointer into the map
// stays valid until the map next changes.

#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>

#include "core/container.h"
#include "core/list.h"
#include "core/ordered_table.h"

namespace Orrin {

/// The storage behind `Map<K, V>`; an Object, and the scripts' view of the map.
template <class K, class V, class Rules = PlainKeys<K>>
class MapData final : public MapBase {
 public:
  using Table = Detail::OrderedTable<K, V, Rules>;

  Detail::SharedTable<Table> table;

  int Count() const override { return static_cast<int>(table.Read().Count()); }
  ElementType ItemType() const override { return ElementTypeOf<V>(); }
  ElementType KeyType() const override { return ElementTypeOf<K>(); }
  void Clear() override { table.Clear(); }
  Any GetAny(const Any& key) const override { return ToAny<V>(Get(FromAny<K>(key))); }
  std::optional<Any> TryGetAny(const Any& key) const override {
    const auto* entry = table.Read().Find(FromAny<K>(key));
    if (!entry) return std::nullopt;
    return ToAny<V>(entry->value);
  }
  void SetAny(const Any& key, const Any& value) override { Set(FromAny<K>(key), FromAny<V>(value)); }
  bool ContainsAny(const Any& key) const override { return table.Read().Find(FromAny<K>(key)) != nullptr; }
  bool RemoveAny(const Any& key) override {
    K typed = FromAny<K>(key);
    return table.Read().Find(typed) && table.Write().Remove(typed);
  }
  std::unique_ptr<AnyWalk> Walk() const override { return std::make_unique<MapWalk>(table.Snapshot()); }

  const V& Get(const K& key) const {
    const auto* entry = table.Read().Find(key);
    if (!entry) Detail::ThrowMissingKey(Detail::DescribeKey(key));
    return entry->value;
  }
  void Set(const K& key, V value) {
    auto [entry, added] = table.Write().Add(key, V());
    entry->value = std::move(value);
  }

 private:
  class MapWalk final : public AnyWalk {
   public:
    explicit MapWalk(std::shared_ptr<const Table> table) : at_(std::move(table)) {}
    bool Next(Any& key, Any& value) override {
      if (at_ == std::default_sentinel) return false;
      key = ToAny<K>(at_->key);
      value = ToAny<V>(at_->value);
      ++at_;
      return true;
    }

   private:
    Detail::TableIterator<K, V, false, Rules> at_;
  };
};

template <class K, class V, class Rules = PlainKeys<K>>
class Map {
  using Data = MapData<K, V, Rules>;

 public:
  using Entry = MapEntry<K, V>;
  using iterator = Detail::TableIterator<K, V, false, Rules>;

  /// A fresh empty map.
  Map() : data_(New<Data>()) {}
  /// The null handle.
  Map(std::nullptr_t) noexcept {}
  /// Later entries of a repeated key win.
  Map(std::initializer_list<Entry> entries) : Map() {
    for (const Entry& entry : entries) Set(entry.key, entry.value);
  }

  bool IsNull() const noexcept { return !data_; }
  explicit operator bool() const noexcept { return static_cast<bool>(data_); }
  /// Identity: the same map.
  bool operator==(const Map& other) const noexcept { return data_ == other.data_; }

  int Count() const { return D().Count(); }
  /// Adds the entry at the end, or replaces the value of an existing key in its place.
  void Set(const K& key, V value) { D().Set(key, std::move(value)); }
  /// The value of `key`, added at the end with a default value when missing.
  V& operator[](const K& key) { return D().table.Write().Add(key, V()).first->value; }
  /// The value of `key`; `RangeError` naming the key (when it is printable) if missing.
  const V& Get(const K& key) const { return D().Get(key); }
  /// The value of `key`, or null.
  const V* TryGet(const K& key) const {
    const auto* entry = D().table.Read().Find(key);
    return entry ? &entry->value : nullptr;
  }
  V* TryGet(const K& key) {
    if (!D().table.Read().Find(key)) return nullptr;
    return &D().table.Write().Find(key)->value;
  }
  bool ContainsKey(const K& key) const { return D().table.Read().Find(key) != nullptr; }
  /// False when the key was not there.
  bool Remove(const K& key) {
    if (!ContainsKey(key)) return false;
    return D().table.Write().Remove(key);
  }
  void Clear() { D().Clear(); }
  /// A new list of the keys, in order.
  List<K> Keys() const {
    List<K> keys;
    for (const Entry& entry : *this) keys.Add(entry.key);
    return keys;
  }
  /// A new list of the values, in order.
  List<V> Values() const {
    List<V> values;
    for (const Entry& entry : *this) values.Add(entry.value);
    return values;
  }

  /// Walks the entries as they are now; see the top of this file.
  iterator begin() const { return iterator(D().table.Snapshot()); }
  std::default_sentinel_t end() const { return std::default_sentinel; }

  Ref<Object> AsObject() const { return data_; }
  Ref<MapBase> Base() const { return data_; }
  /// The handle of a map held as an Object; null for null, `ArgumentError` for another object.
  static Map FromObject(const Ref<Object>& object) {
    Map map(nullptr);
    if (!object.Get()) return map;
    map.data_ = Cast<Data>(object);
    if (!map.data_.Get()) throw ArgumentError("wanted " + TypeName(typeid(Map)) + ", got another object");
    return map;
  }

 private:
  Data& D() const {
    if (!data_.Get()) Detail::ThrowNullContainer("map");
    return *data_.Get();
  }

  Ref<Data> data_;
};

/// Keys that are texts compared without regard to the case of ASCII letters.
struct IgnoreCaseKeys {
  struct Hash {
    size_t operator()(const std::string& key) const noexcept;
  };
  struct Equal {
    bool operator()(const std::string& left, const std::string& right) const noexcept;
  };
};

}  // namespace Orrin
