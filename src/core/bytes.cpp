#include "core/bytes.h"

#include <algorithm>
#include <string>

namespace Orrin {

Bytes::Bytes() : buffer_(New<ByteBuffer>()) {}

Bytes::Bytes(std::span<const uint8_t> bytes) : Bytes() { buffer_->bytes.assign(bytes.begin(), bytes.end()); }

Bytes::Bytes(std::initializer_list<uint8_t> bytes) : Bytes(std::span<const uint8_t>(bytes.begin(), bytes.size())) {}

Bytes Bytes::Zeroed(size_t size) {
  Bytes result;
  result.buffer_->bytes.resize(size);
  return result;
}

Bytes Bytes::FromString(std::string_view text) {
  return Bytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t>& Bytes::Items() const {
  if (!buffer_) throw NullReferenceError("use of a null byte buffer");
  return buffer_.Get()->bytes;
}

uint8_t& Bytes::operator[](size_t index) {
  auto& items = Items();
  if (index >= items.size()) {
    throw RangeError("index " + std::to_string(index) + " is out of range for " + std::to_string(items.size()) +
                     " bytes");
  }
  return items[index];
}

uint8_t Bytes::operator[](size_t index) const { return const_cast<Bytes&>(*this)[index]; }

void Bytes::Append(std::span<const uint8_t> bytes) {
  auto& items = Items();
  const uint8_t* begin = items.data();
  if (!bytes.empty() && bytes.data() >= begin && bytes.data() < begin + items.size()) {
    // Growing may move the source, so remember where it starts instead of where it is.
    size_t offset = static_cast<size_t>(bytes.data() - begin);
    size_t count = bytes.size();
    size_t oldSize = items.size();
    items.resize(oldSize + count);
    std::copy_n(items.data() + offset, count, items.data() + oldSize);
    return;
  }
  items.insert(items.end(), bytes.begin(), bytes.end());
}

std::string Bytes::ToString() const {
  const auto& items = Items();
  return std::string(reinterpret_cast<const char*>(items.data()), items.size());
}

Bytes Bytes::Clone() const { return buffer_ ? Bytes(std::span<const uint8_t>(Items())) : Bytes(nullptr); }

bool Bytes::operator==(const Bytes& other) const {
  if (!buffer_ || !other.buffer_) return !buffer_ && !other.buffer_;
  return buffer_ == other.buffer_ || buffer_->bytes == other.buffer_->bytes;
}

Bytes Bytes::FromObject(const Ref<Object>& object) {
  if (!object) return Bytes(nullptr);
  Ref<ByteBuffer> buffer = Cast<ByteBuffer>(object);
  if (!buffer) throw ArgumentError("wanted a byte buffer, got another object");
  return Bytes(std::move(buffer));
}

}  // namespace Orrin
