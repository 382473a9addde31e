#pragma once
// List<T>: the ordered, growable list that host classes share with scripts.
//
// A `List` is a handle: copying it shares the items. A default `List` is a fresh empty list; `List<T>(nullptr)` is
// the null handle, which tests false and throws `NullReferenceError` on any use other than `IsNull`, `operator bool`,
// `==` (identity, as for references) and `AsObject`. Indices are `int`, counted from 0, and checked: a bad one throws
// `RangeError` naming the index and the count. Beware that `List<Ref<T>>{nullptr}` is a list of one null item.
//
// Walking is safe while the list changes: a walk (`for (const T& item : list)`, `Walk()` for scripts) sees the items
// exactly as they were when it began, whatever is added, removed or replaced meanwhile, and every change takes effect
// in the list at once. The list copies its items the first time it changes while a walk is under way, so walks cost
// nothing until then. A reference from `operator[]` stays valid until the list next changes, as with std::vector.

#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <vector>

#include "core/container.h"

namespace Orrin {

namespace Detail {

/// std::vector<bool> hands out proxies, not references; lists of bools store these instead.
struct BoolItem {
  bool value;
  BoolItem(bool value) : value(value) {}
  operator bool&() { return value; }
  operator const bool&() const { return value; }
};

template <class T>
using ListItem = std::conditional_t<std::is_same_v<T, bool>, BoolItem, T>;

/// Sorts `order` (indices 0..n-1) stably by `less`, a merge sort that stays in bounds and terminates whatever the
/// comparison answers; `less` may throw, leaving `order` a permutation.
void StableOrder(std::vector<int>& order, const void* context, bool (*less)(const void* context, int left, int right));

/// Walks a shared, unchanging vector; ends at `std::default_sentinel`.
template <class T, class Item>
class SnapshotIterator {
 public:
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using iterator_concept = std::forward_iterator_tag;

  SnapshotIterator() = default;
  explicit SnapshotIterator(std::shared_ptr<const std::vector<Item>> items) : items_(std::move(items)) {}

  const T& operator*() const { return (*items_)[index_]; }
  const T* operator->() const { return &static_cast<const T&>((*items_)[index_]); }
  SnapshotIterator& operator++() {
    ++index_;
    return *this;
  }
  SnapshotIterator operator++(int) {
    SnapshotIterator before = *this;
    ++index_;
    return before;
  }
  bool operator==(const SnapshotIterator& other) const {
    return AtEnd() == other.AtEnd() && (AtEnd() || index_ == other.index_);
  }
  bool operator==(std::default_sentinel_t) const { return AtEnd(); }

 private:
  bool AtEnd() const { return !items_ || index_ >= items_->size(); }

  std::shared_ptr<const std::vector<Item>> items_;
  size_t index_ = 0;
};

}  // namespace Detail

template <class T>
class List;

/// The storage behind `List<T>`; an Object, and the scripts' view of the list.
template <class T>
class ListData final : public ListBase {
 public:
  using Item = Detail::ListItem<T>;
  using Items = std::vector<Item>;

  const Items& Read() const {
    static const Items kEmpty;
    return items_ ? *items_ : kEmpty;
  }
  /// The items for a change: copied first when a walk shares them.
  Items& Write() {
    if (!items_) {
      items_ = std::make_shared<Items>();
    } else if (items_.use_count() > 1) {
      items_ = std::make_shared<Items>(*items_);
    }
    return *items_;
  }
  std::shared_ptr<const Items> Snapshot() const { return items_; }

  size_t Checked(int index, size_t count) const {
    if (index < 0 || static_cast<size_t>(index) >= count) Detail::ThrowIndexError(index, count);
    return static_cast<size_t>(index);
  }

