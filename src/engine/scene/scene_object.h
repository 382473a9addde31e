#pragma once
// SceneObject: a node of a scene, with a name, a tag, a layer, an active switch, ordered components and ordered
// children. Every object has a `Transform` (or a `RectTransform`) as its first component.
//
// Lifetime: a root is owned by its scene and a child by its parent, so a living object never dies under anyone's
// feet. `Destroy` (deferred to the end of the frame) and `DestroyNow` run `OnDisable` and `OnDestroy` top-down,
// while the children are still alive, then mark the whole tree destroyed and let go of everything inside it.

#include <string>
#include <type_traits>
#include <vector>

#include "core/list.h"

#include "engine/scene/component.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/transform.h"

namespace Engine {

class Scene;

/// Where a component search looks. Self and ancestors go up from the object; self and descendants go depth
/// first, in child order.
enum class ComponentSearch { Self, SelfAndAncestors, SelfAndDescendants };

class SceneObject : public EngineObject {
  ORRIN_CLASS(SceneObject, EngineObject);

 public:
  /// A new active root of the active scene, with a plain `Transform`.
  explicit SceneObject(std::string name = "");
  ~SceneObject() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  /// 0 to 31.
  int32_t Layer() const { return layer_; }
  void SetLayer(int32_t layer);

  /// The object's own switch.
  bool IsActiveSelf() const { return activeSelf_; }
  /// Active itself and all its ancestors: the state in which its components live.
  bool IsActiveInHierarchy() const { return activeInHierarchy_; }
  /// Switches the object; its components and those of its descendants get `OnCreate`, `OnEnable` or
  /// `OnDisable` as their state changes, parents first.
  void SetActive(bool active);

  Ref<Transform> GetTransform() const;
  /// The scene it belongs to; a child belongs to its root's scene.
  Ref<Scene> GetScene() const;

  Ref<SceneObject> GetParent() const;
  /// Moves the object under `parent` as its last child (null: a root of the scene it is in).
  /// With `keepWorldPose` its world position, rotation and scale stay; otherwise its local ones do. Throws
  /// `ArgumentError` when `parent` is the object or one of its descendants.
  void SetParent(const Ref<SceneObject>& parent, bool keepWorldPose = true);
  int32_t ChildCount() const { return static_cast<int32_t>(children_.size()); }
  /// Throws `RangeError` outside [0, ChildCount()).
  Ref<SceneObject> GetChild(int32_t index) const;
  /// Position among its siblings (or among the roots of its scene).
  int32_t SiblingIndex() const;
  /// Moves the object among its siblings; the index is clamped.
  void SetSiblingIndex(int32_t index);
  /// True when `ancestor` is this object or one of its ancestors.
  bool IsChildOf(const Ref<SceneObject>& ancestor) const;

  /// The descendant at a path of child names separated by "/" ("arm/hand"), inactive ones included; the first
  /// child of each name wins. Null when there is none.
  Ref<SceneObject> Find(std::string_view path) const;

  /// Marks the root to survive scene changes: it moves to the scene of kept objects. A child cannot be kept on
  /// its own; marking one keeps its root.
  void KeepAlive();

  /// Adds a component made with `New<T>(args...)`. `OnCreate` and `OnEnable` run inside this call when the
  /// object is active. Adding a `RectTransform` replaces the plain `Transform` and keeps its pose.
  template <class T, class... Args>
  Ref<T> AddComponent(Args&&... args);

  /// The first component that is a `T` (a class or an interface), or null. Without `includeInactive`, the search
  /// skips disabled components and objects that are inactive in the hierarchy (the object itself included).
  template <class T>
  Ref<T> FindComponent(ComponentSearch where = ComponentSearch::Self, bool includeInactive = true) const;
  template <class T>
  List<Ref<T>> FindComponents(ComponentSearch where = ComponentSearch::Self, bool includeInactive = true) const;

  /// The scripts' forms: `type` names a component class or an interface (`node:AddComponent(Host.Foo)`).
  /// `AddComponent` throws `ArgumentError` for a class that is no component or cannot be made, and for transforms
  /// other than `RectTransform`.
  Ref<Component> AddComponent(const ClassInfo* type);
  Ref<Component> FindComponent(const ClassInfo* type, ComponentSearch where = ComponentSearch::Self,
                               bool includeInactive = true) const;
  List<Ref<Component>> FindComponents(const ClassInfo* type, ComponentSearch where = ComponentSearch::Self,
                                      bool includeInactive = true) const;

