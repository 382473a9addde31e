#pragma once
// The scripts' view of host containers: type-erased interfaces that the Lua bridge and the template loader use, so
// that a `List<T>`, `Map<K, V>` or `Set<T>` is a live object there (`list[0]` is the first item, `#list` the count,
// `pairs` works). Each container's storage derives from one of these, so a container is also an Object that a
// `Ref<Object>` or an `Any` can hold.
//
// Items cross these interfaces as `Any` values and are converted with `AnyConvert`; one that does not fit the
// element type throws `ArgumentError`. None of the containers is safe to use from two threads at once: whoever shares
// one between threads guards it (scripts' containers are guarded by the script lock).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/any.h"

namespace Orrin {

/// A walk over a container's contents as they were when it began.
class AnyWalk {
 public:
  virtual ~AnyWalk() = default;
  /// The next entry, or false at the end. A list's keys are its 0-based indices, a set's keys are its items and its
  /// values are true.
  virtual bool Next(Any& key, Any& value) = 0;
};

class ContainerBase : public Object {
 public:
  virtual int Count() const = 0;
  /// What the container holds: a list's or set's items, a map's values.
  virtual ElementType ItemType() const = 0;
  virtual std::unique_ptr<AnyWalk> Walk() const = 0;
  virtual void Clear() = 0;
};

class ListBase : public ContainerBase {
 public:
  /// Range-checked access by 0-based index.
  virtual Any GetAny(int index) const = 0;
  virtual void SetAny(int index, const Any& item) = 0;
  virtual void AddAny(const Any& item) = 0;
  /// Inserts before `index`; `index` may be the count.
  virtual void InsertAny(int index, const Any& item) = 0;
  virtual void RemoveAt(int index) = 0;
  /// True for arrays, whose add, insert, remove and clear throw `StateError`.
  virtual bool IsFixedSize() const { return false; }
};

class MapBase : public ContainerBase {
 public:
  virtual ElementType KeyType() const = 0;
  /// Throws `RangeError` for a missing key.
  virtual Any GetAny(const Any& key) const = 0;
  virtual std::optional<Any> TryGetAny(const Any& key) const = 0;
  /// Adds the entry at the end, or replaces the value of an existing key in its place.
  virtual void SetAny(const Any& key, const Any& value) = 0;
  virtual bool ContainsAny(const Any& key) const = 0;
  virtual bool RemoveAny(const Any& key) = 0;
};

class SetBase : public ContainerBase {
 public:
  virtual bool ContainsAny(const Any& item) const = 0;
  /// False when the item was there already.
  virtual bool AddAny(const Any& item) = 0;
  virtual bool RemoveAny(const Any& item) = 0;
};

namespace Detail {

/// Throws the `RangeError` for `index` in a container of `count` items.
[[noreturn]] void ThrowIndexError(long long index, size_t count);
/// Throws the `RangeError` for a missing key, described by `key` when it is printable.
[[noreturn]] void ThrowMissingKey(const std::optional<std::string>& key);
/// Throws the `StateError` for a change made by a comparison or a predicate while it ran.
[[noreturn]] void ThrowChangedDuring(const char* operation);
/// Throws the `NullReferenceError` for the use of a null container handle.
[[noreturn]] void ThrowNullContainer(const char* kind);

/// A text key as a message shows it: quoted, and cut short when long.
std::string QuoteKey(std::string_view key);

/// A key as a message shows it: integers and enumerations as numbers, texts quoted; other keys are not printable.
template <class K>
std::optional<std::string> DescribeKey(const K& key) {
  if constexpr (std::is_same_v<K, bool>) {
    return key ? "true" : "false";
  } else if constexpr (std::is_integral_v<K>) {
    return std::to_string(key);
  } else if constexpr (std::is_enum_v<K>) {
    return std::to_string(static_cast<std::underlying_type_t<K>>(key));
  } else if constexpr (std::is_convertible_v<const K&, std::string_view>) {
    return QuoteKey(key);
  } else {
    return std::nullopt;
  }
}

}  // namespace Detail
}  // namespace Orrin
