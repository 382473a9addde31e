// Host values in Lua: how well a Lua value fits a parameter, its conversion, and the push of results.

#include <lauxlib.h>
#include <lua.h>

#include <cmath>
#include <limits>
#include <new>

#include "bridge/binding.h"
#include "core/any.h"
#include "core/callback.h"
#include "core/errors.h"

namespace Orrin::Bridge::Detail {

namespace {

// Fit hands these scores to callers, and TryToArg tests its result as a plain boolean, so kNoFit
// has to be zero for a refusal to read as one.
constexpr int kNoFit = kFitNone;
constexpr int kConversion = kFitConversion;
constexpr int kExact = kFitExact;
/// An exact object argument loses this much per step between its class and the parameter's.
constexpr int kClassStep = 1;
// Fit subtracts this from kExact, so kExact has to stay above it or an object matched through an
// interface would score as no fit.
constexpr int kFarthestClass = 50;
/// Results pushed before a host call checks for stack room; below LUA_MINSTACK, minus what a call site pushes.
constexpr uint32_t kResultsWithoutCheck = 8;

// For 8 bits the signed limit is 1 << 7 = 128, which accepts -128 to 127, and the unsigned bound
// is (1 << 8) - 1 = 255.
bool IntegerInRange(int64_t value, const TypeInfo& type, bool isUnsigned) {
  int bits = type.size * 8;
  // Returning here also keeps the shifts below under the width of a 64-bit integer, where shifting
  // would be undefined.
  if (bits >= 64) return true;  // 64-bit unsigned values travel as their bit pattern
  if (isUnsigned) return value >= 0 && value <= static_cast<int64_t>((uint64_t{1} << bits) - 1);
  int64_t limit = int64_t{1} << (bits - 1);
  return value >= -limit && value < limit;
}

// The kind Enum says nothing about signedness, so it comes from the enum's own description.
// Without one the enum is range-checked as signed.
bool IsUnsignedType(const TypeInfo& type) {
  if (type.kind == TypeKind::Enum) {
    const EnumInfo* enumeration = type.Enumeration();
    return enumeration && enumeration->isUnsigned;
  }
  return type.IsUnsigned();
}

/// The integer at `index` when it is one, or a float with an integral value in range; `exact` tells which.
bool ReadInteger(lua_State* state, int index, const TypeInfo& type, int64_t* value, bool* exact) {
  // The type is tested first because lua_tointegerx also converts numeric strings, and "10" must
  // not pass for an integer.
  if (lua_type(state, index) != LUA_TNUMBER) return false;
  int isInteger = 0;
  if (lua_isinteger(state, index)) {
    *value = lua_tointeger(state, index);
    *exact = true;
  } else {
    lua_Number number = lua_tonumber(state, index);
    // The conversion succeeds only for floats with an integral value: 3.0 gives 3 with `exact`
    // false, while 3.5 is refused and leaves `value` unwritten.
    lua_Integer converted = lua_tointegerx(state, index, &isInteger);
    if (!isInteger || !std::isfinite(number)) return false;
    *value = converted;
    *exact = false;
  }
  // By now `value` is written even if the range check fails, so callers have to go by the return
  // value.
  return IntegerInRange(*value, type, IsUnsignedType(type));
}

// Counts the steps up the base chain: 0 for the class itself, 1 for its direct base, 2 for the
// base above that. Fit calls it after IsA has succeeded, so running off the chain does not mean
// the classes are unrelated.
int ClassDistance(const ClassInfo* from, const ClassInfo& to) {
  int distance = 0;
  for (const ClassInfo* cls = from; cls; cls = cls->Base(), ++distance) {
    if (cls == &to) return distance;
  }
  return kFarthestClass;  // an interface: reached, but farther than any base
}

}  // namespace

// Runs destructors in reverse order of making, so a value is gone before those made earlier that
// it may refer to. The raw blocks stay with memory_.
void Scratch::DestroyMade() {
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) made->life->destroy(made->at);
}

// Allocates kAlign spare bytes and rounds the address up to a multiple of it. With an alignment of
// 16, a block at 0x1008 yields 0x1010. At most 15 bytes are skipped, so `size` bytes still fit.
void* Scratch::Place(size_t size) {
  constexpr size_t kAlign = alignof(std::max_align_t);
  auto& memory = memory_.emplace_back(new std::byte[size + kAlign]);
  auto address = reinterpret_cast<uintptr_t>(memory.get());
  return reinterpret_cast<void*>((address + kAlign - 1) & ~(uintptr_t{kAlign} - 1));
}

// The value is recorded only after its constructor returns, so DestroyMade does not touch one
// whose construction threw. The record keeps the address of `life`, which therefore has to outlive
// this scratch.
void* Scratch::Make(const LifeOps& life, size_t size) {
  if (!life.construct) throw ArgumentError("a value of this type cannot be made from a script");
  void* at = Place(size);
  life.construct(at);
  made_.push_back({at, &life});
  return at;
}

