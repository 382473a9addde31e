#pragma once
// The values that flow between a behaviour tree and the agent it drives: the literals of a tree file, the
// arguments of a method call, its result and the parameter of a tree event.

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace BehaviourTree {

/// The result of running a node, and of a whole step of a tree.
enum class TreeStatus : int32_t { Invalid = 0, Success = 1, Failure = 2, Running = 3 };

/// An enumeration that trees may name: its registered name and its members.
struct Enumeration {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> members;

  /// The member of that name, accepting both `NEAREST` and the qualified `EnAttackPriority.NEAREST`.
  const int64_t* Find(std::string_view member) const;
};

/// The type of a parameter or result as the runtime sees it.
struct ValueType {
  enum class Kind { Void, Bool, Int, UInt, Float, Text, Enum, Status };
  Kind kind = Kind::Void;
  const Enumeration* enumeration = nullptr;  // for Enum

  bool IsInteger() const { return kind == Kind::Int || kind == Kind::UInt || kind == Kind::Enum; }
  bool IsNumber() const { return IsInteger() || kind == Kind::Float; }
  /// "int", "bool", "EnAttackPriority", ...: for messages.
  std::string Name() const;
  bool operator==(const ValueType&) const = default;
};

/// One value. Every integer kind, enumerations and statuses included, is held as 64 bits and narrowed where it
/// meets a C++ parameter.
using Value = std::variant<std::monostate, bool, int64_t, double, std::string>;

namespace Detail {

template <class T>
inline T FromValue(const Value& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return std::get<bool>(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::get<std::string>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (const auto* integer = std::get_if<int64_t>(&value)) return static_cast<T>(*integer);
    return static_cast<T>(std::get<double>(value));
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(std::get<int64_t>(value)));
  } else {
    static_assert(std::is_integral_v<T>, "a tree-callable parameter must be bool, a number, a text or an enum");
    // 32-bit parameters take the low bits, so an int event parameter can feed a uint argument as in C++.
    return static_cast<T>(static_cast<uint64_t>(std::get<int64_t>(value)));
  }
}

template <class T>
inline Value ToValue(T result) {
  if constexpr (std::is_same_v<T, bool>) {
    return result;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::move(result);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(result);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(result));
  } else {
    return static_cast<int64_t>(result);
  }
}

}  // namespace Detail
}  // namespace BehaviourTree
