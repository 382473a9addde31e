#pragma once
// JSON documents: `Json` is one value (null, boolean, integer, double, string, array or object), with value
// semantics. Objects keep their members in insertion order and find them by hashing; a key set twice keeps its
// first place and its last value.
//
//   Json settings = Json::Parse(text);
//   int port = static_cast<int>(settings["server"]["port"].AsInteger(8080));   // missing or mistyped: the default
//   settings.Set("version", "1.2");
//   std::string saved = settings.Write(2);
//
// Parsing is strict JSON (no comments, no trailing commas) and stops at `kMaxJsonDepth` levels of nesting, so that
// hostile input cannot exhaust the stack; errors raise `FormatError` with the line, column and byte of the fault.
// Integers beyond 64 bits read as doubles. Strings must be valid UTF-8; when written, a malformed sequence in a
// string of one's own becomes U+FFFD, and a NaN or an infinity becomes null, since JSON has neither.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orrin {

/// Arrays and objects nested deeper than this are refused by `Json::Parse`.
inline constexpr int kMaxJsonDepth = 256;

class Json {
 public:
  enum class Type { Null, Bool, Integer, Double, String, Array, Object };
  using Member = std::pair<std::string, Json>;

  Json() noexcept = default;
  Json(std::nullptr_t) noexcept {}
  Json(bool value) noexcept;
  /// Any integer; an unsigned one beyond the 64-bit signed range becomes a double.
  template <std::integral T>
  requires(!std::same_as<T, bool>) Json(T value)
  noexcept {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      if (value > static_cast<uint64_t>(INT64_MAX)) {
        *this = Json(static_cast<double>(value));
        return;
      }
    }
    type_ = Type::Integer;
    value_.integer = static_cast<int64_t>(value);
  }
  Json(double value) noexcept;
  Json(std::string value);
  Json(std::string_view value) : Json(std::string(value)) {}
  Json(const char* value) : Json(std::string(value)) {}
  Json(const Json& other);
  Json(Json&& other) noexcept;
  Json& operator=(const Json& other);
  Json& operator=(Json&& other) noexcept;
  ~Json();

  static Json MakeArray();
  static Json MakeObject();

  /// Parses one JSON text; white space may surround it, nothing else may follow it.
  static Json Parse(std::string_view text, int maxDepth = kMaxJsonDepth);

  /// The JSON text: compact, or with `indent` spaces per level and members on lines of their own.
  std::string Write() const;
  std::string Write(int indent) const;

  Type GetType() const { return type_; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsBool() const { return type_ == Type::Bool; }
  /// An integer or a double.
  bool IsNumber() const { return type_ == Type::Integer || type_ == Type::Double; }
  bool IsInteger() const { return type_ == Type::Integer; }
  bool IsString() const { return type_ == Type::String; }
  bool IsArray() const { return type_ == Type::Array; }
  bool IsObject() const { return type_ == Type::Object; }

  // Typed reads: the value when it has that type, otherwise `fallback`.
  bool AsBool(bool fallback = false) const;
  /// Integers, and doubles that hold an integer within range.
  int64_t AsInteger(int64_t fallback = 0) const;
  /// Doubles and integers.
  double AsDouble(double fallback = 0) const;
  std::string AsString(std::string_view fallback = {}) const;

  /// Items of an array, members of an object; 0 for other values.
  size_t Size() const;

  /// The item at `index`, or a null value when this is no array or the index is outside it.
  const Json& operator[](size_t index) const;
  /// The member `key`, or a null value when this is no object or has no such member.
  const Json& operator[](std::string_view key) const;
  /// Strict forms of the two above: `RangeError` for a missing item or member, `StateError` for the wrong type.
  const Json& At(size_t index) const;
  Json& At(size_t index);
  const Json& At(std::string_view key) const;
  Json& At(std::string_view key);

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  /// The member `key`, or null when there is none (or this is no object).
  const Json* Find(std::string_view key) const;
  Json* Find(std::string_view key);

  /// Appends to an array; a null value becomes an empty array first. Returns the new item.
  Json& Add(Json value);
  /// Sets member `key` of an object; a null value becomes an empty object first. Returns the member's value.
  Json& Set(std::string_view key, Json value);
  /// Removes member `key`; false when there was none.
  bool Remove(std::string_view key);

  /// The items of an array (empty for other values).
  const std::vector<Json>& Items() const;
  /// The members of an object in insertion order (empty for other values).
  const std::vector<Member>& Members() const;

  /// Deep equality; an integer equals a double of the same value, object members compare regardless of order.
  bool operator==(const Json& other) const;

 private:
  struct ArrayData;
  struct ObjectData;
  class Builder;

  std::vector<Json>& MutableItems();
  ObjectData& MutableObject();
  void Reset() noexcept;

  Type type_ = Type::Null;
  union {
    bool boolean;
    int64_t integer;
    double real;
    std::string* string;
    ArrayData* array;
    ObjectData* object;
  } value_{};
};

}  // namespace Orrin
