// The parts of the scene that work through the class registry: components by class, delayed calls by method name,
// letting go of a destroyed component's references, and deep copies.

#include <unordered_map>

#include "core/any.h"
#include "core/container.h"
#include "core/event.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

// Serves as the `push` of a call frame whose results nobody wants: whatever the method hands back
// is dropped.
void Ignore(CallFrame&, uint32_t, const TypeInfo&, Arg) {}

// Turns the nullable class pointer of the public methods into a reference; `what` names the
// calling method in the error text.
const ClassInfo& CheckedType(const ClassInfo* type, const char* what) {
  if (!type) throw ArgumentError(std::string(what) + ": the class is null");
  return *type;
}

/// Makes an object of `type` with its constructor that takes no arguments.
Ref<Object> Make(const ClassInfo& type) {
  // Checked before construction, so that an abstract class gets its own message instead of the one
  // about a missing constructor.
  if (type.IsAbstract() || type.IsInterface()) throw ArgumentError(std::string(type.fullName) + " is abstract");
  if (Ref<Object> made = Orrin::Reflect::ConstructWithoutArguments(type)) return made;
  throw ArgumentError(std::string(type.fullName) + " has no constructor without arguments");
}

/// Stored references of a copy point to the copies of what they pointed to inside the copied tree.
using CopyMap = std::unordered_map<const Object*, Object*>;

// Anything the map doesn't know, null included, comes back unchanged, so a reference out of the
// copied tree stays shared with the original.
Object* Mapped(const CopyMap& map, Object* original) {
  auto found = map.find(original);
  return found == map.end() ? original : found->second;
}

// Only items of kind Object can need remapping; numbers, strings and other kinds pass through as
// they are.
Any MappedAny(const CopyMap& map, const Any& item) {
  if (item.Kind() != AnyKind::Object) return item;
  Ref<Object> object = item.AsObject();
  return Any(Ref<Object>(Mapped(map, object.Get())));
}

/// A new container of the field's type holding the original's items, objects remapped.
Ref<Object> CopyContainer(const TypeInfo& type, Object* original, const CopyMap& map) {
  // A null original gives null, which the caller then writes into the copy's field.
  if (!original || !type.make) return nullptr;
  Ref<Object> copy = type.make();
  if (auto* list = dynamic_cast<ListBase*>(original)) {
    auto* target = dynamic_cast<ListBase*>(copy.Get());
    // If the made container turns out not to be a list, `target` is null and the copy stays empty.
    // The items are remapped but not cloned: an object outside the tree ends up in both lists.
    for (int i = 0; target && i < list->Count(); ++i) target->AddAny(MappedAny(map, list->GetAny(i)));
  } else if (auto* set = dynamic_cast<SetBase*>(original)) {
    auto* target = dynamic_cast<SetBase*>(copy.Get());
    auto walk = set->Walk();
    for (Any key, value; target && walk->Next(key, value);) target->AddAny(MappedAny(map, value));
  } else if (auto* table = dynamic_cast<MapBase*>(original)) {
    auto* target = dynamic_cast<MapBase*>(copy.Get());
    auto walk = table->Walk();
    // Keys are remapped as well as values, so a table keyed by objects of the tree is keyed by
    // their copies in the new one.
    for (Any key, value; target && walk->Next(key, value);) target->SetAny(MappedAny(map, key), MappedAny(map, value));
  }
  return copy;
}

// Climbs from the object's own class through its bases, writing each field through the registry.
// Both objects must be of the same class, which `Copy` ensures by making each component from the
// class of its original.
void CopyStoredFields(Object& from, Object& to, const CopyMap& map) {
  Arg source = Arg::ObjectRef(&from), target = Arg::ObjectRef(&to);
  for (const ClassInfo* cls = &ClassOf(from); cls; cls = cls->Base()) {
    for (const FieldInfo& field : cls->fields) {
      // Fields skipped here keep the value that the constructor of the copy gave them.
      if (field.IsStatic() || !field.IsStored() || !field.write) continue;
      switch (field.type->kind) {
        case TypeKind::Object: field.write(target, Arg::ObjectRef(Mapped(map, field.read(source).object))); break;
        case TypeKind::List:
        case TypeKind::Array:
        case TypeKind::Set:
        case TypeKind::Map: {
          // The container itself is always a new one, so adding to the copy's list later leaves
          // the original's list alone. `copy` holds it until the field has been written.
          Ref<Object> copy = CopyContainer(*field.type, field.read(source).object, map);
          field.write(target, Arg::ObjectRef(copy.Get()));
          break;
        }
        case TypeKind::Routine: break;  // run-time state
        default: field.write(target, field.read(source)); break;
      }
    }
  }
}

bool IsTransformClass(const ClassInfo& cls) { return cls.IsA(Transform::StaticClass()); }

