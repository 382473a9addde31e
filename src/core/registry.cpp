/*
 * Gathers the constant tables that folders register and turns them into lookup maps the first time
 * somebody asks. RegisterFolder just appends to a list; lookups by name or type go through Ready,
 * which takes the lock, indexes the new folders, fills the cross-table pointers and then the
 * extension and hook-signature data that depend on them. The member searches on ClassInfo read the
 * tables directly, climbing from a class through Base(), so they rely on those pointers having
 * been resolved by an earlier Ready.
 */
#include "core/registry.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/hook.h"
#include "core/object.h"

namespace Orrin {

namespace {

// The root's entry is written by hand and belongs to no folder; Ready puts it into the index
// itself. Its address serves as the identity of the root in IsA.
constexpr ClassInfo kObjectClass{
    .name = "Object",
    .fullName = "Orrin.Object",
    .nameSpace = "Orrin",
    .cpp = &typeid(Object),
    .flags = ClassInfo::kAbstract,
    .reach = Reach::Public,
};

// The map keys are views into the tables' own strings, not copies, which is one reason registered
// tables have to outlive the program.
struct Index {
  std::vector<const FolderTables*> folders;
  std::unordered_map<std::string_view, const ClassInfo*> classesByName;
  std::unordered_map<std::type_index, const ClassInfo*> classesByType;
  std::unordered_map<std::string_view, const EnumInfo*> enumsByName;
  std::unordered_map<std::type_index, const EnumInfo*> enumsByType;
  std::vector<const ClassInfo*> classes;
  std::vector<const EnumInfo*> enums;
  // Extension methods by extended class, then by name.
  std::unordered_map<const ClassInfo*, std::unordered_map<std::string_view, std::vector<const MethodInfo*>>> extensions;
  size_t indexed = 0;  // folders already in the maps
};

// Folders register during static initialisation, in no fixed order; the index is built on first lookup, and a folder
// that registers later (a library loaded late) joins at the next one.
std::mutex& IndexLock() {
  // A function-local static is built on the first call, so a folder registering from another
  // file's static initialiser finds the mutex ready whatever the order of initialisation. TheIndex
  // relies on the same rule.
  static std::mutex lock;
  return lock;
}
Index& TheIndex() {
  static Index index;
  return index;
}

void AddClass(Index& index, const ClassInfo* cls) {
  // emplace keeps the entry that is already there: when two tables carry the same full name, the
  // lookup goes on answering with the first one indexed, while `classes` lists both.
  index.classesByName.emplace(cls->fullName, cls);
  if (cls->cpp) index.classesByType.emplace(std::type_index(*cls->cpp), cls);
  index.classes.push_back(cls);
}

// Slot i is filled with the class or enumeration whose full name stands at position i of the
// matching name list, so the two spans must run in parallel. The folder is const, but its spans
// refer to writable slots.
void ResolveSlots(const Index& index, const FolderTables& folder) {
  for (size_t i = 0; i < folder.classSlots.size(); ++i) {
    auto found = index.classesByName.find(folder.classSlotNames[i]);
    // A name that is not known yet leaves null, not an error; the slot is tried again when a later
    // folder brings the index up to date.
    folder.classSlots[i] = found == index.classesByName.end() ? nullptr : found->second;
  }
  for (size_t i = 0; i < folder.enumSlots.size(); ++i) {
    auto found = index.enumsByName.find(folder.enumSlotNames[i]);
    folder.enumSlots[i] = found == index.enumsByName.end() ? nullptr : found->second;
  }
}

void IndexMembers(Index& index, const ClassInfo* cls) {
  for (const MethodInfo& method : cls->methods) {
    // This hands the hook slot the signature from the method's table entry, which SignatureOf
    // later returns. Constructors are left out.
    if (method.slot && !method.IsConstructor()) Detail::SetSignature(*method.slot, &method.signature);
    if (method.IsExtension() && !method.signature.params.empty()) {
      const TypeInfo* extended = method.signature.params.front().type;
      // The extended class comes from the type of the first parameter, and is null while that type
      // is unresolved; such a method stays out of the map until a later pass finds its class.
      if (const ClassInfo* target = extended->Class()) {
        index.extensions[target][method.name].push_back(&method);
      }
    }
  }
}

// Brings the index up to date with every registered folder. Names are resolved across all folders seen so far, so
// each new folder re-resolves everyone's pointers (a table may name a class of a folder that came later).
Index& Ready() {
  std::lock_guard guard(IndexLock());
  Index& index = TheIndex();
  // Nothing new has registered since the last pass. The test against zero makes the very first
  // call go on even with no folders, so that Object still gets indexed.
  if (index.indexed == index.folders.size() && index.indexed != 0) return index;
  // The list is empty on the first pass alone, which keeps Object from being added again when
  // later folders arrive.
  if (index.classes.empty()) AddClass(index, &kObjectClass);
  for (size_t i = index.indexed; i < index.folders.size(); ++i) {
    const FolderTables& folder = *index.folders[i];
    for (const ClassInfo* cls : folder.classes) AddClass(index, cls);
    for (const EnumInfo* enumeration : folder.enums) {
      index.enumsByName.emplace(enumeration->fullName, enumeration);
      if (enumeration->cpp) index.enumsByType.emplace(std::type_index(*enumeration->cpp), enumeration);
      index.enums.push_back(enumeration);
    }
  }
  for (const FolderTables* folder : index.folders) ResolveSlots(index, *folder);
  // Extensions and slots need resolved types, so they are indexed after every pointer is in place.
  index.extensions.clear();
  // This walks the classes of earlier folders again too, since an extension may have been waiting
  // for a class that has just arrived. Without the clear above, each pass would list the same
  // methods once more.
  for (const ClassInfo* cls : index.classes) IndexMembers(index, cls);
  index.indexed = index.folders.size();
  return index;
}

template <class Map, class Key>
auto FindIn(const Map& map, const Key& key) -> typename Map::mapped_type {
  auto found = map.find(key);
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

namespace Detail {

void RegisterFolder(const FolderTables& tables) {
  std::lock_guard guard(IndexLock());
  TheIndex().folders.push_back(&tables);
}

const ClassInfo& RootClass() { return kObjectClass; }

const Signature* SignatureOf(const HookSlot& slot) {
  // The acquire load pairs with the release store in SetSignature, so a thread that sees the
  // pointer also sees what was written before it was published.
  if (const Signature* signature = slot.signature_.load(std::memory_order_acquire)) return signature;
  Ready();  // a slot is filled only through the tables, which index it first; this covers the order anyway
  return slot.signature_.load(std::memory_order_acquire);
}

void SetSignature(HookSlot& slot, const Signature* signature) {
  slot.signature_.store(signature, std::memory_order_release);
}

}  // namespace Detail

const ClassInfo& Object::GetClass() const { return kObjectClass; }

const ClassInfo& ClassOf(const Object& object) { return object.GetClass(); }

namespace Registry {

const ClassInfo* FindClass(std::string_view fullName) { return FindIn(Ready().classesByName, fullName); }
const ClassInfo* FindClass(const std::type_info& type) { return FindIn(Ready().classesByType, std::type_index(type)); }
const EnumInfo* FindEnum(std::string_view fullName) { return FindIn(Ready().enumsByName, fullName); }
const EnumInfo* FindEnum(const std::type_info& type) { return FindIn(Ready().enumsByType, std::type_index(type)); }
std::span<const ClassInfo* const> Classes() { return Ready().classes; }
std::span<const EnumInfo* const> Enums() { return Ready().enums; }

}  // namespace Registry

const char* EnumInfo::NameOf(int64_t value) const {
  for (const EnumValue& entry : values) {
    // When several enumerators share a value, the first declared gives the name.
    if (entry.value == value) return entry.name;
  }
  return nullptr;
}

const EnumValue* EnumInfo::Find(std::string_view valueName) const {
  for (const EnumValue& entry : values) {
    if (valueName == entry.name) return &entry;
  }
  return nullptr;
}

namespace {

template <class Member>
const Member* FindByName(std::span<const Member> members, std::string_view name) {
  for (const Member& member : members) {
    if (name == member.name) return &member;
  }
  return nullptr;
}

const char* FindMarkIn(std::span<const MarkInfo> marks, std::string_view key) {
  for (const MarkInfo& mark : marks) {
    if (key == mark.key) return mark.value;
  }
  return nullptr;
}

}  // namespace

// Climbs the base chain and, at each level, asks the interfaces the same question, so an interface
// inherited from a base or from another interface counts. Classes are compared by address, not by
// name.
bool ClassInfo::IsA(const ClassInfo& other) const {
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    if (cls == &other) return true;
    for (const ClassInfo* const* implemented : cls->interfaces) {
      // An interface slot is null while its name is unresolved, and is then passed over.
      if (*implemented && (*implemented)->IsA(other)) return true;
    }
  }
  // Every object class derives from Object, whether or not its tables say so.
  return &other == &kObjectClass && !IsValueType() && !IsInterface();
}

const FieldInfo* ClassInfo::FindField(std::string_view fieldName) const {
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    if (const FieldInfo* field = FindByName(cls->fields, fieldName)) return field;
  }
  return nullptr;
}

const FieldInfo* ClassInfo::FindConstant(std::string_view constantName) const {
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    if (const FieldInfo* constant = FindByName(cls->constants, constantName)) return constant;
  }
  return nullptr;
}

