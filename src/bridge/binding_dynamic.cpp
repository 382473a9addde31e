// Values whose content is only known at run time: any-values, callbacks, events and the shared containers, which
// scripts see as live objects (`list[0]` is the first item, `#list` the count, `pairs` walks them).

#include <lauxlib.h>
#include <lua.h>

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "bridge/binding.h"
#include "bridge/host_call.h"
#include "bridge/lua_ref.h"
#include "bridge/script_function.h"
#include "bridge/script_table.h"
#include "core/container.h"
#include "core/dynamic_array.h"
#include "core/errors.h"
#include "core/event.h"

namespace Orrin::Bridge::Detail {

namespace {

// Only the addresses of these variables matter. They serve as light keys into each machine's
// registry, so they cannot collide with string or integer keys there, and a metatable found under
// one of them proves what a userdata holds.
char kEventMetaKey;
char kContainerMetaKey[3];  // list, map, set
char kCallbackMetaKey;
char kWalkMetaKey;

// The values index both kContainerMetaKey and the kNames table in PushContainerMetatable, so the
// three must keep the same order and length.
enum ContainerKind { kList, kMap, kSet };

/// How much an item's own fit adds to its table's: enough to rank, never as much as an exact container.
constexpr int kItemShare = 10;

/// The userdata of an event field: the event, and the object it lives in, kept alive.
struct EventBox {
  // The event is a field inside this object, so this reference is what keeps the raw pointer below
  // valid while a script holds the event.
  Ref<Object> owner;
  EventBase* event;
};

/// The userdata behind a host callback's Lua function.
struct CallbackBox {
  Ref<CallbackTarget> target;
};

struct WalkBox {
  Ref<Object> container;  // walked over a snapshot, but kept alive for the walk
  std::unique_ptr<AnyWalk> walk;
};

// Serves as the __gc of the boxes built with placement new: it runs the destructor, which drops
// the references held, and leaves the memory itself to Lua. Each metatable must name the T that
// its userdata really contains, because the cast is unchecked.
template <class T>
int Collect(lua_State* state) {
  static_cast<T*>(lua_touserdata(state, 1))->~T();
  return 0;
}

/// Makes (once per machine) and pushes the metatable under `key`; `fill` adds the fields.
template <class F>
void PushSharedMetatable(lua_State* state, const void* key, const char* name, F&& fill) {
  // lua_rawgetp leaves what it found on the stack. A table there is already the result; otherwise
  // the nil must be popped before a new table is built.
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, key) == LUA_TTABLE) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_pushstring(state, name);
  // With __metatable set, a script's getmetatable returns this name instead of the table, and
  // setmetatable on such a value raises an error.
  lua_setfield(state, -2, "__metatable");
  // `fill` runs with the new table on top of the stack and must leave it there. That is why the
  // callers push a function and then set it at index -2.
  fill();
  // lua_rawsetp consumes one copy; the other stays on the stack as the result for the caller's
  // lua_setmetatable.
  lua_pushvalue(state, -1);
  lua_rawsetp(state, LUA_REGISTRYINDEX, key);
}

// Recognises a box by the identity of its metatable, so the cast happens only for userdata that
// was given the metatable stored under `key`. Any other value throws, with `what` completing the
// message.
template <class T>
T* CheckBox(lua_State* state, int index, const void* key, const char* what) {
  // lua_getmetatable pushes nothing when there is no metatable, so the two pops below belong only
  // to the branch where both tables were pushed.
  if (lua_type(state, index) == LUA_TUSERDATA && lua_getmetatable(state, index)) {
    lua_rawgetp(state, LUA_REGISTRYINDEX, key);
    bool same = lua_rawequal(state, -1, -2);
    lua_pop(state, 2);
    if (same) return static_cast<T*>(lua_touserdata(state, index));
  }
  throw ArgumentError(std::string("expected ") + what + ", got " + luaL_typename(state, index));
}

