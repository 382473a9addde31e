// Host objects, values and classes as Lua values: their userdata, their metatables, and member access by name.
//
// Members are found by name in the registry on first use and kept in a per-class table of the machine, so that a
// second access is one raw table read. A method is a Lua function; a field, property or indexer is a small entry
// that the metamethods serve.

#include <lauxlib.h>
#include <lua.h>

#include <new>
#include <set>
#include <string>
#include <thread>

#include "bridge/binding.h"
#include "bridge/host_call.h"
#include "bridge/lua_ref.h"
#include "bridge/script_table.h"
#include "core/callback.h"
#include "core/errors.h"
#include "core/event.h"
#include "core/hook.h"
#include "core/object.h"

namespace Orrin::Bridge::Detail {

namespace {

// Registry keys: the addresses of these tags.
char kObjectsKey;      // weak-valued table: object address -> its userdata
char kMetatablesKey;   // class -> metatable of its instances or values
char kClassTablesKey;  // class -> the scripts' class table
char kClassTag;        // in a class table's metatable: the class

/// A field, property or indexer, as kept in a member table.
struct MemberEntry {
  // For a field, property or nested class, `kind` tells which one pointer is set; the others stay
  // null. A constant is kept as kField too, since it is read through its FieldInfo.
  enum Kind : uint8_t { kField, kProperty, kNestedClass, kEnum };
  Kind kind;
  const FieldInfo* field;
  const PropertyInfo* property;
  const ClassInfo* nested;
};

bool IsOwnThread(lua_State* state) { return std::this_thread::get_id() == StateOf(state).owner; }

void PushRegistryTable(lua_State* state, const void* key, const char* mode) {
  // Leaves the table on the stack whether it was found or made. It lives in the Lua registry, so
  // machines do not share it.
  if (lua_rawgetp(state, LUA_REGISTRYINDEX, key) != LUA_TNIL) return;
  lua_pop(state, 1);
  lua_newtable(state);
  if (mode) {
    lua_createtable(state, 0, 1);
    lua_pushstring(state, mode);
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
  }
  lua_pushvalue(state, -1);
  lua_rawsetp(state, LUA_REGISTRYINDEX, key);
}

}  // namespace

// Boxes hold the address of one of these and are told apart by comparing pointers, so the
// characters themselves do not matter. The two must stay separate objects.
const char kObjectMagic = 'o';
const char kValueMagic = 'v';

namespace {

/// The class behind a metatable tag of the value at `index`, or null.
const ClassInfo* TaggedClass(lua_State* state, int index, const void* tag) {
  // The C API sees the real metatable even when a __metatable field hides it from scripts. A
  // metatable without the tag gives nil, which lua_touserdata turns into null.
  if (!lua_getmetatable(state, index)) return nullptr;
  lua_rawgetp(state, -1, tag);
  auto* cls = static_cast<const ClassInfo*>(lua_touserdata(state, -1));
  lua_pop(state, 2);
  return cls;
}

std::string MemberName(const ClassInfo& cls, std::string_view member) {
  std::string name = cls.fullName;
  name += '.';
  name += member;
  return name;
}

// ---- reading and writing members ---------------------------------------------------------------------------------

void CallAccessor(lua_State* state, const ClassInfo& cls, const MethodInfo& accessor, Arg self, const Arg* args,
                  uint32_t count) {
  // `push` and `context` send the accessor's result straight onto the Lua stack. Callers therefore
  // note the top beforehand and set it again afterwards: one slot higher for a getter, the same
  // height for a setter.
  CallFrame frame;
  frame.signature = &accessor.signature;
  frame.self = self;
  frame.args = args;
  frame.count = count;
  frame.push = &PushToLua;
  frame.context = state;
  accessor.invoke(frame);
}

/// Pushes the member's value.
void ReadMember(lua_State* state, const ClassInfo& cls, const MemberEntry& entry, Arg self) {
  switch (entry.kind) {
    case MemberEntry::kField: {
      Arg value = entry.field->read(self);
      if (entry.field->type->kind == TypeKind::Event) {
        // The object is passed along as owner only where the event lies inside one: a static has
        // no self, and a value type's self is a plain pointer rather than an object.
        bool owned = !entry.field->IsStatic() && !cls.IsValueType();
        PushEvent(state, static_cast<EventBase*>(value.value), owned ? self.object : nullptr);
        return;
      }
      // The script gets a copy (`move` is false), so changing a member of it reaches the object
      // only if the script assigns the value back.
      if (entry.field->type->kind == TypeKind::Value) {
        if (value.value)
          PushValue(state, *entry.field->type->Class(), value.value, false);
        else
          lua_pushnil(state);
      } else {
        PushArg(state, *entry.field->type, value);
      }
      return;
    }
    case MemberEntry::kProperty: {
      if (!entry.property->getter) RaiseMemberError(state, cls, entry.property->name, "is write-only");
      int top = lua_gettop(state);
      CallAccessor(state, cls, *entry.property->getter, self, nullptr, 0);
      lua_settop(state, top + 1);
      return;
    }
    case MemberEntry::kNestedClass: PushClass(state, *entry.nested); return;
    case MemberEntry::kEnum: lua_pushnil(state); return;
  }
}

/// The value at `index` for a member of `type`; an item of a table that does not fit names the member.
Arg Converted(lua_State* state, const ClassInfo& cls, std::string_view member, int index, const TypeInfo& type,
              Scratch& scratch) {
  try {
    return ToArg(state, index, type, scratch);
  } catch (const MemberError&) {
    // A MemberError already names a member, so it goes on unchanged instead of gaining a second
    // name.
    throw;
  } catch (const ArgumentError& error) {
    RaiseMemberError(state, cls, member, error.what());
  }
}

/// Stores the Lua value at `index` into the member.
void WriteMember(lua_State* state, const ClassInfo& cls, const MemberEntry& entry, Arg self, int index) {
  // The converted value may point into this storage, so it has to live until the field write or
  // the setter call is done.
  Scratch scratch;
  if (entry.kind == MemberEntry::kField) {
    const FieldInfo& field = *entry.field;
    // Tested before the read-only check, so assigning to an event field goes to AssignEvent even
    // if the field is read-only.
    if (field.type->kind == TypeKind::Event) {
      AssignEvent(state, *static_cast<EventBase*>(field.read(self).value), index);
      return;
    }
    if (field.IsReadOnly() || !field.write) RaiseMemberError(state, cls, field.name, "is read-only");
    if (!Fit(state, index, *field.type)) {
      RaiseMemberError(state, cls, field.name,
                       std::string("expected ") + field.type->name + ", got " + luaL_typename(state, index));
    }
    Arg value = Converted(state, cls, field.name, index, *field.type, scratch);
    if (field.type->kind == TypeKind::Value) {
      // A field takes its value over; the script's copy stays as it was.
      const ClassInfo* valueClass = field.type->Class();
      if (!valueClass || !valueClass->life) RaiseMemberError(state, cls, field.name, "its values cannot be copied");
      value = Arg::Pointer(scratch.Copy(*valueClass->life, valueClass->size, value.value));
    }
    field.write(self, value);
    return;
  }
  if (entry.kind != MemberEntry::kProperty) RaiseMemberError(state, cls, "", "cannot be assigned");
  const PropertyInfo& property = *entry.property;
  if (!property.setter) RaiseMemberError(state, cls, property.name, "is read-only");
  if (!Fit(state, index, *property.type)) {
    RaiseMemberError(state, cls, property.name,
                     std::string("expected ") + property.type->name + ", got " + luaL_typename(state, index));
  }
  Arg value = Converted(state, cls, property.name, index, *property.type, scratch);
  int top = lua_gettop(state);
  CallAccessor(state, cls, *property.setter, self, &value, 1);
  lua_settop(state, top);
}

// The entry is only plain pointers, so its userdata needs no metatable and no finalizer. Scripts
// do not receive it: the metamethods turn it into the member's value first.
void PushEntry(lua_State* state, const MemberEntry& entry) {
  auto* stored = static_cast<MemberEntry*>(lua_newuserdata(state, sizeof(MemberEntry)));
  *stored = entry;
}

bool ScriptReaches(const ClassInfo& cls) { return cls.reach != Reach::None; }

/// Finds `name` among the members of `cls` (instance ones, or statics), pushes what the member table keeps for it
/// and returns true; false when there is no such member.
bool ResolveMember(lua_State* state, const ClassInfo& cls, std::string_view name, bool instance) {
  // `instance` picks one side: static members are not found through an object, nor instance ones
  // through the class table.
  auto wanted = [&](auto& member) { return member.IsScript() && member.IsStatic() != instance; };
  // The order decides which member wins when names clash: field, property, methods, and then for
  // class tables constants, nested classes and nested enumerations. A field on the wrong side, or
  // closed to scripts, does not end the search.
  if (const FieldInfo* field = cls.FindField(name); field && wanted(*field)) {
    PushEntry(state, {MemberEntry::kField, field, nullptr, nullptr});
    return true;
  }
  if (const PropertyInfo* property = cls.FindProperty(name); property && wanted(*property)) {
    PushEntry(state, {MemberEntry::kProperty, nullptr, property, nullptr});
    return true;
  }
  std::span<const MethodInfo> methods = cls.FindMethods(name);
  std::vector<const MethodInfo*> overloads;
  for (const MethodInfo& method : methods) {
    // Constructors are left out because ClassCall serves them; extensions are added below, for
    // instances only.
    if (wanted(method) && !method.IsExtension() && !method.IsConstructor()) overloads.push_back(&method);
  }
  if (instance) {
    for (const MethodInfo* extension : cls.FindExtensions(name)) {
      if (extension->IsScript()) overloads.push_back(extension);
    }
  }
  if (!overloads.empty()) {
    PushMethodGroup(state, cls, overloads, instance);
    return true;
  }
  if (instance) return false;
  if (const FieldInfo* constant = cls.FindConstant(name); constant && constant->IsScript()) {
    PushEntry(state, {MemberEntry::kField, constant, nullptr, nullptr});
    return true;
  }
  for (const ClassInfo* const* nested : cls.nestedClasses) {
    if (*nested && (*nested)->name == name && ScriptReaches(**nested)) {
      PushEntry(state, {MemberEntry::kNestedClass, nullptr, nullptr, *nested});
      return true;
    }
  }
  for (const EnumInfo* enumeration : cls.nestedEnums) {
    if (enumeration && enumeration->name == name) {
      // The table itself is kept here, not an entry. ClassIndex hands it on as it is, and
      // ClassNewIndex refuses to assign over it because it is not a userdata.
      lua_createtable(state, 0, static_cast<int>(enumeration->values.size()));
      for (const EnumValue& value : enumeration->values) {
        lua_pushinteger(state, value.value);
        lua_setfield(state, -2, value.name);
      }
      return true;
    }
  }
  return false;
}

/// The member table's value for the string key at `key`, resolved on first use; leaves it on the stack. The member
/// table is upvalue 1.
bool LookUpMember(lua_State* state, const ClassInfo& cls, int key, bool instance) {
  // Only names that resolve are kept, so an unknown one is searched for again on each access. On
  // false the stack is as it was, which lets the instance metamethods go on to the indexer.
  lua_pushvalue(state, key);
  if (lua_rawget(state, lua_upvalueindex(1)) != LUA_TNIL) return true;
  lua_pop(state, 1);
  if (lua_type(state, key) != LUA_TSTRING) return false;
  size_t length = 0;
  const char* name = lua_tolstring(state, key, &length);
  if (!ResolveMember(state, cls, std::string_view(name, length), instance)) return false;
  lua_pushvalue(state, key);
  lua_pushvalue(state, -2);
  lua_rawset(state, lua_upvalueindex(1));
  return true;
}

// Gives the name itself for a string key and "[3]" for the integer 3, so that an error resembles
// the access in the script. luaL_tolstring leaves its text on the stack, which does no harm as the
// callers throw next.
std::string KeyText(lua_State* state, int key) {
  if (lua_type(state, key) == LUA_TSTRING) return lua_tostring(state, key);
  return std::string("[") + luaL_tolstring(state, key, nullptr) + "]";
}

/// Pushes `self[key]` through the class's indexer; false when it has none.
bool IndexGet(lua_State* state, const ClassInfo& cls, Arg self, int key) {
  const IndexerInfo* indexer = cls.FindIndexer();
  // A key that does not fit counts as having no indexer, so the caller reports "no such member"
  // rather than a type mismatch.
  if (!indexer || !indexer->get || !Fit(state, key, *indexer->key)) return false;
  Scratch scratch;
  Arg argument = ToArg(state, key, *indexer->key, scratch);
  int top = lua_gettop(state);
  CallAccessor(state, cls, *indexer->get, self, &argument, 1);
  lua_settop(state, top + 1);
  return true;
}

bool IndexSet(lua_State* state, const ClassInfo& cls, Arg self, int key, int value) {
  const IndexerInfo* indexer = cls.FindIndexer();
  if (!indexer || !indexer->set || !Fit(state, key, *indexer->key)) return false;
  if (!Fit(state, value, *indexer->type)) {
    RaiseMemberError(state, cls, "[]",
                     std::string("expected ") + indexer->type->name + ", got " + luaL_typename(state, value));
  }
  Scratch scratch;
  Arg arguments[2] = {ToArg(state, key, *indexer->key, scratch), ToArg(state, value, *indexer->type, scratch)};
  int top = lua_gettop(state);
  CallAccessor(state, cls, *indexer->set, self, arguments, 2);
  lua_settop(state, top);
  return true;
}

// ---- metamethods -------------------------------------------------------------------------------------------------

/// The instance behind a metamethod's first argument (trusted: the metatables are protected), checked for use.
Arg SelfOf(lua_State* state, const ClassInfo** cls) {
  if (ObjectBox* box = ToObjectBox(state, 1)) {
    *cls = box->cls;
    // Destroyed is not the same as freed: the box's reference keeps the memory, so the state can
    // still be read and turned into an error.
    if (box->object.Get()->IsDestroyed())
      RaiseMemberError(state, *box->cls, KeyText(state, 2), "the object is destroyed");
    if (box->sceneObject && !IsOwnThread(state)) {
      RaiseMemberError(state, *box->cls, KeyText(state, 2), "scene objects are only reachable on the main thread");
    }
    return Arg::ObjectRef(box->object.Get());
  }
  ValueBox* value = ToValueBox(state, 1);
  if (!value) throw ArgumentError(std::string("expected a host object, got ") + luaL_typename(state, 1));
  *cls = value->cls;
  // Points at the value inside the box, so a write through it changes the script's own copy.
  return Arg::Pointer(value->Value());
}

/// The class of the object or value behind a metamethod's first argument.
const ClassInfo* BoxClass(lua_State* state) {
  // Makes no check for a destroyed object, so looking up a method still works on one; fields,
  // properties and indexers go through SelfOf afterwards.
  if (ObjectBox* box = ToObjectBox(state, 1)) return box->cls;
  if (ValueBox* box = ToValueBox(state, 1)) return box->cls;
  throw ArgumentError(std::string("expected a host object, got ") + luaL_typename(state, 1));
}

int InstanceIndex(lua_State* state) {
  // A member found before is one raw read; a method needs nothing more, as it checks its self when called.
  lua_pushvalue(state, 2);
  int found = lua_rawget(state, lua_upvalueindex(1));
  if (found == LUA_TFUNCTION) return 1;
  return HostCall(state, [&] {
    const ClassInfo* cls = BoxClass(state);
    if (found == LUA_TNIL) {
      lua_pop(state, 1);
      found = LookUpMember(state, *cls, 2, true) ? lua_type(state, -1) : LUA_TNIL;
      if (found == LUA_TFUNCTION) return 1;
    }
    Arg self = SelfOf(state, &cls);
    if (found == LUA_TUSERDATA) {
      ReadMember(state, *cls, *static_cast<MemberEntry*>(lua_touserdata(state, -1)), self);
      return 1;
    }
    // Members come first: an indexer with string keys is asked only for names that are no member.
    if (IndexGet(state, *cls, self, 2)) return 1;
    RaiseMemberError(state, *cls, KeyText(state, 2), "no such member");
  });
}

int InstanceNewIndex(lua_State* state) {
  return HostCall(state, [&] {
    const ClassInfo* cls = nullptr;
    // Checked before the lookup, unlike in InstanceIndex, because no assignment may go through on
    // an unusable object.
    Arg self = SelfOf(state, &cls);
    if (LookUpMember(state, *cls, 2, true)) {
      if (lua_type(state, -1) != LUA_TUSERDATA) RaiseMemberError(state, *cls, KeyText(state, 2), "is a method");
      WriteMember(state, *cls, *static_cast<MemberEntry*>(lua_touserdata(state, -1)), self, 3);
      return 0;
    }
    if (IndexSet(state, *cls, self, 2, 3)) return 0;
    RaiseMemberError(state, *cls, KeyText(state, 2), "no such member");
  });
}

int ObjectCollect(lua_State* state) {
  // Lua frees the memory itself; running the destructor in place only releases the reference to
  // the host object.
  static_cast<ObjectBox*>(lua_touserdata(state, 1))->~ObjectBox();
  return 0;
}

int ValueCollect(lua_State* state) {
  auto* box = static_cast<ValueBox*>(lua_touserdata(state, 1));
  // PushValue built the value in the box through `life`, so it is ended through `life` as well; a
  // class without `destroy` has nothing to run.
  if (box->cls->life && box->cls->life->destroy) box->cls->life->destroy(box->Value());
  return 0;
}

int InstanceToString(lua_State* state) {
  const ClassInfo* cls = nullptr;
  // Does without SelfOf, so a destroyed object can still be printed. The address shown is that of
  // the userdata, not of the host object.
  if (ObjectBox* box = ToObjectBox(state, 1)) cls = box->cls;
  if (ValueBox* box = ToValueBox(state, 1)) cls = box->cls;
  lua_pushfstring(state, "%s: %p", cls ? cls->fullName : "host value", lua_touserdata(state, 1));
  return 1;
}

/// Pushes the metatable of instances (or values) of `cls`, made on first use.
void PushMetatable(lua_State* state, const ClassInfo& cls) {
  PushRegistryTable(state, &kMetatablesKey, nullptr);
  // Keyed by the exact class, so a derived class has its own member table and resolves inherited
  // names for itself.
  if (lua_rawgetp(state, -1, &cls) == LUA_TTABLE) {
    lua_remove(state, -2);
    return;
  }
  lua_pop(state, 1);
  bool value = cls.IsValueType();
  lua_createtable(state, 0, 8);
  lua_pushstring(state, cls.fullName);
  lua_setfield(state, -2, "__metatable");  // scripts can neither read nor replace it
  lua_newtable(state);                     // the member table, shared by both closures
  // One closure takes this copy of the reference and the other takes the original, so a member
  // found by a read is already there for a write.
  lua_pushvalue(state, -1);
  lua_pushcclosure(state, InstanceIndex, 1);
  lua_setfield(state, -3, "__index");
  lua_pushcclosure(state, InstanceNewIndex, 1);
  lua_setfield(state, -2, "__newindex");
  // Lua marks a userdata for finalization only if __gc is present when the metatable is set, so it
  // has to be filled in before a box receives this table.
  lua_pushcfunction(state, value ? ValueCollect : ObjectCollect);
  lua_setfield(state, -2, "__gc");
  lua_pushcfunction(state, InstanceToString);
  lua_setfield(state, -2, "__tostring");
  lua_pushvalue(state, -1);
  lua_rawsetp(state, -3, &cls);
  lua_remove(state, -2);
}

// ---- class tables ------------------------------------------------------------------------------------------------

const ClassInfo& UpvalueClass(lua_State* state) {
  // The closures that PushClass makes carry the class as upvalue 2, even where upvalue 1 goes
  // unused.
  return *static_cast<const ClassInfo*>(lua_touserdata(state, lua_upvalueindex(2)));
}

int ClassIndex(lua_State* state) {
  return HostCall(state, [&] {
    const ClassInfo& cls = UpvalueClass(state);
    if (!LookUpMember(state, cls, 2, false)) RaiseMemberError(state, cls, KeyText(state, 2), "no such static member");
    // Anything but an entry is a method group or an enumeration's table and is returned as it is.
    // The empty Arg stands for the self that statics lack.
    if (lua_type(state, -1) == LUA_TUSERDATA) {
      ReadMember(state, cls, *static_cast<MemberEntry*>(lua_touserdata(state, -1)), Arg{});
    }
    return 1;
  });
}

int ClassNewIndex(lua_State* state) {
  return HostCall(state, [&] {
    const ClassInfo& cls = UpvalueClass(state);
    if (!LookUpMember(state, cls, 2, false)) RaiseMemberError(state, cls, KeyText(state, 2), "no such static member");
    if (lua_type(state, -1) != LUA_TUSERDATA) RaiseMemberError(state, cls, KeyText(state, 2), "cannot be assigned");
    WriteMember(state, cls, *static_cast<MemberEntry*>(lua_touserdata(state, -1)), Arg{}, 3);
    return 0;
  });
}

int ClassCall(lua_State* state) {
  return HostCall(state, [&] {
    const ClassInfo& cls = UpvalueClass(state);
    if (cls.IsAbstract() || cls.IsInterface()) RaiseMemberError(state, cls, "new", "the class cannot be constructed");
    std::vector<const MethodInfo*> constructors;
    for (const MethodInfo& constructor : cls.constructors) {
      if (constructor.IsScript()) constructors.push_back(&constructor);
    }
    if (constructors.empty()) RaiseMemberError(state, cls, "new", "the class has no constructor scripts can call");
    // Lua passes the called class table as argument 1, so the constructor's own arguments begin at
    // 2.
    return CallOverloads(state, cls, constructors, Arg{}, 2);
  });
}

int ClassToString(lua_State* state) {
  lua_pushfstring(state, "class %s", UpvalueClass(state).fullName);
  return 1;
}

}  // namespace

bool IsEngineObject(const ClassInfo& cls) {
  // Looked up once, on the first call; a name not found then stays null and matches no class from
  // there on. PushObject stores the answer in the box, where SelfOf reads it for the thread check.
  static const ClassInfo* const sceneObject = Registry::FindClass("Engine.SceneObject");
  static const ClassInfo* const component = Registry::FindClass("Engine.Component");
  return (sceneObject && cls.IsA(*sceneObject)) || (component && cls.IsA(*component));
}

// Throws on every path, so callers may end with it instead of a return. The text reads like
// "Engine.Component.name: is read-only".
void RaiseMemberError(lua_State* state, const ClassInfo& cls, std::string_view member, std::string_view what) {
  std::string message = MemberName(cls, member);
  message += ": ";
  message += what;
  throw MemberError(message);
}

ObjectBox* ToObjectBox(lua_State* state, int index) {
  // A light userdata has no length, so it never passes for a box.
  auto* box = static_cast<ObjectBox*>(lua_touserdata(state, index));
  // The size is tested before `magic` is read, since a foreign userdata could be shorter than the
  // box.
  if (!box || lua_rawlen(state, index) != sizeof(ObjectBox)) return nullptr;
  return box->magic == &kObjectMagic ? box : nullptr;
}

ValueBox* ToValueBox(lua_State* state, int index) {
  auto* box = static_cast<ValueBox*>(lua_touserdata(state, index));
  // At least this size, not exactly: the value's bytes and the room for alignment follow the box
  // in the same userdata.
  if (!box || lua_rawlen(state, index) < sizeof(ValueBox)) return nullptr;
  return box->magic == &kValueMagic ? box : nullptr;
}

const ClassInfo* ToClass(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TTABLE) return nullptr;
  return TaggedClass(state, index, &kClassTag);
}

