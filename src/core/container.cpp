#include "core/container.h"

#include <algorithm>
#include <vector>

namespace Orrin::Detail {

void ThrowIndexError(long long index, size_t count) {
  throw RangeError("index " + std::to_string(index) + " is out of range for " + std::to_string(count) +
                   (count == 1 ? " item" : " items"));
}

void ThrowMissingKey(const std::optional<std::string>& key) {
  throw RangeError(key ? "key " + *key + " is not in the map" : std::string("the key is not in the map"));
}

void ThrowChangedDuring(const char* operation) {
  throw StateError(std::string("the container was changed during ") + operation);
}

std::string QuoteKey(std::string_view key) {
  // Keys can come from a server or a file; a message needs only enough of one to recognise it.
  constexpr size_t kShownBytes = 64;
  if (key.size() <= kShownBytes) return "\"" + std::string(key) + "\"";
  size_t cut = kShownBytes;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
  return "\"" + std::string(key.substr(0, cut)) + "...\"";
}

void ThrowNullContainer(const char* kind) { throw NullReferenceError(std::string("use of a null ") + kind); }

}  // namespace Orrin::Detail

namespace Orrin::Detail {

void StableOrder(std::vector<int>& order, const void* context, bool (*less)(const void*, int, int)) {
  // Bottom-up merge sort: every loop is bounded by the run lengths, so no answer of `less` can lead it astray.
  std::vector<int> merged(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t start = 0; start < order.size(); start += 2 * width) {
      size_t middle = std::min(start + width, order.size());
      size_t stop = std::min(start + 2 * width, order.size());
      size_t left = start, right = middle, out = start;
      while (left < middle && right < stop) {
        // Taking from the right only when it is strictly before keeps equal items in order.
        merged[out++] = less(context, order[right], order[left]) ? order[right++] : order[left++];
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < stop) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
}

}  // namespace Orrin::Detail

namespace Orrin::Detail {

void ThrowCellError(int x, int y, int width, int height) {
  throw RangeError("index [" + std::to_string(x) + ", " + std::to_string(y) + "] is out of range for an array of " +
                   std::to_string(width) + " by " + std::to_string(height));
}

void ThrowDimensionError(int dimension) {
  throw RangeError("dimension " + std::to_string(dimension) + " is out of range for a two-dimensional array");
}

void CheckArraySize(long long width, long long height) {
  // The cell count must stay an int, as counts are.
  constexpr long long kMaxCells = 0x7FFFFFFF;
  if (width < 0 || height < 0 || (height != 0 && width > kMaxCells / height)) {
    throw ArgumentError("an array cannot be " + std::to_string(width) + " by " + std::to_string(height));
  }
}

}  // namespace Orrin::Detail