// Converts everything from `first` to the top of the stack. A nil becomes a null any-value instead
// of being skipped, so later arguments keep their positions, and a `first` beyond the top gives an
// empty list.
std::vector<Any> ArgumentsAsAny(lua_State* state, int first) {
  std::vector<Any> arguments;
  for (int index = first; index <= lua_gettop(state); ++index) arguments.push_back(ToAny(state, index));
  return arguments;
}

// ---- callbacks ---------------------------------------------------------------------------------------------------

int CallHostCallback(lua_State* state) {
  return HostCall(state, [&] {
    // PushCallback stores the box as the closure's only upvalue, so it needs no check here, and
    // the script's arguments start at stack index 1.
    auto* box = static_cast<CallbackBox*>(lua_touserdata(state, lua_upvalueindex(1)));
    std::vector<Any> arguments = ArgumentsAsAny(state, 1);
    Any result = box->target->InvokeAny(arguments);
    // A null result returns no Lua value at all, which a script that assigns it still reads as
    // nil.
    if (result.IsNull()) return 0;
    PushAny(state, result);
    return 1;
  });
}

// ---- events ------------------------------------------------------------------------------------------------------

int EventAdd(lua_State* state) {
  return HostCall(state, [&] {
    auto* box = CheckBox<EventBox>(state, 1, &kEventMetaKey, "an event (call Add with ':')");
    box->event->AddAny(ToCallbackTarget(state, 2));
    return 0;
  });
}

int EventRemove(lua_State* state) {
  return HostCall(state, [&] {
    auto* box = CheckBox<EventBox>(state, 1, &kEventMetaKey, "an event (call Remove with ':')");
    Ref<CallbackTarget> target = ToCallbackTarget(state, 2);
    // A nil argument answers false without asking the event. A Lua function arrives here in a
    // newly made ScriptCallback, not the one that Add registered, so a match cannot rest on the
    // target's address.
    lua_pushboolean(state, target.Get() && box->event->RemoveAny(target));
    return 1;
  });
}

int EventRaise(lua_State* state) {
  return HostCall(state, [&] {
    auto* box = CheckBox<EventBox>(state, 1, &kEventMetaKey, "an event");
    Ref<Object> owner = box->owner;  // a listener may drop the last other reference
    // Through __call the event itself is argument 1, so the listeners' arguments begin at 2.
    std::vector<Any> arguments = ArgumentsAsAny(state, 2);
    box->event->RaiseAny(arguments);
    return 0;
  });
}

int EventIndex(lua_State* state) {
  return HostCall(state, [&] {
    auto* box = CheckBox<EventBox>(state, 1, &kEventMetaKey, "an event");
    // The type is tested first because lua_tostring would convert a number in its stack slot. A
    // key that is not a string ends in the error below.
    std::string_view key = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "";
    // Add and Remove come back as plain functions bound to no event; the ':' call passes the event
    // again and CheckBox verifies it. Count is a number, read without a call.
    if (key == "Add")
      lua_pushcfunction(state, EventAdd);
    else if (key == "Remove")
      lua_pushcfunction(state, EventRemove);
    else if (key == "Count")
      lua_pushinteger(state, box->event->Count());
    else
      throw ArgumentError("event: no such member '" + std::string(key) + "'; it has Add, Remove and Count");
    return 1;
  });
}

// ---- containers --------------------------------------------------------------------------------------------------

ContainerBase& ContainerOf(lua_State* state) {
  // The returned reference is borrowed: it stays valid because the box in stack slot 1 holds a
  // strong reference for the duration of the call.
  ObjectBox* box = ToObjectBox(state, 1);
  auto* container = box ? dynamic_cast<ContainerBase*>(box->object.Get()) : nullptr;
  if (!container) throw ArgumentError(std::string("expected a container, got ") + luaL_typename(state, 1));
  return *container;
}