// Follows the same order as Make: the copy is recorded for destruction only once it has succeeded.
void* Scratch::Copy(const LifeOps& life, size_t size, const void* from) {
  if (!life.copy) throw ArgumentError("a value of this type cannot be copied from a script");
  void* at = Place(size);
  life.copy(at, from);
  made_.push_back({at, &life});
  return at;
}

void Scratch::Keep(Object* object) { kept_.emplace_back(object); }

// Scores a value without converting it. ToArg relies on a non-zero score from here, so the two
// switches have to agree on what each kind accepts.
int Fit(lua_State* state, int index, const TypeInfo& type) {
  int luaType = lua_type(state, index);
  switch (type.kind) {
    case TypeKind::Bool: return luaType == LUA_TBOOLEAN ? kExact : kNoFit;
    case TypeKind::Int8:
    case TypeKind::Int16:
    case TypeKind::Int32:
    case TypeKind::Int64:
    case TypeKind::UInt8:
    case TypeKind::UInt16:
    case TypeKind::UInt32:
    case TypeKind::UInt64:
    case TypeKind::Enum: {
      int64_t value = 0;
      bool exact = false;
      if (!ReadInteger(state, index, type, &value, &exact)) return kNoFit;
      // For an Int32 parameter 3 is exact and 3.0 a conversion. For UInt8, 300 is no fit at all.
      return exact ? kExact : kConversion;
    }
    case TypeKind::Float32:
    case TypeKind::Float64:
      if (luaType != LUA_TNUMBER) return kNoFit;
      // The mirror image of the integer case: 3 scores higher for an integer parameter, 3.0 for a
      // float one.
      return lua_isinteger(state, index) ? kConversion : kExact;
    case TypeKind::Text:
    case TypeKind::Bytes:
      if (luaType == LUA_TSTRING) return kExact;
      // LUA_TNONE lies below LUA_TNIL, so a missing argument counts as nil here and in the cases
      // below. Text that is not nullable still takes nil, at a lower score, and ToArg turns it
      // into an empty string.
      if (luaType <= LUA_TNIL) return type.nullable ? kExact : kConversion;
      return kNoFit;
    case TypeKind::Object: {
      if (luaType <= LUA_TNIL) return type.nullable ? kExact : kNoFit;
      ObjectBox* box = ToObjectBox(state, index);
      const ClassInfo* wanted = type.Class();
      if (!box || !wanted || !box->cls->IsA(*wanted)) return kNoFit;
      // The nearest class wins: an object scores kExact for its own class, kExact - 1 for its
      // direct base and kExact - 50 for an interface.
      return kExact - kClassStep * ClassDistance(box->cls, *wanted);
    }
    case TypeKind::Value: {
      ValueBox* box = ToValueBox(state, index);
      // Values need the very same class; unlike objects, they get no walk up the bases.
      return box && box->cls == type.Class() ? kExact : kNoFit;
    }
    case TypeKind::Class: return luaType <= LUA_TNIL || ToClass(state, index) ? kExact : kNoFit;
    case TypeKind::Callback: return luaType <= LUA_TNIL || luaType == LUA_TFUNCTION ? kExact : kNoFit;
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map: return FitContainer(state, index, type);
    case TypeKind::Routine: return FitRoutine(state, index);
    // Nearly everything fits, but only as a conversion, so a parameter of the precise type scores
    // higher.
    case TypeKind::Any: return luaType == LUA_TTHREAD || luaType == LUA_TLIGHTUSERDATA ? kNoFit : kConversion;
    default: return kNoFit;
  }
}

// Expects a value that Fit has accepted. The Value case dereferences its box unchecked, and the
// integer case ignores whether ReadInteger succeeded. Pointers into `scratch` last no longer than
// the scratch does.
Arg ToArg(lua_State* state, int index, const TypeInfo& type, Scratch& scratch) {
  switch (type.kind) {
    case TypeKind::Bool: return Arg::Boolean(lua_toboolean(state, index));
    case TypeKind::Float32:
    case TypeKind::Float64: return Arg::Number(lua_tonumber(state, index));
    case TypeKind::Text:
    case TypeKind::Bytes: {
      // A null pointer marks absent text and "" marks empty text, so a nullable parameter can tell
      // nil from an empty string.
      if (lua_type(state, index) != LUA_TSTRING) return Arg::Text(TextView{type.nullable ? nullptr : "", 0});
      size_t length = 0;
      // The characters belong to the Lua string, so the view holds only while Lua keeps that
      // string alive. The explicit length preserves embedded zeros.
      const char* data = lua_tolstring(state, index, &length);
      return Arg::Text(TextView{data, length});
    }
    case TypeKind::Object: {
      ObjectBox* box = ToObjectBox(state, index);
      return Arg::ObjectRef(box ? box->object.Get() : nullptr);
    }
    case TypeKind::Value: return Arg::Pointer(ToValueBox(state, index)->Value());
    case TypeKind::Class: return Arg::Pointer(static_cast<const void*>(ToClass(state, index)));
    case TypeKind::Callback: {
      Ref<CallbackTarget> target = ToCallbackTarget(state, index);
      // The argument carries a bare pointer and `target` ends with this block, so the scratch is
      // given the object before the return.
      scratch.Keep(target.Get());
      return Arg::ObjectRef(target.Get());
    }
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map: return Arg::ObjectRef(ToContainer(state, index, type, scratch));
    case TypeKind::Routine: return ToRoutine(state, index, type, scratch);
    case TypeKind::Any: {
      if (!type.life) throw ArgumentError("any-values cannot come from a script here");
      // The host receives a pointer, so the Any is built in the scratch, not in a local that would
      // end here.
      auto* value = static_cast<Any*>(scratch.Make(*type.life, sizeof(Any)));
      *value = Detail::ToAny(state, index);
      return Arg::Pointer(value);
    }
    default:
      // Integers and enums share this path. A float such as 3.0 arrives as 3, as Fit allowed.
      if (type.IsInteger() || type.kind == TypeKind::Enum) {
        int64_t value = 0;
        bool exact = false;
        ReadInteger(state, index, type, &value, &exact);
        return Arg::Integer(value);
      }
      throw ArgumentError(std::string("values of type ") + type.name + " cannot come from a script");
  }
}