void PushObject(lua_State* state, Object* object) {
  // No reference holds an object that is being made or freed (a hook on a method that its constructor or
  // destructor calls sees it so): one from the script would free it a second time, so it reaches scripts as nil.
  if (!object || object->ReferenceCount() == 0) {
    lua_pushnil(state);
    return;
  }
  lua_checkstack(state, 6);
  // In a collection Lua removes a dying box from this weak table before it runs __gc, and the box
  // holds its reference until then, so an address found here still belongs to the same object. A
  // live box is also reused, so two reads of one object compare equal in scripts.
  PushRegistryTable(state, &kObjectsKey, "v");
  if (lua_rawgetp(state, -1, object) == LUA_TUSERDATA) {
    lua_remove(state, -2);
    return;
  }
  lua_pop(state, 1);
  // Callbacks and script tables get no box: PushCallback pushes the first kind, and a ScriptTable
  // gives back the Lua table it holds.
  if (auto* target = dynamic_cast<CallbackTarget*>(object)) {
    lua_pop(state, 1);
    PushCallback(state, target);
    return;
  }
  if (auto* table = dynamic_cast<ScriptTable*>(object)) {
    lua_pop(state, 1);
    LuaStack stack(state);
    table->Table().Push(stack);
    return;
  }
  const ClassInfo& cls = object->GetClass();
  auto* box = static_cast<ObjectBox*>(lua_newuserdata(state, sizeof(ObjectBox)));
  new (box) ObjectBox{&kObjectMagic, Ref<Object>(object), &cls, IsEngineObject(cls)};
  if (!PushContainerMetatable(state, *object)) PushMetatable(state, cls);
  lua_setmetatable(state, -2);
  lua_pushvalue(state, -1);
  lua_rawsetp(state, -3, object);
  lua_remove(state, -2);
}

