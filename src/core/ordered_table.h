#pragma once
// The storage shared by Map and Set: entries in insertion order with hashed look-up.

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orrin {

/// One entry of a `Map`: `for (const auto& [key, value] : map)`.
template <class K, class V>
struct MapEntry {
  K key;
  V value;
};

/// How a map or set hashes and compares its keys: with `std::hash` and `==`, unless it names other rules.
template <class K>
struct PlainKeys {
  using Hash = std::hash<K>;
  using Equal = std::equal_to<K>;
};

namespace Detail {

template <class K, class V, class Rules = PlainKeys<K>>
class OrderedTable {
 public:
  using Entry = MapEntry<K, V>;
  using Slot = std::optional<Entry>;  // empty where an entry was removed

  size_t Count() const { return index_.size(); }
  const std::vector<Slot>& Slots() const { return slots_; }

  const Entry* Find(const K& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &*slots_[found->second];
  }
  Entry* Find(const K& key) { return const_cast<Entry*>(std::as_const(*this).Find(key)); }

  /// The entry of `key`, added at the end with `value` when missing; and whether it was added.
  std::pair<Entry*, bool> Add(const K& key, V value) {
    if (Entry* entry = Find(key)) return {entry, false};
    index_.emplace(key, slots_.size());
    slots_.emplace_back(Entry{key, std::move(value)});
    return {&*slots_.back(), true};
  }

  bool Remove(const K& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    slots_[found->second].reset();
    index_.erase(found);
    ++holes_;
    // Close the holes once they outnumber the entries, so walks and memory stay proportional to the count.
    if (holes_ > kHolesBeforeCompacting && holes_ > index_.size()) Compact();
    return true;
  }

  void Clear() {
    slots_.clear();
    index_.clear();
    holes_ = 0;
  }

 private:
  static constexpr size_t kHolesBeforeCompacting = 8;

  void Compact() {
    size_t kept = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i]) continue;
      if (kept != i) {
        slots_[kept] = std::move(slots_[i]);
        slots_[i].reset();
        index_[slots_[kept]->key] = kept;
      }
      ++kept;
    }
    slots_.resize(kept);
    holes_ = 0;
  }

  std::vector<Slot> slots_;
  std::unordered_map<K, size_t, typename Rules::Hash, typename Rules::Equal> index_;
  size_t holes_ = 0;
};

/// Copy-on-write ownership of a table: walks hold a snapshot, and a change while one is held copies first.
template <class Table>
class SharedTable {
 public:
  const Table& Read() const {
    static const Table kEmpty;
    return table_ ? *table_ : kEmpty;
  }
  Table& Write() {
    if (!table_) {
      table_ = std::make_shared<Table>();
    } else if (table_.use_count() > 1) {
      table_ = std::make_shared<Table>(*table_);
    }
    return *table_;
  }
  std::shared_ptr<const Table> Snapshot() const { return table_; }
  void Clear() {
    if (table_.use_count() > 1) {
      table_.reset();
    } else if (table_) {
      table_->Clear();
    }
  }

 private:
  std::shared_ptr<Table> table_;
};

/// Walks a snapshot of a table in insertion order, giving entries or, with `kKeys`, keys; ends at
/// `std::default_sentinel`.
template <class K, class V, bool kKeys, class Rules = PlainKeys<K>>
class TableIterator {
  using Table = OrderedTable<K, V, Rules>;

 public:
  using value_type = std::conditional_t<kKeys, K, MapEntry<K, V>>;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using iterator_concept = std::forward_iterator_tag;

  TableIterator() = default;
  explicit TableIterator(std::shared_ptr<const Table> table) : table_(std::move(table)) { SkipHoles(); }

  const value_type& operator*() const {
    const auto& entry = *table_->Slots()[index_];
    if constexpr (kKeys) {
      return entry.key;
    } else {
      return entry;
    }
  }
  const value_type* operator->() const { return &**this; }
  TableIterator& operator++() {
    ++index_;
    SkipHoles();
    return *this;
  }
  TableIterator operator++(int) {
    TableIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TableIterator& other) const {
    return AtEnd() == other.AtEnd() && (AtEnd() || index_ == other.index_);
  }
  bool operator==(std::default_sentinel_t) const { return AtEnd(); }

 private:
  bool AtEnd() const { return !table_ || index_ >= table_->Slots().size(); }
  void SkipHoles() {
    while (!AtEnd() && !table_->Slots()[index_]) ++index_;
  }

  std::shared_ptr<const Table> table_;
  size_t index_ = 0;
};

}  // namespace Detail
}  // namespace Orrin