// Leaves `out` untouched when the value does not fit. The short paths must accept exactly what Fit
// accepts for the same kinds.
bool TryToArg(lua_State* state, int index, const TypeInfo& type, Scratch& scratch, Arg* out) {
  // The common kinds in as few calls into Lua as they take; the rest through Fit and ToArg.
  if (type.IsInteger() || type.kind == TypeKind::Enum) {
    if (lua_type(state, index) != LUA_TNUMBER) return false;
    int exact = 0;
    // `exact` here means only that an integer came out, so 3.0 passes as well as 3.
    lua_Integer value = lua_tointegerx(state, index, &exact);
    if (!exact || !IntegerInRange(value, type, IsUnsignedType(type))) return false;
    *out = Arg::Integer(value);
    return true;
  }
  if (type.IsFloat()) {
    int isNumber = 0;
    lua_Number value = lua_tonumberx(state, index, &isNumber);
    // lua_tonumberx also converts numeric strings, so the type is tested too and "1.5" is refused.
    if (!isNumber || lua_type(state, index) != LUA_TNUMBER) return false;
    *out = Arg::Number(value);
    return true;
  }
  if (!Fit(state, index, type)) return false;
  *out = ToArg(state, index, type, scratch);
  return true;
}

// Void pushes nothing. `move` matters for the Value kind alone, while a routine is taken over
// whatever it says.
void PushArg(lua_State* state, const TypeInfo& type, Arg value, bool move) {
  switch (type.kind) {
    case TypeKind::Void: return;
    case TypeKind::Bool: lua_pushboolean(state, value.boolean); return;
    case TypeKind::Float32:
    case TypeKind::Float64: lua_pushnumber(state, value.number); return;
    case TypeKind::Text:
    case TypeKind::Bytes:
      // Absent text becomes nil and empty text becomes "", the same distinction ToArg makes on the
      // way in.
      if (value.text.Absent())
        lua_pushnil(state);
      else
        lua_pushlstring(state, value.text.data, value.text.size);
      return;
    case TypeKind::Object: PushObject(state, value.object); return;
    case TypeKind::Value:
      if (!value.value || !type.Class())
        lua_pushnil(state);
      else
        PushValue(state, *type.Class(), value.value, move);
      return;
    case TypeKind::Class:
      if (value.value)
        PushClass(state, *static_cast<const ClassInfo*>(value.value));
      else
        lua_pushnil(state);
      return;
    case TypeKind::Callback: PushCallback(state, static_cast<CallbackTarget*>(value.object)); return;
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map: PushObject(state, value.object); return;
    case TypeKind::Routine:
      PushRoutine(state, value.value);  // never copied: the script's value takes the routine over
      return;
    case TypeKind::Any:
      if (value.value)
        PushAny(state, *static_cast<const Any*>(value.value));
      else
        lua_pushnil(state);
      return;
    default:
      if (type.IsInteger() || type.kind == TypeKind::Enum) {
        // Lua integers are signed, so the largest UInt64 reaches a script as -1.
        lua_pushinteger(state, value.integer);
        return;
      }
      throw ArgumentError(std::string("values of type ") + type.name + " cannot reach a script");
  }
}

void PushToLua(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value) {
  lua_State* state = static_cast<lua_State*>(frame.context);
  // A host function starts with LUA_MINSTACK free slots; only results beyond the first few need room made.
  if (index >= kResultsWithoutCheck && !lua_checkstack(state, 1)) {
    throw StateError("the script stack cannot grow any further");
  }
  // The slot must exist before this push, since Lua does not grow its stack by itself. Indexes 0
  // to 7 skip the check. lua_checkstack reports failure by its result, which lets the error above
  // be a host exception.
  PushArg(state, type, value, true);  // results are the receiver's to move from
}

}  // namespace Orrin::Bridge::Detail
