#pragma once
// Bytes: a shared byte buffer, the host's form of a script's binary string.
//
// Like every host container it is a handle: copying a `Bytes` shares the buffer, and a change through one copy is
// seen through all. A default `Bytes` is a fresh empty buffer; `Bytes(nullptr)` is the null handle, which tests
// false and throws `NullReferenceError` on any use other than `IsNull`, `operator bool`, `==` and `Clone`.
// Pointers and spans into the buffer stay valid until its size changes, as with std::vector.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"

namespace Orrin {

/// The shared storage behind `Bytes`; an Object so that any-values and scripts can hold it.
class ByteBuffer : public Object {
 public:
  std::vector<uint8_t> bytes;
};

class Bytes {
 public:
  /// A fresh empty buffer.
  Bytes();
  /// The null handle.
  Bytes(std::nullptr_t) noexcept {}
  Bytes(std::span<const uint8_t> bytes);
  Bytes(std::initializer_list<uint8_t> bytes);
  /// `size` zero bytes.
  static Bytes Zeroed(size_t size);
  /// The bytes of a text, unchanged (no encoding is applied).
  static Bytes FromString(std::string_view text);

  bool IsNull() const noexcept { return !buffer_; }
  explicit operator bool() const noexcept { return static_cast<bool>(buffer_); }

  size_t Size() const { return Items().size(); }
  bool IsEmpty() const { return Items().empty(); }
  uint8_t* Data() { return Items().data(); }
  const uint8_t* Data() const { return Items().data(); }
  /// Range-checked: throws `RangeError` naming the index and the size.
  uint8_t& operator[](size_t index);
  uint8_t operator[](size_t index) const;
  std::span<uint8_t> Span() { return Items(); }
  std::span<const uint8_t> Span() const { return Items(); }
  operator std::span<const uint8_t>() const { return Items(); }

  /// Appends `bytes`, which may lie in this very buffer.
  void Append(std::span<const uint8_t> bytes);
  void Append(uint8_t byte) { Items().push_back(byte); }
  /// Grows with zero bytes or cuts at the end.
  void Resize(size_t size) { Items().resize(size); }
  void Clear() { Items().clear(); }

  /// The bytes as a text, unchanged.
  std::string ToString() const;
  /// A new buffer with the same bytes; null for null.
  Bytes Clone() const;

  /// Equal contents; a null handle equals only a null handle.
  bool operator==(const Bytes& other) const;

  /// The buffer as an Object, for any-values; null for the null handle.
  Ref<Object> AsObject() const { return buffer_; }
  /// The handle of a buffer held as an Object; throws `ArgumentError` when it is not one.
  static Bytes FromObject(const Ref<Object>& object);

 private:
  explicit Bytes(Ref<ByteBuffer> buffer) : buffer_(std::move(buffer)) {}
  std::vector<uint8_t>& Items() const;

  Ref<ByteBuffer> buffer_;
};

}  // namespace Orrin