void PushHostObject(LuaStack& stack, Object* object) { PushObject(stack.State(), object); }

Object* ToHostObject(LuaStack& stack, int index) {
  lua_State* state = stack.State();
  if (lua_isnoneornil(state, index)) return nullptr;
  ObjectBox* box = ToObjectBox(state, index);
  if (!box) ThrowMismatch(stack, index, "a host object");
  return box->object.Get();
}

void PushValue(lua_State* state, const ClassInfo& cls, void* value, bool move) {
  if (!cls.life || (move ? !cls.life->move : !cls.life->copy)) {
    throw ArgumentError(std::string(cls.fullName) + " cannot be copied to a script");
  }
  constexpr size_t kAlign = alignof(std::max_align_t);
  auto* box = static_cast<ValueBox*>(lua_newuserdata(state, sizeof(ValueBox) + cls.size + kAlign));
  box->magic = &kValueMagic;
  box->cls = &cls;
  auto after = reinterpret_cast<uintptr_t>(box + 1);
  // Rounds up to the next aligned address. With kAlign 16, a box ending at 0x1028 puts the value
  // at 0x1030: adding 15 gives 0x1037, and the mask clears the low four bits. The shift is at most
  // kAlign - 1 bytes, which the extra kAlign bytes cover.
  box->value = reinterpret_cast<void*>((after + kAlign - 1) & ~(uintptr_t{kAlign} - 1));
  if (move)
    cls.life->move(box->Value(), value);
  else
    cls.life->copy(box->Value(), value);
  // Set last: if the copy or move throws, the userdata has no metatable yet, so ValueCollect does
  // not run on a value that was never built.
  PushMetatable(state, cls);
  lua_setmetatable(state, -2);
}