  int Count() const override { return static_cast<int>(Read().size()); }
  ElementType ItemType() const override { return ElementTypeOf<T>(); }
  void Clear() override {
    if (items_.use_count() > 1) {
      items_.reset();
    } else if (items_) {
      items_->clear();
    }
  }
  Any GetAny(int index) const override {
    const Items& items = Read();
    return ToAny<T>(items[Checked(index, items.size())]);
  }
  void SetAny(int index, const Any& item) override {
    T value = FromAny<T>(item);
    size_t at = Checked(index, Read().size());
    Write()[at] = std::move(value);
  }
  void AddAny(const Any& item) override { Write().push_back(FromAny<T>(item)); }
  void InsertAny(int index, const Any& item) override { Insert(index, FromAny<T>(item)); }
  void RemoveAt(int index) override {
    size_t at = Checked(index, Read().size());
    Items& items = Write();
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::unique_ptr<AnyWalk> Walk() const override { return std::make_unique<ListWalk>(Snapshot()); }

  void Insert(int index, T item) {
    if (index < 0 || static_cast<size_t>(index) > Read().size()) Detail::ThrowIndexError(index, Read().size());
    Items& items = Write();
    items.insert(items.begin() + index, std::move(item));
  }

 private:
  class ListWalk final : public AnyWalk {
   public:
    explicit ListWalk(std::shared_ptr<const Items> items) : items_(std::move(items)) {}
    bool Next(Any& key, Any& value) override {
      if (!items_ || next_ >= items_->size()) return false;
      key = static_cast<int64_t>(next_);
      value = ToAny<T>((*items_)[next_++]);
      return true;
    }

   private:
    std::shared_ptr<const Items> items_;
    size_t next_ = 0;
  };

  std::shared_ptr<Items> items_;  // null while empty and never filled
};

template <class T>
class List {
  using Data = ListData<T>;
  using Items = typename Data::Items;

 public:
  using value_type = T;
  using iterator = Detail::SnapshotIterator<T, typename Data::Item>;

  /// A fresh empty list.
  List() : data_(New<Data>()) {}
  /// The null handle.
  List(std::nullptr_t) noexcept {}
  List(std::initializer_list<T> items) : List() { AddRange(items); }
  explicit List(std::vector<T> items) : List() {
    for (T& item : items) data_->Write().push_back(std::move(item));
  }

  bool IsNull() const noexcept { return !data_; }
  explicit operator bool() const noexcept { return static_cast<bool>(data_); }
  /// Identity: the same list.
  bool operator==(const List& other) const noexcept { return data_ == other.data_; }

  int Count() const { return D().Count(); }
  void Add(T item) { D().Write().push_back(std::move(item)); }
  /// Appends every item of `range`, which may be this list.
  template <std::ranges::input_range R>
  void AddRange(const R& range) {
    if constexpr (std::is_same_v<R, List>) {
      auto items = range.D().Snapshot();  // taken first, so adding a list to itself copies it once
      if (!items) return;
      Items& target = D().Write();
      target.insert(target.end(), items->begin(), items->end());
    } else {
      Items& items = D().Write();
      for (const auto& item : range) items.push_back(item);
    }
  }
  void AddRange(std::initializer_list<T> items) { AddRange<std::initializer_list<T>>(items); }
  /// Inserts before `index`, which may be the count.
  void Insert(int index, T item) { D().Insert(index, std::move(item)); }
  void RemoveAt(int index) { D().RemoveAt(index); }
  /// Removes the first equal item; false when there is none.
  bool Remove(const T& item) requires std::equality_comparable<T> {
    int index = IndexOf(item);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
  }
  /// Removes every item for which `match(item)` is true and returns how many went. `match` must not change the
  /// list; if it does, its changes stay and `StateError` is thrown with nothing removed.
  template <class Predicate>
  int RemoveAll(Predicate match);
  bool Contains(const T& item) const requires std::equality_comparable<T> { return IndexOf(item) >= 0; }
  /// The index of the first equal item, or -1.
  int IndexOf(const T& item) const requires std::equality_comparable<T> {
    const Items& items = D().Read();
    for (size_t i = 0; i < items.size(); ++i) {
      if (static_cast<const T&>(items[i]) == item) return static_cast<int>(i);
    }
    return -1;
  }
  void Clear() { D().Clear(); }
  /// Stable sort by `<`.
  void Sort() requires std::totally_ordered<T> {
    Sort([](const T& left, const T& right) { return left < right; });
  }
  /// Stable sort by `compare(a, b)`, which returns either a bool (a before b) or a number (negative: a before b).
  /// A comparison that throws leaves the list as it was; one that changes the list gets `StateError`, and an
  /// inconsistent one gives some order of the same items, never a crash.
  template <class Comparison>
  void Sort(Comparison compare);
  void Reverse() {
    Items& items = D().Write();
    std::reverse(items.begin(), items.end());
  }
  std::vector<T> ToVector() const {
    const Items& items = D().Read();
    return std::vector<T>(items.begin(), items.end());
  }