/// "List", "Array", "Map" or "Set", as messages name a container.
std::string_view KindOf(const Object* object) {
  // dynamic_cast of a null pointer gives null, so a null object falls through to the last line.
  // ContainerCall relies on this when argument 1 is no host object.
  if (const auto* list = dynamic_cast<const ListBase*>(object)) return list->IsFixedSize() ? "Array" : "List";
  if (dynamic_cast<const MapBase*>(object)) return "Map";
  if (dynamic_cast<const SetBase*>(object)) return "Set";
  return "container";
}

/// Runs a container's operation for a script, naming the container and the member in front of any error it raises:
/// "List.Add: wanted an object, got integer 5", "List[]: index 7 is out of range for 1 item".
template <class F>
int ContainerCall(lua_State* state, std::string_view member, F&& body) {
  // The inner try sits inside HostCall so that the prefix is added before the error leaves the
  // body. What goes on is a plain Error, whatever more specific error was caught, so code further
  // out cannot tell a range error from an argument error.
  return HostCall(state, [&] {
    try {
      return body();
    } catch (const Error& error) {
      ObjectBox* box = ToObjectBox(state, 1);
      throw Error(std::string(KindOf(box ? box->object.Get() : nullptr)) + std::string(member) + ": " + error.what());
    }
  });
}

/// A 0-based list index from a Lua integer.
int ListIndex(lua_State* state, int index) {
  int isInteger = 0;
  lua_Integer value = lua_tointegerx(state, index, &isInteger);
  // lua_tointegerx also converts strings such as "3", so the second test refuses those. A float
  // with an integral value passes, 2.0 as 2, while 2.5 is refused.
  if (!isInteger || lua_type(state, index) != LUA_TNUMBER) {
    throw ArgumentError(std::string("expected an integer index, got ") + luaL_typename(state, index));
  }
  // The range is tested before narrowing, since 4294967296 cast to a 32-bit int would become 0 and
  // hit the first item. Negative values within int pass through, leaving the bounds to the list.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw RangeError("index " + std::to_string(value) + " is out of range");
  }
  return static_cast<int>(value);
}

/// `item`, when `list` may hold it: an array made for one class takes objects of that class and null only.
const Any& Checked(const ListBase& list, const Any& item) {
  // Returns the reference it was given, so the result must be used within the same full expression
  // when `item` is a temporary, as in ContainerNewIndex.
  const auto* array = dynamic_cast<const DynamicArray*>(&list);
  // Other lists, arrays without an element class and items that are not objects pass unchanged;
  // whether they can be stored is then up to SetAny.
  if (!array || !array->ElementClass() || item.Kind() != AnyKind::Object) return item;
  const ClassInfo& cls = ClassOf(*item.AsObject());
  if (!cls.IsA(*array->ElementClass())) {
    throw ArgumentError(std::string("the array holds ") + array->ElementClass()->fullName + ", got " + cls.fullName);
  }
  return item;
}

// One C function serves the methods of all three kinds. ContainerIndex puts the method's name in
// upvalue 1, and the container is taken from argument 1, so a method read from one container can
// be called on another.
int ContainerMethod(lua_State* state) {
  std::string_view name = lua_tostring(state, lua_upvalueindex(1));
  return ContainerCall(state, "." + std::string(name), [&] {
    // Catches `list.Add(5)`, where the missing ':' makes 5 the first argument, before the box is
    // dereferenced.
    if (!ToObjectBox(state, 1)) {
      throw ArgumentError(std::string("expected a container (call it with ':'), got ") + luaL_typename(state, 1));
    }
    Object* object = ToObjectBox(state, 1)->object.Get();
    // The name was accepted for containers in general, so it is matched again for the kind at
    // hand. `list.Contains` can be read as a function and fails with "no such member" only when
    // called.
    if (auto* list = dynamic_cast<ListBase*>(object)) {
      if (name == "Add")
        list->AddAny(ToAny(state, 2));
      else if (name == "Insert")
        list->InsertAny(ListIndex(state, 2), ToAny(state, 3));
      else if (name == "RemoveAt")
        list->RemoveAt(ListIndex(state, 2));
      else if (name == "Clear")
        list->Clear();
      else
        throw ArgumentError("no such member");
      return 0;
    }
    if (auto* map = dynamic_cast<MapBase*>(object)) {
      if (name == "ContainsKey")
        lua_pushboolean(state, map->ContainsAny(ToAny(state, 2)));
      else if (name == "Remove")
        lua_pushboolean(state, map->RemoveAny(ToAny(state, 2)));
      else if (name == "Clear")
        map->Clear(), lua_pushnil(state);
      else
        throw ArgumentError("no such member");
      // Each branch above must push exactly one value for this count to hold, which is why Clear
      // pushes a nil. The set branch below follows the same rule, while list methods return
      // nothing.
      return 1;
    }
    auto& set = dynamic_cast<SetBase&>(*object);
    if (name == "Contains")
      lua_pushboolean(state, set.ContainsAny(ToAny(state, 2)));
    else if (name == "Add")
      lua_pushboolean(state, set.AddAny(ToAny(state, 2)));
    else if (name == "Remove")
      lua_pushboolean(state, set.RemoveAny(ToAny(state, 2)));
    else if (name == "Clear")
      set.Clear(), lua_pushnil(state);
    else
      throw ArgumentError("no such member");
    return 1;
  });
}

