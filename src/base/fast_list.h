#pragma once
// `FastList`, a growable array with a constant-time unordered removal, and `PriorityQueue`, a binary min-heap kept
// in one. The timer queues of script-driven objects stand on them. Neither takes a lock.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/format.h"
#include "core/reflect.h"

template <class T>
class FastList : public Orrin::Object {
  ORRIN_CLASS(FastList, Orrin::Object);

 public:
  static constexpr int32_t _defaultCapacity = 4;

  FastList() = default;

  /// Grows to 4, then doubles.
  void Add(T item) {
    HOOK(Add, item);
    if (_size == Capacity()) Grow(_size + 1);
    _items[static_cast<size_t>(_size)] = std::move(item);
    ++_size;
    ++_version;
  }
  void Clear() {
    HOOK(Clear);
    for (int32_t i = 0; i < _size; ++i) _items[static_cast<size_t>(i)] = T{};
    _size = 0;
    ++_version;
  }
  /// Keeps the order; `RangeError` outside the list.
  void RemoveAt(int32_t index) {
    HOOK(RemoveAt, index);
    Check(index);
    --_size;
    for (int32_t i = index; i < _size; ++i)
      _items[static_cast<size_t>(i)] = std::move(_items[static_cast<size_t>(i + 1)]);
    _items[static_cast<size_t>(_size)] = T{};
    ++_version;
  }
  /// Moves the last element into `index` and returns it (the empty value when `index` was the last one).
  T RemoveAtSwap(int32_t index) {
    HOOK(RemoveAtSwap, index);
    Check(index);
    const int32_t last = _size - 1;
    _items[static_cast<size_t>(index)] = _items[static_cast<size_t>(last)];
    RemoveAt(last);
    return index < _size ? _items[static_cast<size_t>(index)] : T{};
  }
  int32_t Count() const { return _size; }
  /// The length of the storage.
  int32_t Capacity() const { return static_cast<int32_t>(_items.size()); }
  /// Changes since the list was made.
  int32_t Version() const { return _version; }

  const T& operator[](int32_t index) const {
    Check(index);
    return _items[static_cast<size_t>(index)];
  }
  void Set(int32_t index, T item) {
    HOOK(Set, index, item);
    Check(index);
    _items[static_cast<size_t>(index)] = std::move(item);
    ++_version;
  }

 private:
  void Check(int32_t index) const {
    if (index < 0 || index >= _size)
      throw Orrin::RangeError(Orrin::Format("index {0} is outside a list of {1}", index, _size));
  }
  void Grow(int32_t atLeast) {
    int32_t capacity = _items.empty() ? _defaultCapacity : Capacity() * 2;
    if (capacity < atLeast) capacity = atLeast;
    _items.resize(static_cast<size_t>(capacity));
  }

  std::vector<T> _items;
  int32_t _size = 0;
  int32_t _version = 0;
};

/// A min-heap of items that compare with `<`: the smallest comes out first; equal ones in no set order.
template <class T>
class PriorityQueue : public Orrin::Object {
  ORRIN_CLASS(PriorityQueue, Orrin::Object);

 public:
  PriorityQueue() : data(Orrin::New<FastList<T>>()) {}

  void Enqueue(T item) {
    HOOK(Enqueue, item);
    data->Add(std::move(item));
    int32_t child = data->Count() - 1;
    while (child > 0) {
      const int32_t parent = (child - 1) / 2;
      if (!((*data)[child] < (*data)[parent])) break;
      Swap(child, parent);
      child = parent;
    }
  }
  /// The smallest item; `RangeError` when empty.
  T Dequeue() {
    HOOK(Dequeue);
    T front = Peek();
    const int32_t last = data->Count() - 1;
    data->Set(0, (*data)[last]);
    data->RemoveAt(last);
    const int32_t end = last - 1;
    int32_t parent = 0;
    for (;;) {
      int32_t child = 2 * parent + 1;
      if (child > end) break;
      if (child + 1 <= end && (*data)[child + 1] < (*data)[child]) ++child;
      if (!((*data)[child] < (*data)[parent])) break;
      Swap(parent, child);
      parent = child;
    }
    return front;
  }
  T Peek() {
    HOOK(Peek);
    if (data->Count() == 0) throw Orrin::RangeError("the priority queue is empty");
    return (*data)[0];
  }
  int32_t Count() {
    HOOK(Count);
    return data->Count();
  }
  /// The heap's storage itself.
  Orrin::Ref<FastList<T>> GetData() {
    HOOK(GetData);
    return data;
  }
  void Clear() {
    HOOK(Clear);
    data->Clear();
  }
  /// Every item in storage order, each followed by a space, then "count = " and the count.
  std::string ToString() {
    HOOK(ToString);
    std::string text;
    for (int32_t i = 0; i < data->Count(); ++i) text += Orrin::ToText((*data)[i]) + " ";
    return text + "count = " + Orrin::ToText(data->Count());
  }
  bool IsConsistent() {
    HOOK(IsConsistent);
    const int32_t count = data->Count();
    for (int32_t parent = 0; parent < count; ++parent) {
      for (const int32_t child : {2 * parent + 1, 2 * parent + 2}) {
        if (child < count && (*data)[child] < (*data)[parent]) return false;
      }
    }
    return true;
  }

 private:
  void Swap(int32_t a, int32_t b) {
    T held = (*data)[a];
    data->Set(a, (*data)[b]);
    data->Set(b, std::move(held));
  }

  Orrin::Ref<FastList<T>> data;
};
