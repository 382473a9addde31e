#pragma once
// Ordering what is drawn without allocating: the lists are short and mostly sorted already, and a steady frame
// must allocate nothing, which rules out the standard library's stable sort and its buffer.

#include <utility>
#include <vector>

namespace Engine {

/// Sorts `items` stably by `less`, in place.
template <class T, class Less>
void InsertionSort(std::vector<T>& items, Less less) {
  for (size_t i = 1; i < items.size(); ++i) {
    T item = std::move(items[i]);
    size_t at = i;
    for (; at > 0 && less(item, items[at - 1]); --at) items[at] = std::move(items[at - 1]);
    items[at] = std::move(item);
  }
}

}  // namespace Engine