  /// A deep copy of `original` and its descendants, under `parent` (null: a root of the active scene). Every
  /// component is made anew with its stored fields copied through the class registry: references to objects and
  /// components inside the copied tree point to their copies, references to anything else (assets, outside
  /// objects) are shared, and fields that are not stored start fresh. `OnCreate` runs inside this call, once every
  /// component of the copy exists, for the parts that are active.
  static Ref<SceneObject> Copy(const Ref<SceneObject>& original, const Ref<SceneObject>& parent = nullptr);

  int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
  /// Throws `RangeError` outside [0, ComponentCount()).
  Ref<Component> GetComponentAt(int32_t index) const;

 protected:
  void DestroyImmediately() override;

 private:
  friend class Component;
  friend class Scene;
  friend class Runtime;
  friend class Transform;
  friend class RectTransform;

  /// Calls `visit` on the components of the search until it returns true.
  template <class F>
  void VisitComponents(ComponentSearch where, bool includeInactive, F&& visit) const;
  Ref<Component> Attach(Ref<Component> component);
  void ReplaceTransform(Ref<Transform> transform);
  /// Brings the hierarchy state of this subtree in line with its switches and its parent.
  void RefreshActivation();
  void Activate();
  void Deactivate();
  Scene* RootScene() const;
  /// The list that holds this object: its parent's children or its scene's roots.
  std::vector<Ref<SceneObject>>* Siblings() const;
  void Detach();

  std::string name_;
  std::string tag_ = "Untagged";
  int32_t layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  SceneObject* parent_ = nullptr;           // holds us in children_; clears this when it lets go
  Scene* scene_ = nullptr;                  // for roots: holds us in its roots; cleared when it lets go
  std::vector<Ref<Component>> components_;  // the transform first
  std::vector<Ref<SceneObject>> children_;
};

template <class T, class... Args>
Ref<T> SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component class");
  Ref<T> component = New<T>(std::forward<Args>(args)...);
  if constexpr (std::is_base_of_v<Transform, T>) {
    ReplaceTransform(component);
  } else {
    Attach(component);
  }
  return component;
}

template <class F>
void SceneObject::VisitComponents(ComponentSearch where, bool includeInactive, F&& visit) const {
  auto visitOwn = [&](const SceneObject& object) {
    if (!includeInactive && !object.activeInHierarchy_) return false;
    for (const Ref<Component>& component : object.components_) {
      if (!component || (!includeInactive && !component->IsEnabled())) continue;
      if (visit(component)) return true;
    }
    return false;
  };
  if (IsDestroyed()) return;
  switch (where) {
    case ComponentSearch::Self: visitOwn(*this); break;
    case ComponentSearch::SelfAndAncestors:
      for (const SceneObject* object = this; object; object = object->parent_)
        if (visitOwn(*object)) return;
      break;
    case ComponentSearch::SelfAndDescendants: {
      std::vector<const SceneObject*> stack{this};
      while (!stack.empty()) {
        const SceneObject* object = stack.back();
        stack.pop_back();
        if (visitOwn(*object)) return;
        for (auto child = object->children_.rbegin(); child != object->children_.rend(); ++child)
          stack.push_back(child->Get());
      }
      break;
    }
  }
}

template <class T>
Ref<T> SceneObject::FindComponent(ComponentSearch where, bool includeInactive) const {
  Ref<T> found;
  VisitComponents(where, includeInactive, [&](const Ref<Component>& component) {
    found = Cast<T>(component);
    return static_cast<bool>(found);
  });
  return found;
}

template <class T>
List<Ref<T>> SceneObject::FindComponents(ComponentSearch where, bool includeInactive) const {
  List<Ref<T>> found;
  VisitComponents(where, includeInactive, [&](const Ref<Component>& component) {
    if (Ref<T> match = Cast<T>(component)) found.Add(std::move(match));
    return false;
  });
  return found;
}

}  // namespace Engine
