/*
 * Implements the checked reads, comparison and description of any-values, and assignment of the
 * boxes that hold value types. Null pointers and null buffers become the variant's empty state on
 * the way in, so the kind alone tells whether a value is null. A read tries the stored type first,
 * then the conversions it allows, and ends in Mismatch, which throws with the text from Describe.
 */
#include "core/any.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace Orrin {

std::string_view KindName(AnyKind kind) {
  // The order must follow AnyKind, whose numbers are in turn the positions of the variant's
  // alternatives in Any.
  static constexpr std::string_view kNames[] = {"null", "bool", "integer", "float", "text", "object", "bytes", "value"};
  return kNames[static_cast<size_t>(kind)];
}

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Orrin::Battle::Card becomes Orrin.Battle.Card.
  for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) name.replace(at, 2, ".");
  return name;
}

namespace Detail {
std::string IntegerWanted(bool isSigned, size_t bytes) {
  // A signed type of 4 bytes gives "a 32-bit integer".
  return std::string(isSigned ? "a " : "an unsigned ") + std::to_string(bytes * 8) + "-bit integer";
}
}  // namespace Detail

ValueBox& ValueBox::operator=(const ValueBox& other) {
  if (this == &other) return *this;
  // The copy is made before anything changes, so if it throws, this box keeps its value. After the
  // swap, the copy's destructor destroys the old value with the old type's operations.
  ValueBox copy(other);
  // Storage holds a trivially copyable value or a pointer, so swapping bytes moves both safely.
  std::swap(ops_, copy.ops_);
  unsigned char bytes[kInlineSize];
  std::memcpy(bytes, storage_, kInlineSize);
  std::memcpy(storage_, copy.storage_, kInlineSize);
  std::memcpy(copy.storage_, bytes, kInlineSize);
  return *this;
}

Any::Any(const char* text) : value_(Hold(text)) {}

Any::Value Any::Hold(const Object* object) {
  if (!object) return std::monostate();
  return Ref<Object>(const_cast<Object*>(object));
}

Any::Value Any::Hold(const Bytes& bytes) {
  if (!bytes) return std::monostate();
  return bytes;
}

Any::Value Any::Hold(const char* text) {
  // Constructing a std::string from a null pointer would be undefined.
  if (!text) return std::monostate();
  return std::string(text);
}

bool Any::AsBool() const {
  if (const bool* value = std::get_if<bool>(&value_)) return *value;
  Mismatch("a bool");
}

int64_t Any::AsInteger() const {
  if (const int64_t* value = std::get_if<int64_t>(&value_)) return *value;
  if (const double* value = std::get_if<double>(&value_)) {
    // 2^63 is exact as a double; anything at or past it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // The range is tested before the cast, which would otherwise be undefined. 3.0 gives 3, while
    // 3.5 and NaN fail the floor test and infinities fail the range.
    if (std::floor(*value) == *value && *value >= -kLimit && *value < kLimit) return static_cast<int64_t>(*value);
  }
  Mismatch("an integer");
}

double Any::AsFloat() const {
  if (const double* value = std::get_if<double>(&value_)) return *value;
  // Beyond 2^53 an integer may be rounded here.
  if (const int64_t* value = std::get_if<int64_t>(&value_)) return static_cast<double>(*value);
  Mismatch("a float");
}

const std::string& Any::AsText() const {
  if (const std::string* value = std::get_if<std::string>(&value_)) return *value;
  Mismatch("a text");
}

Ref<Object> Any::AsObject() const {
  if (const Ref<Object>* value = std::get_if<Ref<Object>>(&value_)) return *value;
  if (IsNull()) return nullptr;
  Mismatch("an object");
}

Bytes Any::AsBytes() const {
  if (const Bytes* value = std::get_if<Bytes>(&value_)) return *value;
  if (const std::string* value = std::get_if<std::string>(&value_)) return Bytes::FromString(*value);
  if (IsNull()) return nullptr;
  Mismatch("bytes");
}

bool Any::operator==(const Any& other) const {
  // Swaps the sides so that the float is on the left and one branch below serves both orders.
  if (Kind() == AnyKind::Integer && other.Kind() == AnyKind::Float) return other == *this;
  if (Kind() == AnyKind::Float && other.Kind() == AnyKind::Integer) {
    double number = std::get<double>(value_);
    int64_t integer = std::get<int64_t>(other.value_);
    // Compare exactly: converting the integer to double could round two different numbers together.
    constexpr double kLimit = 9223372036854775808.0;
    // 2^53 + 1 would round to 2^53 as a double and seem equal to it; as integers they differ.
    return std::floor(number) == number && number >= -kLimit && number < kLimit &&
           static_cast<int64_t>(number) == integer;
  }
  return value_ == other.value_;
}

std::string Any::Describe() const {
  switch (Kind()) {
    case AnyKind::Bool: return std::get<bool>(value_) ? "bool true" : "bool false";
    case AnyKind::Integer: return "integer " + std::to_string(std::get<int64_t>(value_));
    case AnyKind::Float: {
      char text[32];
      // to_chars writes no terminator, so the returned end marks the length.
      auto end = std::to_chars(text, text + sizeof text, std::get<double>(value_)).ptr;
      return "float " + std::string(text, end);
    }
    case AnyKind::Object: {
      const Object* object = std::get<Ref<Object>>(value_).Get();  // null only in a moved-from value
      return object ? TypeName(typeid(*object)) : "null";
    }
    case AnyKind::Value: return TypeName(std::get<ValueBox>(value_).Type());
    // Null, text and bytes give only their kind, so a text's content stays out of error messages.
    default: return std::string(KindName(Kind()));
  }
}

// Never returns, which lets the readers above end in it without a return value. Asking 2.5 for an
// integer gives "wanted an integer, got float 2.5".
void Any::Mismatch(std::string_view wanted) const {
  throw ArgumentError("wanted " + std::string(wanted) + ", got " + Describe());
}

}  // namespace Orrin