/// Empties one reference field; a field that refuses null stays as it is and the others still let go.
void ReleaseField(const FieldInfo& field, Arg self) {
  // The catch is per field, so `ReleaseReferences` can carry on with the next field after a
  // refusal.
  try {
    field.write(self, Arg::ObjectRef(nullptr));
  } catch (const Error&) {
  }
}

}  // namespace

// Checks the class and the object before anything is made, then takes one of two ways: a transform
// replaces the one the object has, any other component goes through `Attach`.
Ref<Component> SceneObject::AddComponent(const ClassInfo* type) {
  const ClassInfo& cls = CheckedType(type, "AddComponent");
  if (!cls.IsA(Component::StaticClass()))
    throw ArgumentError(std::string("AddComponent: ") + cls.fullName + " is not a component");
  if (IsDying()) throw StateError("AddComponent: the object \"" + name_ + "\" is destroyed");
  // RectTransform is the one transform class let through; Transform itself and other classes
  // derived from it are refused.
  if (IsTransformClass(cls) && &cls != &RectTransform::StaticClass())
    throw ArgumentError(std::string("AddComponent: ") + cls.fullName + " cannot be added");
  Ref<Component> component = Cast<Component>(Make(cls));
  if (!component) throw ArgumentError(std::string("AddComponent: ") + cls.fullName + " made no component");
  // Returns without `Attach`, since `ReplaceTransform` puts the component in place of the old
  // transform rather than beside it.
  if (Ref<Transform> transform = Cast<Transform>(component)) {
    ReplaceTransform(transform);
    return component;
  }
  return Attach(component);
}

Ref<Component> SceneObject::FindComponent(const ClassInfo* type, ComponentSearch where, bool includeInactive) const {
  const ClassInfo& cls = CheckedType(type, "FindComponent");
  Ref<Component> found;
  VisitComponents(where, includeInactive, [&](const Ref<Component>& component) {
    // `IsA` also accepts derived classes, so asking for a base class finds its subclasses.
    // Answering true at the first match ends the search, while `FindComponents` answers false
    // throughout to gather them all.
    if (!ClassOf(*component).IsA(cls)) return false;
    found = component;
    return true;
  });
  return found;
}

List<Ref<Component>> SceneObject::FindComponents(const ClassInfo* type, ComponentSearch where,
                                                 bool includeInactive) const {
  const ClassInfo& cls = CheckedType(type, "FindComponents");
  List<Ref<Component>> found;
  VisitComponents(where, includeInactive, [&](const Ref<Component>& component) {
    if (ClassOf(*component).IsA(cls)) found.Add(component);
    return false;
  });
  return found;
}

// Takes the first match, scene by scene and root by root. The loop runs over a copy of `roots_`,
// so a change to the scene's root list can't invalidate the iteration. With no root to search the
// result is null.
Ref<Component> Scene::FindComponentOfType(const ClassInfo* type, bool includeInactive) {
  for (const Ref<Scene>& scene : Searched())
    for (const Ref<SceneObject>& root : std::vector(scene->roots_))
      if (Ref<Component> found = root->FindComponent(type, ComponentSearch::SelfAndDescendants, includeInactive))
        return found;
  return nullptr;
}

List<Ref<Component>> Scene::FindComponentsOfType(const ClassInfo* type, bool includeInactive) {
  List<Ref<Component>> found;
  for (const Ref<Scene>& scene : Searched())
    for (const Ref<SceneObject>& root : std::vector(scene->roots_))
      for (const Ref<Component>& match :
           root->FindComponents(type, ComponentSearch::SelfAndDescendants, includeInactive))
        found.Add(match);
  return found;
}

// Runs the first instance overload that can be called without arguments, and only that one.
// `RunDueCalls` uses it for delayed calls, where the name is looked up when the call is due, not
// when it was queued.
void Component::CallByName(Component& target, const std::string& method) {
  const ClassInfo& cls = ClassOf(target);
  for (const MethodInfo& overload : cls.FindMethods(method)) {
    // Counts required parameters, not all of them: a method whose parameters are all optional
    // qualifies, one that needs a single argument does not.
    if (overload.IsStatic() || overload.signature.required != 0) continue;
    CallFrame frame;
    frame.signature = &overload.signature;
    frame.self = Arg::ObjectRef(&target);
    frame.push = &Ignore;
    overload.invoke(frame);
    return;
  }
  throw ArgumentError(std::string(cls.fullName) + " has no method \"" + method + "\" without arguments");
}

