/*
 * Calls methods, builds objects and reads or writes members by name, with any-values going in and
 * coming out. A call looks the name up in the class tables, scores the overloads against the
 * arguments with Fit, converts the arguments to raw Args and runs the method's invoker on a
 * CallFrame. The invoker hands its results back through the frame's push function, and ToAny turns
 * them into any-values again. Converted Args may point into a Storage, which therefore has to live
 * until the invoker or field writer has returned.
 */
#include "core/registry_call.h"

#include <cmath>
#include <deque>
#include <limits>
#include <string>

#include "core/container.h"
#include "core/errors.h"

namespace Orrin::Reflect {

namespace {

// How well an argument fits a parameter; higher is better, kNoFit rules the overload out.
constexpr int kNoFit = -1;
// Score adds these up over the arguments, so an exact fit beats a conversion: the integer 3 scores
// 2 against an integer parameter and 1 against a floating-point one.
constexpr int kConverts = 1;
constexpr int kExact = 2;

bool IsObjectKind(TypeKind kind) {
  switch (kind) {
    case TypeKind::Object:
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map:
    case TypeKind::Callback: return true;
    default: return false;
  }
}

// Judges a single argument by its kind, without converting it for the call. The range of an
// integer is not looked at here; CheckedInteger does that once the overload has been chosen.
int Fit(const TypeInfo& type, const Any& value) {
  AnyKind kind = value.Kind();
  if (kind == AnyKind::Null) {
    // Null goes to object-like and text parameters even when they are not marked nullable;
    // numbers, booleans, bytes and value types take it only when they are. It counts as a
    // conversion, never as an exact fit.
    return type.nullable || IsObjectKind(type.kind) || type.kind == TypeKind::Text ? kConverts : kNoFit;
  }
  if (type.kind == TypeKind::Any) return kConverts;
  if (type.kind == TypeKind::Bool) return kind == AnyKind::Bool ? kExact : kNoFit;
  if (type.IsInteger() || type.kind == TypeKind::Enum) {
    if (kind == AnyKind::Integer) return kExact;
    if (kind == AnyKind::Float) {
      double number = value.AsFloat();
      // A float passes for an integer when it has no fractional part: 3.0 converts and 3.5 does
      // not. NaN is refused as well, since it does not equal itself.
      return std::floor(number) == number ? kConverts : kNoFit;
    }
    return kNoFit;
  }
  if (type.IsFloat()) return kind == AnyKind::Float ? kExact : kind == AnyKind::Integer ? kConverts : kNoFit;
  if (type.kind == TypeKind::Text) return kind == AnyKind::Text ? kExact : kNoFit;
  if (type.kind == TypeKind::Bytes) return kind == AnyKind::Bytes ? kExact : kind == AnyKind::Text ? kConverts : kNoFit;
  if (type.kind == TypeKind::Object) {
    if (kind != AnyKind::Object) return kNoFit;
    const ClassInfo* wanted = type.Class();
    // A type with no resolved class accepts any object; otherwise the object's class must be the
    // wanted one, derive from it or implement it.
    return !wanted || value.AsObject()->GetClass().IsA(*wanted) ? kExact : kNoFit;
  }
  // Containers and callbacks are matched merely as being objects, without a look at their element
  // types, hence the lower score.
  if (IsObjectKind(type.kind)) return kind == AnyKind::Object ? kConverts : kNoFit;
  // For a value type the conversion itself is the test: fromAny gives null when the any-value does
  // not hold something it can use.
  if (type.kind == TypeKind::Value) return type.fromAny && type.fromAny(value) ? kExact : kNoFit;
  return kNoFit;
}

/// Everything that the Args of one call point into.
struct Storage {
  // Deques, not vectors: emplace_back on a deque leaves references to earlier elements valid, so
  // an Arg that points at the first argument survives the storing of the second.
  std::deque<Any> anys;
  std::deque<Bytes> bytes;
  std::deque<Ref<Object>> objects;
};

[[noreturn]] void Mismatch(const TypeInfo& type, const Any& value, const char* parameter) {
  throw ArgumentError(std::string("parameter '") + parameter + "' wants " + type.name + ", got " + value.Describe());
}

// Rejects a number that the parameter's width cannot hold, so that it is not silently cut down. A
// signed one-byte type takes -128 to 127, an unsigned one 0 to 255.
int64_t CheckedInteger(const TypeInfo& type, const Any& value, const char* parameter) {
  int64_t number = value.AsInteger();
  // The 64-bit types take the integer as it is; for an unsigned one, a negative number stands for
  // its bit pattern.
  if (type.kind == TypeKind::Int64 || type.kind == TypeKind::UInt64) return number;
  unsigned bits = type.size * 8u;
  // The width is compared with 64 before shifting, because shifting a 64-bit integer by 64 or more
  // is undefined.
  bool fits = type.IsUnsigned()
                  ? number >= 0 && (bits >= 64 || number < (int64_t{1} << bits))
                  : bits >= 64 || (number >= -(int64_t{1} << (bits - 1)) && number < (int64_t{1} << (bits - 1)));
  if (type.kind == TypeKind::Enum) fits = true;  // enumerations keep whatever value they are given
  if (!fits) Mismatch(type, value, parameter);
  return number;
}

// Converts one argument to the raw form that invokers and field writers read, parking in `storage`
// whatever the Arg must point to. The Arg is good for as long as that storage lives.
Arg FromAny(const TypeInfo& type, const Any& value, const char* parameter, Storage& storage) {
  // Checked again here because field writes and property setters arrive without having gone
  // through overload scoring.
  if (Fit(type, value) == kNoFit) Mismatch(type, value, parameter);
  switch (type.kind) {
    case TypeKind::Bool: return Arg::Boolean(value.AsBool());
    case TypeKind::Float32:
    case TypeKind::Float64: return Arg::Number(value.AsFloat());
    case TypeKind::Text:
      // A nullable text receives an absent view, with a null pointer, so the callee can tell null
      // from empty; any other text receives an empty one.
      if (value.IsNull()) return Arg::Text(type.nullable ? TextView{nullptr, 0} : TextView{"", 0});
      return Arg::Text(std::string_view(value.AsText()));
    case TypeKind::Bytes: {
      if (value.IsNull()) return Arg::Text(TextView{nullptr, 0});
      const Bytes& bytes = storage.bytes.emplace_back(value.AsBytes());
      // Empty bytes get a non-null pointer, because a null pointer in the view is how absent bytes
      // are told apart.
      return Arg::Text(TextView{bytes.Size() ? reinterpret_cast<const char*>(bytes.Data()) : "", bytes.Size()});
    }
    case TypeKind::Object:
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map:
    // The stored Ref keeps the object alive for the whole call, even if the callee drops the
    // caller's own reference to it.
    case TypeKind::Callback: return Arg::ObjectRef(storage.objects.emplace_back(value.AsObject()).Get());
    case TypeKind::Value:
      // A copy: the invoker may move from what it is given.
      return Arg::Pointer(type.fromAny(storage.anys.emplace_back(value)));
    case TypeKind::Any: return Arg::Pointer(&storage.anys.emplace_back(value));
    default:
      if (type.IsInteger() || type.kind == TypeKind::Enum) return Arg::Integer(CheckedInteger(type, value, parameter));
      throw ArgumentError(std::string("parameter '") + parameter + "' of type " + type.name +
                          " cannot be given as an any-value");
  }
}

struct Collector {
  CallResult result;
  bool resultExpected = false;
};

// The frame's push function during Invoke. Position 0 is the return value if the method has one;
// everything else, position 0 of a void method included, joins `outs` in the order it is pushed.
void Collect(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value) {
  auto& collector = *static_cast<Collector*>(frame.context);
  if (index == 0 && collector.resultExpected) {
    collector.result.result = ToAny(type, value);
  } else {
    collector.result.outs.push_back(ToAny(type, value));
  }
}

std::string Describe(const ClassInfo& cls, std::string_view member) {
  return std::string(cls.fullName) + "." + std::string(member);
}

// The passed (non-out) parameters of an overload, and whether `count` arguments can call it.
bool AcceptsCount(const MethodInfo& method, size_t count) {
  size_t passed = 0;
  bool variadic = false;
  for (const ParamInfo& param : method.signature.params) {
    if (param.IsPassed()) ++passed;
    variadic = variadic || param.IsVariadic();
  }
  // With one required and one defaulted parameter, 1 or 2 arguments are accepted and 0 or 3 are
  // not; a variadic parameter lifts the upper limit.
  return count >= method.signature.required && (count <= passed || variadic);
}

// Sums the fits of the arguments given, and a single misfit rules the overload out. A call without
// arguments scores 0, which still beats kNoFit.
int Score(const MethodInfo& method, std::span<const Any> args) {
  if (!AcceptsCount(method, args.size())) return kNoFit;
  int score = 0;
  size_t next = 0;
  for (const ParamInfo& param : method.signature.params) {
    if (!param.IsPassed() || next >= args.size()) continue;
    // The remaining arguments go to the variadic list and are not scored; a wrong element shows up
    // when the list is filled.
    if (param.IsVariadic()) break;
    int fit = Fit(*param.type, args[next++]);
    if (fit == kNoFit) return kNoFit;
    score += fit;
  }
  return score;
}

const MethodInfo& Choose(const ClassInfo& cls, std::string_view name, std::span<const MethodInfo> overloads,
                         std::span<const Any> args) {
  const MethodInfo* best = nullptr;
  int bestScore = kNoFit;
  for (const MethodInfo& overload : overloads) {
    int score = Score(overload, args);
    // The comparison is strict, so on a tie the overload declared first is kept, and reordering
    // declarations can change which one is called.
    if (score > bestScore) best = &overload, bestScore = score;
  }
  if (!best) {
    if (overloads.empty()) throw ArgumentError("no member " + Describe(cls, name));
    throw ArgumentError("no overload of " + Describe(cls, name) + " takes " + std::to_string(args.size()) +
                        " argument(s) of these kinds");
  }
  return *best;
}

Arg SelfOf(const Ref<Object>& self, std::string_view member) {
  if (!self) throw NullReferenceError("use of " + std::string(member) + " on a null or destroyed object");
  return Arg::ObjectRef(self.Get());
}

// A variadic parameter takes the remaining arguments as one list.
Any GatherVariadic(const TypeInfo& type, std::span<const Any> rest) {
  // The parameter's own type makes the list, so AddAny puts the items into a container of the kind
  // the callee expects.
  Ref<Object> storage = type.make();
  auto* list = dynamic_cast<ListBase*>(storage.Get());
  if (!list) throw StateError(std::string("variadic parameter of type ") + type.name + " is not a list");
  for (const Any& item : rest) list->AddAny(item);
  return Any(storage);
}

}  // namespace

// The inverse of FromAny. Texts and bytes are copied out of their views and objects are held by a
// Ref, so the result stays valid after the callee's temporaries are gone. An absent view or a null
// object becomes a null any-value.
Any ToAny(const TypeInfo& type, Arg value) {
  switch (type.kind) {
    case TypeKind::Void: return Any();
    case TypeKind::Bool: return Any(value.boolean);
    case TypeKind::Float32:
    case TypeKind::Float64: return Any(value.number);
    case TypeKind::Text: return value.text.Absent() ? Any() : Any(std::string(value.text.View()));
    case TypeKind::Bytes: return value.text.Absent() ? Any() : Any(Bytes::FromString(value.text.View()));
    case TypeKind::Object:
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map:
    case TypeKind::Callback: return value.object ? Any(Ref<Object>(value.object)) : Any();
    case TypeKind::Any: return *static_cast<const Any*>(value.value);
    case TypeKind::Value:
      if (type.toAny) return type.toAny(value);
      break;
    default:
      // Enumerations come out as plain integers, without their type.
      if (type.IsInteger() || type.kind == TypeKind::Enum) return Any(value.integer);
      break;
  }
  throw ArgumentError(std::string("a value of type ") + type.name + " has no any-value form");
}

// Lines the arguments up with the parameters, runs the invoker and returns what it pushed. It
// refuses surplus arguments but does not test for missing required ones: callers settle that
// beforehand, as Choose does through Score.
CallResult Invoke(const MethodInfo& method, Arg self, std::span<const Any> args) {
  Storage storage;
  // One element more than there are parameters, so `data()` points at real storage even for a
  // method that takes none.
  std::vector<Arg> values(method.signature.params.size() + 1);
  uint32_t count = 0;
  size_t next = 0;
  for (const ParamInfo& param : method.signature.params) {
    if (param.IsVariadic()) {
      // `next` is clamped because subspan must not start past the end; with no arguments left, the
      // callee gets an empty list.
      Any gathered = GatherVariadic(*param.type, args.subspan(std::min(next, args.size())));
      values[count++] = FromAny(*param.type, storage.anys.emplace_back(std::move(gathered)), param.name, storage);
      next = args.size();
      continue;
    }
    if (param.IsPassed()) {
      // Stopping here leaves `count` at the number of slots filled, which tells the invoker where
      // the defaults begin.
      if (next >= args.size()) break;  // the rest take their defaults
      values[count] = FromAny(*param.type, args[next++], param.name, storage);
    }
    // A parameter that is not passed takes a slot without using up an argument. For (a, out b, c =
    // 5) called with one argument, a fills slot 0, b leaves slot 1 blank, the loop stops at c and
    // `count` is 2.
    ++count;
  }
  if (next < args.size()) throw ArgumentError(std::string("too many arguments for ") + method.name);
  Collector collector;
  collector.resultExpected = method.signature.result->kind != TypeKind::Void;
  CallFrame frame;
  frame.signature = &method.signature;
  frame.self = self;
  frame.args = values.data();
  frame.count = count;
  frame.push = &Collect;
  frame.context = &collector;
  method.invoke(frame);
  // The move is spelled out because a member of a local variable, unlike the variable itself, is
  // not moved implicitly on return.
  return std::move(collector.result);
}

// Prefers the class's own methods and turns to extensions only when the name is not declared at
// all. A method whose overloads do not fit is therefore an error, even if an extension of the same
// name would take the arguments.
CallResult Call(const Ref<Object>& self, std::string_view method, std::span<const Any> args) {
  Arg target = SelfOf(self, method);
  const ClassInfo& cls = self->GetClass();
  std::span<const MethodInfo> overloads = cls.FindMethods(method);
  if (overloads.empty()) {
    // An extension method takes the object as its first argument.
    std::span<const MethodInfo* const> extensions = cls.FindExtensions(method);
    if (extensions.empty()) throw ArgumentError("no member " + Describe(cls, method));
    std::vector<Any> withSelf{Any(self)};
    withSelf.insert(withSelf.end(), args.begin(), args.end());
    const MethodInfo* best = nullptr;
    int bestScore = kNoFit;
    for (const MethodInfo* extension : extensions) {
      int score = Score(*extension, withSelf);
      if (score > bestScore) best = extension, bestScore = score;
    }
    if (!best) throw ArgumentError("no overload of " + Describe(cls, method) + " fits these arguments");
    // An extension is static, so the frame's self stays empty and the object travels as argument
    // 0, which also lets Score check it against the extended type.
    return Invoke(*best, Arg{}, withSelf);
  }
  const MethodInfo& chosen = Choose(cls, method, overloads, args);
  // A static method may be called through an object; the object then serves just to find the
  // class.
  return Invoke(chosen, chosen.IsStatic() ? Arg{} : target, args);
}

CallResult CallStatic(const ClassInfo& cls, std::string_view method, std::span<const Any> args) {
  const MethodInfo& chosen = Choose(cls, method, cls.FindMethods(method), args);
  // Static and instance overloads compete in Choose together, so the call fails here when the best
  // fit is an instance method.
  if (!chosen.IsStatic()) throw ArgumentError(Describe(cls, method) + " is not static");
  return Invoke(chosen, Arg{}, args);
}

Ref<Object> Construct(const ClassInfo& cls, std::span<const Any> args) {
  // The result is handed back as a Ref, which a value type has no use for, so value types are
  // turned away along with classes that list no constructors.
  if (cls.IsValueType() || cls.constructors.empty()) {
    throw ArgumentError(std::string(cls.fullName) + " cannot be constructed by name");
  }
  const MethodInfo& chosen = Choose(cls, "new", cls.constructors, args);
  return Invoke(chosen, Arg{}, args).result.AsObject();
}

namespace {

/// Where a constructor's object lands.
void KeepMade(CallFrame& frame, uint32_t index, const TypeInfo& type, Arg value) {
  // Taking a Ref during the push keeps the new object alive once the invoker has let go of its own
  // reference.
  if (index == 0 && type.kind == TypeKind::Object)
    *static_cast<Ref<Object>*>(frame.context) = Ref<Object>(value.object);
}

}  // namespace

// Answers null where Construct would throw, so a caller can simply try. It skips overload scoring
// and the any-value round trip.
Ref<Object> ConstructWithoutArguments(const ClassInfo& cls) {
  if (cls.IsAbstract() || cls.IsInterface() || cls.IsValueType()) return nullptr;
  for (const MethodInfo& constructor : cls.constructors) {
    // A constructor whose parameters all have defaults qualifies too: the frame carries no
    // arguments, and the invoker fills them in.
    if (constructor.signature.required != 0) continue;
    Ref<Object> made;
    CallFrame frame;
    frame.signature = &constructor.signature;
    frame.push = &KeepMade;
    frame.context = &made;
    constructor.invoke(frame);
    if (made) return made;
  }
  return nullptr;
}

namespace {

// The whole base chain is searched for a field before any constant is considered, so a base's
// field wins over a constant of the same name in the derived class.
const FieldInfo* FindData(const ClassInfo& cls, std::string_view member) {
  if (const FieldInfo* field = cls.FindField(member)) return field;
  return cls.FindConstant(member);
}

Any GetFrom(const ClassInfo& cls, Arg self, std::string_view member, bool wantStatic) {
  if (const FieldInfo* field = FindData(cls, member)) {
    if (wantStatic && !field->IsStatic()) throw ArgumentError(Describe(cls, member) + " is not static");
    // The field's view is turned into an any-value at once, since it holds only while the field is
    // unchanged.
    return ToAny(*field->type, field->read(self));
  }
  // A property without a getter falls through to the same error as an unknown name.
  if (const PropertyInfo* property = cls.FindProperty(member); property && property->getter) {
    return Invoke(*property->getter, self, {}).result;
  }
  throw ArgumentError("no field or property " + Describe(cls, member));
}

// Follows the search order of GetFrom, fields and constants before properties, so that a name read
// and then written reaches the same member.
void SetOn(const ClassInfo& cls, Arg self, std::string_view member, const Any& value, bool wantStatic) {
  if (const FieldInfo* field = FindData(cls, member)) {
    if (wantStatic && !field->IsStatic()) throw ArgumentError(Describe(cls, member) + " is not static");
    if (!field->write) throw ArgumentError(Describe(cls, member) + " is read-only");
    // Declared outside the write expression because the converted Arg may point into it until
    // `write` has stored the value.
    Storage storage;
    field->write(self, FromAny(*field->type, value, field->name, storage));
    return;
  }
  if (const PropertyInfo* property = cls.FindProperty(member)) {
    if (!property->setter) throw ArgumentError(Describe(cls, member) + " is read-only");
    Invoke(*property->setter, self, std::span(&value, 1));
    return;
  }
  throw ArgumentError("no field or property " + Describe(cls, member));
}

}  // namespace

Any Get(const Ref<Object>& self, std::string_view member) {
  // Comes first because it throws on a null reference, which the next line would otherwise follow.
  Arg target = SelfOf(self, member);
  // With `wantStatic` false, static members can be read through an object as well; Set treats them
  // alike.
  return GetFrom(self->GetClass(), target, member, false);
}

void Set(const Ref<Object>& self, std::string_view member, const Any& value) {
  Arg target = SelfOf(self, member);
  SetOn(self->GetClass(), target, member, value, false);
}

Any GetStatic(const ClassInfo& cls, std::string_view member) { return GetFrom(cls, Arg{}, member, true); }

void SetStatic(const ClassInfo& cls, std::string_view member, const Any& value) {
  SetOn(cls, Arg{}, member, value, true);
}

}  // namespace Orrin::Reflect