  /// Checked; the reference is valid until the list next changes.
  T& operator[](int index) {
    Data& data = D();
    size_t at = data.Checked(index, data.Read().size());
    return data.Write()[at];
  }
  const T& operator[](int index) const {
    const Items& items = D().Read();
    return items[D().Checked(index, items.size())];
  }

  /// Walks the items as they are now; see the top of this file.
  iterator begin() const { return iterator(D().Snapshot()); }
  std::default_sentinel_t end() const { return std::default_sentinel; }

  /// The storage as an Object and as the scripts' view; null for the null handle.
  Ref<Object> AsObject() const { return data_; }
  Ref<ListBase> Base() const { return data_; }
  /// The handle of a list held as an Object; null for null, `ArgumentError` for another object.
  static List FromObject(const Ref<Object>& object) {
    List list(nullptr);
    if (!object.Get()) return list;
    list.data_ = Cast<Data>(object);
    if (!list.data_.Get()) throw ArgumentError("wanted " + TypeName(typeid(List)) + ", got another object");
    return list;
  }

 private:
  Data& D() const {
    if (!data_.Get()) Detail::ThrowNullContainer("list");
    return *data_.Get();
  }

  Ref<Data> data_;
};

template <class T>
template <class Predicate>
int List<T>::RemoveAll(Predicate match) {
  Data& data = D();
  auto items = data.Snapshot();
  if (!items) return 0;
  std::vector<bool> doomed(items->size());
  int count = 0;
  for (size_t i = 0; i < items->size(); ++i) {
    if (match(static_cast<const T&>((*items)[i]))) {
      doomed[i] = true;
      ++count;
    }
  }
  if (data.Snapshot() != items) Detail::ThrowChangedDuring("RemoveAll");
  if (count == 0) return 0;
  items.reset();  // so that the change below happens in place
  Items& target = data.Write();
  size_t kept = 0;
  for (size_t i = 0; i < target.size(); ++i) {
    if (!doomed[i]) {
      if (kept != i) target[kept] = std::move(target[i]);
      ++kept;
    }
  }
  target.erase(target.begin() + static_cast<std::ptrdiff_t>(kept), target.end());
  return count;
}

template <class T>
template <class Comparison>
void List<T>::Sort(Comparison compare) {
  Data& data = D();
  auto items = data.Snapshot();
  if (!items || items->size() < 2) return;
  struct Context {
    const Items& items;
    Comparison& compare;
  } context{*items, compare};
  std::vector<int> order(items->size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  Detail::StableOrder(order, &context, [](const void* raw, int left, int right) {
    const auto& context = *static_cast<const Context*>(raw);
    auto answer = context.compare(static_cast<const T&>(context.items[static_cast<size_t>(left)]),
                                  static_cast<const T&>(context.items[static_cast<size_t>(right)]));
    if constexpr (std::is_same_v<decltype(answer), bool>) {
      return answer;
    } else {
      return answer < 0;
    }
  });
  if (data.Snapshot() != items) Detail::ThrowChangedDuring("Sort");
  items.reset();
  Items& target = data.Write();
  Items sorted;
  sorted.reserve(target.size());
  for (int index : order) sorted.push_back(std::move(target[static_cast<size_t>(index)]));
  target.swap(sorted);
}

}  // namespace Orrin