void PushClass(lua_State* state, const ClassInfo& cls) {
  PushRegistryTable(state, &kClassTablesKey, nullptr);
  if (lua_rawgetp(state, -1, &cls) == LUA_TTABLE) {
    lua_remove(state, -2);
    return;
  }
  lua_pop(state, 1);
  lua_newtable(state);           // the class table itself stays empty: every read goes to __index
  lua_createtable(state, 0, 6);  // its metatable
  lua_pushlightuserdata(state, const_cast<ClassInfo*>(&cls));
  lua_rawsetp(state, -2, &kClassTag);
  lua_pushstring(state, cls.fullName);
  lua_setfield(state, -2, "__metatable");
  lua_newtable(state);  // the static member table
  lua_pushlightuserdata(state, const_cast<ClassInfo*>(&cls));
  lua_pushcclosure(state, ClassIndex, 2);
  lua_setfield(state, -2, "__index");
  // Making the closure took the member table off the stack, so it is fetched back from the
  // closure's first upvalue. Reads and writes then share one table.
  lua_getfield(state, -1, "__index");
  lua_getupvalue(state, -1, 1);
  lua_remove(state, -2);
  lua_pushlightuserdata(state, const_cast<ClassInfo*>(&cls));
  lua_pushcclosure(state, ClassNewIndex, 2);
  lua_setfield(state, -2, "__newindex");
  // ClassCall needs no member table; this first pointer only fills upvalue 1, so that UpvalueClass
  // finds the class in upvalue 2. ClassToString below does the same with null.
  lua_pushlightuserdata(state, const_cast<ClassInfo*>(&cls));
  lua_pushlightuserdata(state, const_cast<ClassInfo*>(&cls));
  lua_pushcclosure(state, ClassCall, 2);
  lua_setfield(state, -2, "__call");
  lua_pushlightuserdata(state, nullptr);
  lua_pushlightuserdata(state, const_cast<ClassInfo*>(&cls));
  lua_pushcclosure(state, ClassToString, 2);
  lua_setfield(state, -2, "__tostring");
  lua_setmetatable(state, -2);
  lua_pushvalue(state, -1);
  lua_rawsetp(state, -3, &cls);
  lua_remove(state, -2);
}

}  // namespace Orrin::Bridge::Detail
