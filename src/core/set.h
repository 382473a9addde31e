#pragma once
// Set<T>: a set of distinct items, kept in insertion order and found by hash. Items that are `Ref<T>` hash by
// identity.
//
// A `Set` is a handle with the same rules as `Map` (see core/map.h): a default `Set` is a fresh empty set,
// `Set<T>(nullptr)` the null one; a walk sees the items as they were when it began.

#include <initializer_list>
#include <iterator>

#include "core/container.h"
#include "core/list.h"
#include "core/ordered_table.h"

namespace Orrin {

namespace Detail {
struct NoValue {};
}  // namespace Detail

/// The storage behind `Set<T>`; an Object, and the scripts' view of the set.
template <class T>
class SetData final : public SetBase {
 public:
  using Table = Detail::OrderedTable<T, Detail::NoValue>;

  Detail::SharedTable<Table> table;

  int Count() const override { return static_cast<int>(table.Read().Count()); }
  ElementType ItemType() const override { return ElementTypeOf<T>(); }
  void Clear() override { table.Clear(); }
  bool ContainsAny(const Any& item) const override { return Contains(FromAny<T>(item)); }
  bool AddAny(const Any& item) override { return Add(FromAny<T>(item)); }
  bool RemoveAny(const Any& item) override { return Remove(FromAny<T>(item)); }
  std::unique_ptr<AnyWalk> Walk() const override { return std::make_unique<SetWalk>(table.Snapshot()); }

  bool Contains(const T& item) const { return table.Read().Find(item) != nullptr; }
  bool Add(const T& item) { return !Contains(item) && table.Write().Add(item, {}).second; }
  bool Remove(const T& item) { return Contains(item) && table.Write().Remove(item); }

 private:
  class SetWalk final : public AnyWalk {
   public:
    explicit SetWalk(std::shared_ptr<const Table> table) : at_(std::move(table)) {}
    bool Next(Any& key, Any& value) override {
      if (at_ == std::default_sentinel) return false;
      key = ToAny<T>(*at_);
      value = true;
      ++at_;
      return true;
    }

   private:
    Detail::TableIterator<T, Detail::NoValue, true> at_;
  };
};

template <class T>
class Set {
  using Data = SetData<T>;

 public:
  using value_type = T;
  using iterator = Detail::TableIterator<T, Detail::NoValue, true>;

  /// A fresh empty set.
  Set() : data_(New<Data>()) {}
  /// The null handle.
  Set(std::nullptr_t) noexcept {}
  Set(std::initializer_list<T> items) : Set() {
    for (const T& item : items) Add(item);
  }

  bool IsNull() const noexcept { return !data_; }
  explicit operator bool() const noexcept { return static_cast<bool>(data_); }
  /// Identity: the same set.
  bool operator==(const Set& other) const noexcept { return data_ == other.data_; }

  int Count() const { return D().Count(); }
  /// False when the item was there already.
  bool Add(const T& item) { return D().Add(item); }
  /// False when the item was not there.
  bool Remove(const T& item) { return D().Remove(item); }
  bool Contains(const T& item) const { return D().Contains(item); }
  void Clear() { D().Clear(); }
  /// A new list of the items, in order.
  List<T> ToList() const {
    List<T> items;
    for (const T& item : *this) items.Add(item);
    return items;
  }

  /// Walks the items as they are now.
  iterator begin() const { return iterator(D().table.Snapshot()); }
  std::default_sentinel_t end() const { return std::default_sentinel; }

  Ref<Object> AsObject() const { return data_; }
  Ref<SetBase> Base() const { return data_; }
  /// The handle of a set held as an Object; null for null, `ArgumentError` for another object.
  static Set FromObject(const Ref<Object>& object) {
    Set set(nullptr);
    if (!object.Get()) return set;
    set.data_ = Cast<Data>(object);
    if (!set.data_.Get()) throw ArgumentError("wanted " + TypeName(typeid(Set)) + ", got another object");
    return set;
  }

 private:
  Data& D() const {
    if (!data_.Get()) Detail::ThrowNullContainer("set");
    return *data_.Get();
  }

  Ref<Data> data_;
};

}  // namespace Orrin
