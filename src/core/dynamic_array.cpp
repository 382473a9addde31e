#include "core/dynamic_array.h"

#include <string>

namespace Orrin {
namespace {

constexpr std::string_view kKindNames[] = {"Bool",  "Int8",   "UInt8",   "Int16",   "UInt16", "Int32", "UInt32",
                                           "Int64", "UInt64", "Float32", "Float64", "Text",   "Object"};
constexpr size_t kKindCount = std::size(kKindNames);

/// A variant holding a vector of `length` defaults of the alternative `kind`.
template <class Variant, size_t... I>
Variant MakeItems(size_t kind, size_t length, std::index_sequence<I...>) {
  Variant items;
  ((kind == I ? (void)items.template emplace<I>(length) : (void)0), ...);
  return items;
}

[[noreturn]] void ThrowFixedSize() { throw StateError("an array has a fixed length"); }

}  // namespace

std::string_view ElementKindName(ElementKind kind) {
  size_t index = static_cast<size_t>(kind);
  return index < kKindCount ? kKindNames[index] : "unknown";
}

DynamicArray::DynamicArray(ElementKind kind, int length, const ClassInfo* elementClass) : elementClass_(elementClass) {
  if (length < 0) throw ArgumentError("an array cannot have " + std::to_string(length) + " elements");
  size_t index = static_cast<size_t>(kind);
  if (index >= kKindCount) throw ArgumentError("unknown element kind " + std::to_string(index));
  static_assert(std::variant_size_v<decltype(items_)> == kKindCount);
  items_ = MakeItems<decltype(items_)>(index, static_cast<size_t>(length),
                                       std::make_index_sequence<std::variant_size_v<decltype(items_)>>());
}

size_t DynamicArray::Checked(int index, size_t count) {
  if (index < 0 || static_cast<size_t>(index) >= count) Detail::ThrowIndexError(index, count);
  return static_cast<size_t>(index);
}

int DynamicArray::Count() const {
  return std::visit([](const auto& items) { return static_cast<int>(items.size()); }, items_);
}

ElementType DynamicArray::ItemType() const {
  return std::visit(
      [](const auto& items) { return ElementTypeOf<typename std::decay_t<decltype(items)>::value_type>(); }, items_);
}

Any DynamicArray::GetAny(int index) const { return Get<Any>(index); }

void DynamicArray::SetAny(int index, const Any& item) { Set<Any>(index, item); }

void DynamicArray::AddAny(const Any&) { ThrowFixedSize(); }
void DynamicArray::InsertAny(int, const Any&) { ThrowFixedSize(); }
void DynamicArray::RemoveAt(int) { ThrowFixedSize(); }
void DynamicArray::Clear() { ThrowFixedSize(); }

std::unique_ptr<AnyWalk> DynamicArray::Walk() const {
  class ArrayWalk final : public AnyWalk {
   public:
    explicit ArrayWalk(Ref<const DynamicArray> array) : array_(std::move(array)) {}
    bool Next(Any& key, Any& value) override {
      if (next_ >= array_->Count()) return false;
      key = next_;
      value = array_->GetAny(next_++);
      return true;
    }

   private:
    Ref<const DynamicArray> array_;
    int next_ = 0;
  };
  return std::make_unique<ArrayWalk>(Ref<const DynamicArray>(this));
}

}  // namespace Orrin