void Component::ReleaseReferences() {
  // Every reference-like field of the reflected classes lets go: objects, callbacks and container handles become
  // null, events forget their listeners. Shared containers keep their items for their other holders.
  Arg self = Arg::ObjectRef(this);
  for (const ClassInfo* cls = &ClassOf(*this); cls; cls = cls->Base()) {
    for (const FieldInfo& field : cls->fields) {
      // Static fields belong to the class, not to this component, so they must survive its
      // destruction.
      if (field.IsStatic()) continue;
      switch (field.type->kind) {
        case TypeKind::Object:
        case TypeKind::Callback:
        case TypeKind::List:
        case TypeKind::Array:
        case TypeKind::Set:
        case TypeKind::Map:
          if (field.write) ReleaseField(field, self);
          break;
        case TypeKind::Event:
          // An event is emptied in place instead of being written, so the event object itself
          // stays.
          if (auto* event = static_cast<EventBase*>(field.read(self).value)) event->Clear();
          break;
        default: break;
      }
    }
  }
}

// Works in two passes over the tree: the first makes every object and component and fills the map,
// the second copies the fields. Only then is the copy put under `parent` and switched on. `parent`
// may be null.
Ref<SceneObject> SceneObject::Copy(const Ref<SceneObject>& original, const Ref<SceneObject>& parent) {
  if (!original) throw NullReferenceError("Copy: the original is null or destroyed");
  if (parent && parent->IsDying()) throw StateError("Copy: the parent is being destroyed");

  // Build the whole copy switched off, so that nothing wakes before every component exists. A failure on the way
  // (a constructor, a field) takes the partial copy down again.
  std::vector<std::pair<SceneObject*, Ref<SceneObject>>> pairs;  // original, copy; parents first
  CopyMap map;
  try {
    std::vector<std::pair<SceneObject*, SceneObject*>> pending{{original.Get(), nullptr}};
    // Walks the tree breadth first, with `pending` growing as it goes. The entry is taken by value
    // because the `push_back` at the end of the loop may move the vector's storage, and a
    // reference into it would dangle.
    for (size_t i = 0; i < pending.size(); ++i) {
      auto [from, copyParent] = pending[i];
      Ref<SceneObject> copy = New<SceneObject>(from->name_);
      copy->activeSelf_ = false;
      copy->RefreshActivation();
      copy->tag_ = from->tag_;
      copy->layer_ = from->layer_;
      // The parent's copy already exists here, because a child enters `pending` only after its
      // parent has been copied.
      if (copyParent) copy->SetParent(Ref<SceneObject>(copyParent), false);
      map[from] = copy.Get();
      pairs.emplace_back(from, copy);
      for (size_t c = 0; c < from->components_.size(); ++c) {
        Component& component = *from->components_[c];
        if (c == 0) {  // the transform
          // A new object already has a transform, so it is swapped for a RectTransform where
          // needed instead of making a second one.
          if (dynamic_cast<RectTransform*>(&component)) copy->AddComponent<RectTransform>();
          copy->GetTransform()->CopyPoseFrom(static_cast<Transform&>(component));
          // Read after the possible swap, so that the map points to the transform the copy really
          // has.
          map[&component] = copy->components_[0].Get();
          continue;
        }
        Ref<Component> made = Cast<Component>(Make(ClassOf(component)));
        if (!made) throw ArgumentError(std::string("Copy: ") + ClassOf(component).fullName + " made no component");
        made->enabled_ = component.enabled_;
        made->owner_ = copy.Get();
        // Goes straight into the list, one entry for each original component, which keeps both
        // lists in step by index for the second pass.
        copy->components_.push_back(made);
        map[&component] = made.Get();
      }
      for (const Ref<SceneObject>& child : from->children_) pending.push_back({child.Get(), copy.Get()});
    }
    // Needs the finished map, since a field may point to an object made later. If a component on
    // the root refers to one on its child, the copied root gets the child's copy; with a single
    // pass it would still hold the original child. Index 0, the transform, already has its pose.
    for (auto& [from, copy] : pairs) {
      for (size_t c = 1; c < from->components_.size(); ++c)
        CopyStoredFields(*from->components_[c], *copy->components_[c], map);
    }
  } catch (...) {
    // The first pair is the root copy, and the others hang below it. If not even the root was
    // recorded, there is nothing to take down.
    if (!pairs.empty()) EngineObject::DestroyNow(pairs.front().second);
    throw;  // rethrown as it came, a script machine's unwinding too
  }

  Ref<SceneObject> root = pairs.front().second;
  root->SetParent(parent, false);
  // Set directly, without a refresh for each object, so that activation happens once, from the
  // root, when all flags are in place.
  for (auto& [from, copy] : pairs) copy->activeSelf_ = from->activeSelf_;
  // The root's refresh walks the copy: OnCreate and OnEnable, parents first, for the active parts.
  root->activeInHierarchy_ = false;
  root->RefreshActivation();
  return root;
}

}  // namespace Engine