// The names of all three kinds together; ContainerMethod sorts out which of them the actual
// container has. A new method must be added in both places.
bool IsContainerMethod(std::string_view name) {
  for (std::string_view method : {"Add", "Insert", "RemoveAt", "Clear", "ContainsKey", "Remove", "Contains"}) {
    if (name == method) return true;
  }
  return false;
}

/// How an error names the member that `container[key]` reads or writes: ".Name" for a text key of a list or set,
/// which has no such member, and "[]" for an item.
std::string IndexMember(lua_State* state) {
  // Evaluated as an argument, before ContainerCall enters HostCall, so it accepts a missing box
  // instead of throwing as ContainerOf does. For example `list.Foo` gives ".Foo", while `list[7]`
  // and `map.foo` give "[]".
  ObjectBox* box = ToObjectBox(state, 1);
  bool map = box && dynamic_cast<MapBase*>(box->object.Get());
  return lua_type(state, 2) == LUA_TSTRING && !map ? "." + std::string(lua_tostring(state, 2)) : "[]";
}

int ContainerIndex(lua_State* state) {
  return ContainerCall(state, IndexMember(state), [&] {
    ContainerBase& container = ContainerOf(state);
    // Count and the method names win over items for every kind, so a map entry whose key is
    // "Remove" is not what `map.Remove` returns. Any other text goes on as a key for maps and
    // sets.
    if (lua_type(state, 2) == LUA_TSTRING) {
      std::string_view name = lua_tostring(state, 2);
      if (name == "Count") {
        lua_pushinteger(state, container.Count());
        return 1;
      }
      if (IsContainerMethod(name)) {
        // The name becomes the upvalue that ContainerMethod reads. A new closure is made on each
        // access.
        lua_pushvalue(state, 2);
        lua_pushcclosure(state, ContainerMethod, 1);
        return 1;
      }
      // Without this test a mistyped member name would reach ListIndex and be reported as a bad
      // index.
      if (dynamic_cast<ListBase*>(&container)) throw ArgumentError("no such member, and items have integer indices");
    }
    if (auto* list = dynamic_cast<ListBase*>(&container)) {
      PushAny(state, list->GetAny(ListIndex(state, 2)));
    } else if (auto* map = dynamic_cast<MapBase*>(&container)) {
      // A missing key and a key whose value is null both read as nil; ContainsKey tells them
      // apart.
      std::optional<Any> found = map->TryGetAny(ToAny(state, 2));
      if (found)
        PushAny(state, *found);
      else
        lua_pushnil(state);
    } else {
      // Indexing a set asks for membership: `set[x]` is true or false, never the item.
      lua_pushboolean(state, dynamic_cast<SetBase&>(container).ContainsAny(ToAny(state, 2)));
    }
    return 1;
  });
}

