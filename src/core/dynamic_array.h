#pragma once
// DynamicArray: a fixed-length array whose element type is chosen at run time, as scripts create arrays of a type
// they name. Elements are stored in their own C++ type (a byte array is bytes), start at their default value (false,
// 0, empty text, null), and are read and written as any-values or as any C++ type that converts: setting 300 in a
// byte array is an `ArgumentError`, reading an Int32 element as a double works.
//
// It is the scripts' view of itself: `GetAny`, `SetAny`, `Count`, `Walk` (which sees values set during it, as the
// length never changes); adding, inserting, removing and clearing throw `StateError`. Make one with
// `New<DynamicArray>(kind, length)`.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/container.h"

namespace Orrin {

enum class ElementKind : uint8_t {
  Bool,
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Float32,
  Float64,
  Text,
  Object,
};

/// "Bool", "Int32", "Object" and so on.
std::string_view ElementKindName(ElementKind kind);

class DynamicArray final : public ListBase {
 public:
  /// `length` default elements; `ArgumentError` for a negative length or an unknown kind. `elementClass` names the
  /// class of an Object array for the bridge, which checks what scripts store; core does not look at it.
  DynamicArray(ElementKind kind, int length, const ClassInfo* elementClass = nullptr);

  ElementKind Kind() const { return static_cast<ElementKind>(items_.index()); }
  const ClassInfo* ElementClass() const { return elementClass_; }

  /// The element as a `T`, converted as any-values are; `RangeError` for a bad index.
  template <class T>
  T Get(int index) const {
    return std::visit(
        [&](const auto& items) -> T {
          using Stored = typename std::decay_t<decltype(items)>::value_type;
          Stored value = items[Checked(index, items.size())];
          if constexpr (std::is_same_v<Stored, T>) {
            return value;
          } else {
            return FromAny<T>(ToAny<Stored>(value));
          }
        },
        items_);
  }
  /// Stores `value` converted to the element type; `ArgumentError` when it does not fit.
  template <class T>
  void Set(int index, const T& value) {
    std::visit(
        [&](auto& items) {
          using Stored = typename std::decay_t<decltype(items)>::value_type;
          size_t at = Checked(index, items.size());
          if constexpr (std::is_same_v<Stored, T>) {
            items[at] = value;
          } else {
            items[at] = FromAny<Stored>(ToAny<T>(value));
          }
        },
        items_);
  }

  int Count() const override;
  ElementType ItemType() const override;
  Any GetAny(int index) const override;
  void SetAny(int index, const Any& item) override;
  bool IsFixedSize() const override { return true; }
  void AddAny(const Any& item) override;
  void InsertAny(int index, const Any& item) override;
  void RemoveAt(int index) override;
  void Clear() override;
  std::unique_ptr<AnyWalk> Walk() const override;

 private:
  static size_t Checked(int index, size_t count);

  // In the order of ElementKind, so that the index is the kind.
  std::variant<std::vector<bool>, std::vector<int8_t>, std::vector<uint8_t>, std::vector<int16_t>,
               std::vector<uint16_t>, std::vector<int32_t>, std::vector<uint32_t>, std::vector<int64_t>,
               std::vector<uint64_t>, std::vector<float>, std::vector<double>, std::vector<std::string>,
               std::vector<Ref<Object>>>
      items_;
  const ClassInfo* elementClass_;
};

}  // namespace Orrin