const PropertyInfo* ClassInfo::FindProperty(std::string_view propertyName) const {
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    if (const PropertyInfo* property = FindByName(cls->properties, propertyName)) return property;
  }
  return nullptr;
}

std::span<const MethodInfo> ClassInfo::FindMethods(std::string_view methodName) const {
  // Constructors are not inherited: this gives the class's own, possibly none, without looking at
  // its bases.
  if (methodName == "new") return constructors;
  auto own = [&](const ClassInfo& cls) -> std::span<const MethodInfo> {
    // Finds the first method of that name and runs on to the first with another name. This gives
    // the whole overload set because the tables keep overloads adjacent.
    auto first = std::find_if(cls.methods.begin(), cls.methods.end(),
                              [&](const MethodInfo& method) { return methodName == method.name; });
    auto last =
        std::find_if(first, cls.methods.end(), [&](const MethodInfo& method) { return methodName != method.name; });
    return {first, last};
  };
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    // The nearest declaration wins outright: a class that declares one overload hides its base's
    // overloads of that name, as in C++. A class's own methods come before its interfaces, and
    // both before its base.
    if (auto found = own(*cls); !found.empty()) return found;
    for (const ClassInfo* const* implemented : cls->interfaces) {
      if (!*implemented) continue;
      if (auto found = (*implemented)->FindMethods(methodName); !found.empty()) return found;
    }
  }
  return {};
}

// Stops at the nearest class that has an extension of this name, without merging in those of its
// bases. Interfaces are not searched, so an extension of an interface is not found through a class
// that implements it.
std::span<const MethodInfo* const> ClassInfo::FindExtensions(std::string_view methodName) const {
  Index& index = Ready();
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    auto byClass = index.extensions.find(cls);
    if (byClass == index.extensions.end()) continue;
    auto byName = byClass->second.find(methodName);
    if (byName != byClass->second.end()) return byName->second;
  }
  return {};
}

const IndexerInfo* ClassInfo::FindIndexer() const {
  for (const ClassInfo* cls = this; cls; cls = cls->Base()) {
    if (!cls->indexers.empty()) return &cls->indexers.front();
  }
  return nullptr;
}

// Marks are looked up on this class alone; unlike fields and methods, they are not inherited.
const char* ClassInfo::FindMark(std::string_view key) const { return FindMarkIn(marks, key); }

}  // namespace Orrin