int ContainerNewIndex(lua_State* state) {
  return ContainerCall(state, IndexMember(state), [&] {
    ContainerBase& container = ContainerOf(state);
    if (auto* list = dynamic_cast<ListBase*>(&container)) {
      // Assigning nil stores null in the slot and does not shorten the list, unlike a map, where
      // nil removes the entry as in a Lua table.
      list->SetAny(ListIndex(state, 2), Checked(*list, ToAny(state, 3)));
    } else if (auto* map = dynamic_cast<MapBase*>(&container)) {
      if (lua_isnil(state, 3))
        map->RemoveAny(ToAny(state, 2));
      else
        map->SetAny(ToAny(state, 2), ToAny(state, 3));
    } else {
      auto& set = dynamic_cast<SetBase&>(container);
      // Lua truth decides here: `set[x] = 0` adds x, because only nil and false count as false.
      if (lua_toboolean(state, 3))
        set.AddAny(ToAny(state, 2));
      else
        set.RemoveAny(ToAny(state, 2));
    }
    return 0;
  });
}

int ContainerLength(lua_State* state) {
  return HostCall(state, [&] {
    // This is the number of items, while list indices start at 0, so the last item is `list[#list
    // - 1]`. With three items that is `list[2]`.
    lua_pushinteger(state, ContainerOf(state).Count());
    return 1;
  });
}

int WalkNext(lua_State* state) {
  return HostCall(state, [&] {
    // The whole state of the walk lives in the upvalue, so the two arguments that a generic `for`
    // passes are ignored.
    auto* box = static_cast<WalkBox*>(lua_touserdata(state, lua_upvalueindex(1)));
    Any key;
    Any value;
    // Returning nothing makes the loop's first variable nil, which is how a generic `for` ends.
    if (!box->walk || !box->walk->Next(key, value)) return 0;
    PushAny(state, key);
    PushAny(state, value);
    return 2;
  });
}

int ContainerPairs(lua_State* state) {
  return HostCall(state, [&] {
    ContainerBase& container = ContainerOf(state);
    auto* box = static_cast<WalkBox*>(lua_newuserdata(state, sizeof(WalkBox)));
    // The box is constructed before it gets its metatable. Should Walk throw, the block has no
    // __gc yet and Lua frees it as raw memory instead of running a destructor on an unbuilt
    // object.
    new (box) WalkBox{Ref<Object>(&container), container.Walk()};
    PushSharedMetatable(state, &kWalkMetaKey, "walk", [&] {
      lua_pushcfunction(state, Collect<WalkBox>);
      lua_setfield(state, -2, "__gc");
    });
    lua_setmetatable(state, -2);
    // The closure takes the box off the stack and keeps it alive as long as the loop holds the
    // iterator.
    lua_pushcclosure(state, WalkNext, 1);
    return 1;
  });
}

/// The C++ type of the storage that `type`'s containers use, found once by making an empty one.
const std::type_info& StorageType(const TypeInfo& type) {
  // The cache is shared by all machines in the process, hence the lock. It is held while `make`
  // runs, so making a container must not come back to this function. Entries are keyed by address,
  // so a TypeInfo must outlive its use here.
  static std::mutex mutex;
  static std::unordered_map<const TypeInfo*, const std::type_info*> known;
  std::lock_guard guard(mutex);
  auto& found = known[&type];
  if (!found) {
    Ref<Object> sample = type.make();
    // The type_info has static lifetime, so it stays valid after the sample is destroyed at the
    // end of this block.
    found = &typeid(*sample.Get());
  }
  return *found;
}

}  // namespace

void PushAnyValue(LuaStack& stack, const Any& value) { PushAny(stack.State(), value); }
Any ToAnyValue(LuaStack& stack, int index) { return ToAny(stack.State(), index); }

// ---- any-values --------------------------------------------------------------------------------------------------

Any ToAny(lua_State* state, int index) {
  switch (lua_type(state, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return Any();
    case LUA_TBOOLEAN: return Any(static_cast<bool>(lua_toboolean(state, index)));
    case LUA_TNUMBER:
      // Lua's integer and float subtypes are kept apart: 3 becomes an integer any-value and 3.0 a
      // float one.
      if (lua_isinteger(state, index)) return Any(static_cast<int64_t>(lua_tointeger(state, index)));
      return Any(static_cast<double>(lua_tonumber(state, index)));
    case LUA_TSTRING: {
      size_t length = 0;
      const char* data = lua_tolstring(state, index, &length);
      // Built with the explicit length, so zero bytes inside the string are kept.
      return Any(std::string_view(data, length));
    }
    case LUA_TFUNCTION: return Any(ToCallbackTarget(state, index));
    case LUA_TTABLE: {
      LuaStack stack(state);
      // The table is wrapped by reference, not converted item by item.
      return Any(New<ScriptTable>(LuaRef::FromStack(stack, index)));
    }
    case LUA_TUSERDATA:
      if (ObjectBox* box = ToObjectBox(state, index)) return Any(box->object);
      if (ValueBox* box = ToValueBox(state, index)) {
        if (!box->cls->toAny) throw ArgumentError(std::string(box->cls->fullName) + " cannot be copied to the host");
        return box->cls->toAny(Arg::Pointer(box->Value()));
      }
      // Other userdata, such as an event's box, has a different metatable and falls through to the
      // error below.
      if (lua_getmetatable(state, index)) {
        lua_rawgetp(state, LUA_REGISTRYINDEX, &kCallbackMetaKey);
        bool callback = lua_rawequal(state, -1, -2);
        lua_pop(state, 2);
        if (callback) return Any(static_cast<CallbackBox*>(lua_touserdata(state, index))->target);
      }
      [[fallthrough]];
    default: throw ArgumentError(std::string("a ") + luaL_typename(state, index) + " has no host form here");
  }
}

// Pushes exactly one value or throws before pushing, so callers can count their results without
// looking at the stack.
void PushAny(lua_State* state, const Any& value) {
  switch (value.Kind()) {
    case AnyKind::Null: lua_pushnil(state); return;
    case AnyKind::Bool: lua_pushboolean(state, value.AsBool()); return;
    case AnyKind::Integer: lua_pushinteger(state, value.AsInteger()); return;
    case AnyKind::Float: lua_pushnumber(state, value.AsFloat()); return;
    case AnyKind::Text: {
      const std::string& text = value.AsText();
      lua_pushlstring(state, text.data(), text.size());
      return;
    }
    case AnyKind::Bytes: {
      // Bytes turn into a Lua string. Sent back through ToAny they arrive as Text, since Lua does
      // not tell the two apart.
      Bytes bytes = value.AsBytes();
      lua_pushlstring(state, reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
      return;
    }
    case AnyKind::Object: PushObject(state, value.AsObject().Get()); return;
    case AnyKind::Value: {
      // The qualified name is needed: this is the any-value's own box, not the userdata header
      // ValueBox of the Detail namespace.
      const Orrin::ValueBox& box = *value.ValueOrNull();
      const ClassInfo* cls = Registry::FindClass(box.Type());
      if (!cls || !cls->IsValueType()) {
        throw ArgumentError(TypeName(box.Type()) + " is not a reflected value type, so it cannot reach a script");
      }
      // PushValue only copies from the address.
      PushValue(state, *cls, const_cast<void*>(box.Address()), false);
      return;
    }
  }
}

Ref<CallbackTarget> ToCallbackTarget(lua_State* state, int index) {
  int type = lua_type(state, index);
  // LUA_TNONE is -1 and LUA_TNIL is 0, so this one test covers both an absent argument and an
  // explicit nil.
  if (type <= LUA_TNIL) return nullptr;
  if (type == LUA_TFUNCTION) {
    LuaStack stack(state);
    return New<ScriptCallback>(LuaRef::FromStack(stack, index));
  }
  if (type == LUA_TUSERDATA && lua_getmetatable(state, index)) {
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kCallbackMetaKey);
    bool callback = lua_rawequal(state, -1, -2);
    lua_pop(state, 2);
    if (callback) return static_cast<CallbackBox*>(lua_touserdata(state, index))->target;
  }
  throw ArgumentError(std::string("expected function, got ") + luaL_typename(state, index));
}

void PushCallback(lua_State* state, CallbackTarget* target) {
  if (!target) {
    lua_pushnil(state);
    return;
  }
  // Unwrapping a script function here keeps wrappers from piling up each time it crosses between
  // host and Lua.
  if (auto* script = dynamic_cast<ScriptCallback*>(target)) {
    LuaStack stack(state);
    script->Function().Push(stack);
    return;
  }
  auto* box = static_cast<CallbackBox*>(lua_newuserdata(state, sizeof(CallbackBox)));
  new (box) CallbackBox{Ref<CallbackTarget>(target)};
  PushSharedMetatable(state, &kCallbackMetaKey, "callback", [&] {
    lua_pushcfunction(state, Collect<CallbackBox>);
    lua_setfield(state, -2, "__gc");
  });
  lua_setmetatable(state, -2);
  // The function replaces the box on the stack. From then on the closure keeps the box alive and
  // the box keeps the target alive.
  lua_pushcclosure(state, CallHostCallback, 1);
}

void PushEvent(lua_State* state, EventBase* event, Object* owner) {
  // Each push makes a new userdata, so two pushes of one event are different Lua values.
  // AssignEvent therefore compares the event pointers and not the boxes.
  auto* box = static_cast<EventBox*>(lua_newuserdata(state, sizeof(EventBox)));
  new (box) EventBox{Ref<Object>(owner), event};
  PushSharedMetatable(state, &kEventMetaKey, "event", [&] {
    lua_pushcfunction(state, Collect<EventBox>);
    lua_setfield(state, -2, "__gc");
    lua_pushcfunction(state, EventIndex);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, EventRaise);
    lua_setfield(state, -2, "__call");
  });
  lua_setmetatable(state, -2);
}

void AssignEvent(lua_State* state, EventBase& event, int index) {
  if (lua_type(state, index) == LUA_TUSERDATA) {
    auto* box = CheckBox<EventBox>(state, index, &kEventMetaKey, "function, event or nil");
    // Returning before Clear matters: assigning an event to itself keeps its listeners.
    if (box->event == &event) return;  // `obj.onClick = obj.onClick`
    throw ArgumentError("an event cannot be assigned another event");
  }
  // The value is converted before the listeners are cleared, so a wrong type throws and leaves the
  // event as it was.
  Ref<CallbackTarget> target = ToCallbackTarget(state, index);
  event.Clear();
  if (target.Get()) event.AddAny(std::move(target));
}

bool PushContainerMetatable(lua_State* state, Object& object) {
  ContainerKind kind;
  if (dynamic_cast<ListBase*>(&object))
    kind = kList;
  else if (dynamic_cast<MapBase*>(&object))
    kind = kMap;
  else if (dynamic_cast<SetBase*>(&object))
    kind = kSet;
  else
    return false;  // other storage (two-dimensional arrays) is seen through its class
  static const char* const kNames[] = {"List", "Map", "Set"};
  // The three kinds share the same functions, which find out the kind at each call; the separate
  // metatables differ in the name that getmetatable shows.
  PushSharedMetatable(state, &kContainerMetaKey[kind], kNames[kind], [&] {
    // Containers travel in an ObjectBox like other host objects, so the collector must destroy
    // that type.
    lua_pushcfunction(state, Collect<ObjectBox>);
    lua_setfield(state, -2, "__gc");
    lua_pushcfunction(state, ContainerIndex);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, ContainerNewIndex);
    lua_setfield(state, -2, "__newindex");
    lua_pushcfunction(state, ContainerLength);
    lua_setfield(state, -2, "__len");
    lua_pushcfunction(state, ContainerPairs);
    lua_setfield(state, -2, "__pairs");
  });
  return true;
}

/// A table fits a container by its first item (first entry of a map), so that overloads that differ in the
/// element type are told apart; an empty table fits any.
int FitTable(lua_State* state, int index, const TypeInfo& type) {
  // The pushes below would shift a negative index, so it is made absolute first.
  index = lua_absindex(state, index);
  int fit = kFitConversion;
  if (type.kind == TypeKind::Map) {
    // A nil key starts lua_next at the first entry, in no defined order. On an empty table it pops
    // the key and pushes nothing, so the stack is balanced without a pop.
    lua_pushnil(state);
    if (lua_next(state, index)) {
      int keyFit = type.key ? Fit(state, -2, *type.key) : kFitNone;
      int valueFit = type.element ? Fit(state, -1, *type.element) : kFitNone;
      lua_pop(state, 2);
      if (!keyFit || !valueFit) return kFitNone;
      // With an exact key and value, (100 + 100) / 10 gives 20 and the table scores 30, still well
      // below the 100 of a real container.
      fit += (keyFit + valueFit) / kItemShare;
    }
  } else if (lua_rawgeti(state, index, 1) != LUA_TNIL) {
    int itemFit = type.element ? Fit(state, -1, *type.element) : kFitNone;
    lua_pop(state, 1);
    if (!itemFit) return kFitNone;
    fit += itemFit / kItemShare;
  } else {
    lua_pop(state, 1);
  }
  return fit;
}

int FitContainer(lua_State* state, int index, const TypeInfo& type) {
  int luaType = lua_type(state, index);
  if (luaType <= LUA_TNIL) return type.nullable ? kFitExact : kFitNone;
  if (luaType == LUA_TTABLE) return type.make ? FitTable(state, index, type) : kFitNone;
  ObjectBox* box = ToObjectBox(state, index);
  if (!box || !type.make) return kFitNone;
  // The dynamic types must be identical; storage of a derived type does not fit. ToContainer hands
  // the object over without a check of its own, so this comparison is what guards the call.
  return typeid(*box->object.Get()) == StorageType(type) ? kFitExact : kFitNone;
}

Object* ToContainer(lua_State* state, int index, const TypeInfo& type, Scratch& scratch) {
  int luaType = lua_type(state, index);
  if (luaType <= LUA_TNIL) return nullptr;
  // The script's own container is passed on, so changes the method makes are visible to the
  // script. A table is instead copied into a new container, and changes to that do not reach the
  // table.
  if (luaType != LUA_TTABLE) return ToObjectBox(state, index)->object.Get();
  Ref<Object> made = type.make();
  // Only a raw pointer is returned, so the scratch must hold a reference that lasts until the call
  // ends.
  scratch.Keep(made.Get());
  index = lua_absindex(state, index);
  if (auto* map = dynamic_cast<MapBase*>(made.Get())) {
    lua_pushnil(state);
    while (lua_next(state, index)) {
      // ToAny looks at the type before reading and so never turns a number key into a string in
      // place, which would confuse the following lua_next.
      map->SetAny(ToAny(state, -2), ToAny(state, -1));
      // Removes the value only; the key must stay on the stack for lua_next to continue from.
      lua_pop(state, 1);
    }
  } else {
    auto* list = dynamic_cast<ListBase*>(made.Get());
    auto* set = dynamic_cast<SetBase*>(made.Get());
    // The raw length ignores a __len metamethod. Lua items 1 to `length` are appended in order, so
    // {10, 20, 30} becomes a list with 10 at host index 0 and 30 at index 2.
    lua_Integer length = static_cast<lua_Integer>(lua_rawlen(state, index));
    for (lua_Integer item = 1; item <= length; ++item) {
      lua_rawgeti(state, index, item);
      if (list)
        list->AddAny(ToAny(state, -1));
      else if (set)
        set->AddAny(ToAny(state, -1));
      lua_pop(state, 1);
    }
  }
  return made.Get();
}

}  // namespace Orrin::Bridge::Detail
