/*
 * Builds the object tree and keeps three things in step: who holds an object, whether it is
 * active, and which lifecycle calls its components get. A parent or a scene holds the counted
 * reference, while `parent_`, `scene_` and a component's `owner_` are plain pointers back that
 * must be cleared when the link ends. Changes of switch or parent end in `RefreshActivation`,
 * which walks down only where the state really changed. Callbacks may change the tree while it is
 * being walked, so the walks use copies of the lists and hold a reference to the object itself.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>

#include "engine/scene/lifecycle.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"

namespace Engine {

namespace {
constexpr int32_t kLayerCount = 32;
constexpr char kPathSeparator = '/';
}  // namespace

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {
  Ref<Transform> transform = New<Transform>();
  transform->owner_ = this;
  components_.push_back(transform);
  Scene& scene = *Scene::Active();
  scene_ = &scene;
  scene.roots_.emplace_back(this);
  RefreshActivation();
}

// Components and children may outlive this object through references held elsewhere, so their
// plain pointers back to it are cleared.
SceneObject::~SceneObject() {
  for (const Ref<Component>& component : components_)
    if (component.Get()) component->owner_ = nullptr;
  for (const Ref<SceneObject>& child : children_)
    if (child.Get()) child->parent_ = nullptr;
}

void SceneObject::SetLayer(int32_t layer) {
  if (layer < 0 || layer >= kLayerCount) throw ArgumentError("SetLayer: a layer lies in [0, 31]");
  layer_ = layer;
}

void SceneObject::SetActive(bool active) {
  if (IsDying()) return;
  // Stored even under an inactive parent; the switch then takes effect when the parent becomes
  // active.
  activeSelf_ = active;
  RefreshActivation();
}

void SceneObject::RefreshActivation() {
  // A root needs a scene to be active, and a child needs an active parent. Reading only the direct
  // parent is enough, because its flag already covers the ancestors above it.
  bool active = activeSelf_ && !IsDying() && (parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
  if (active == activeInHierarchy_) return;
  // Set before the callbacks run, so that a nested `SetActive` compares against the new state and
  // the loops below can notice a reversal.
  activeInHierarchy_ = active;
  if (active) {
    Activate();
  } else {
    Deactivate();
  }
}

void SceneObject::Activate() {
  Ref<SceneObject> keep(this);
  std::vector<Ref<Component>> components = components_;
  for (const Ref<Component>& component : components) {
    if (!activeInHierarchy_) return;  // a callback switched us off again; that call has done the rest
    Component::Lifecycle::Awaken(*component);
  }
  // Copied after the component callbacks, so children they added are included. The parent check
  // skips a child that a sibling's callback has moved elsewhere.
  std::vector<Ref<SceneObject>> children = children_;
  for (const Ref<SceneObject>& child : children)
    if (activeInHierarchy_ && child->parent_ == this) child->RefreshActivation();
}

void SceneObject::Deactivate() {
  Ref<SceneObject> keep(this);
  std::vector<Ref<Component>> components = components_;
  for (const Ref<Component>& component : components) {
    // A callback switched the object on again, and that nested call has already handled the
    // components and children.
    if (activeInHierarchy_) return;
    Component::Lifecycle::Sleep(*component);
  }
  std::vector<Ref<SceneObject>> children = children_;
  for (const Ref<SceneObject>& child : children)
    if (!activeInHierarchy_ && child->parent_ == this) child->RefreshActivation();
}

Ref<Transform> SceneObject::GetTransform() const {
  if (IsDestroyed() || components_.empty()) return nullptr;
  return Cast<Transform>(components_.front());
}

Scene* SceneObject::RootScene() const {
  const SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  return root->scene_;
}

Ref<Scene> SceneObject::GetScene() const {
  if (IsDestroyed()) return nullptr;
  Scene* scene = RootScene();
  return scene ? Ref<Scene>(scene) : nullptr;
}

Ref<SceneObject> SceneObject::GetParent() const {
  if (IsDestroyed() || !parent_) return nullptr;
  return Ref<SceneObject>(parent_);
}

std::vector<Ref<SceneObject>>* SceneObject::Siblings() const {
  if (parent_) return &parent_->children_;
  if (scene_) return &scene_->roots_;
  return nullptr;
}

void SceneObject::Detach() {
  // The list is found through `parent_` and `scene_`, so the erase must come before they are
  // cleared. It drops the holder's reference; a caller that goes on using the object needs its
  // own.
  if (auto* siblings = Siblings()) std::erase_if(*siblings, [&](const Ref<SceneObject>& o) { return o.Get() == this; });
  parent_ = nullptr;
  scene_ = nullptr;
}

bool SceneObject::IsChildOf(const Ref<SceneObject>& ancestor) const {
  for (const SceneObject* up = this; up; up = up->parent_)
    if (up == ancestor.Get()) return true;
  return false;
}

void SceneObject::SetParent(const Ref<SceneObject>& parent, bool keepWorldPose) {
  if (IsDying()) throw StateError("SetParent: the object \"" + name_ + "\" is destroyed");
  // Tells a reference to a destroyed object, which still has a pointer behind it, from a plain
  // null, which asks for a root.
  if (parent.Get() && !parent) throw NullReferenceError("SetParent: the new parent is destroyed");
  if (parent && parent->IsDying()) throw StateError("SetParent: the new parent is being destroyed");
  if (parent && parent->IsChildOf(Ref<SceneObject>(const_cast<SceneObject*>(this))))
    throw ArgumentError("SetParent: \"" + name_ + "\" cannot become a child of itself or of its descendant");
  // Already in place, so the sibling order stays as it is. An object with neither parent nor scene
  // goes on and joins a scene as a root.
  if (parent.Get() == parent_ && (parent_ || scene_)) return;

  Ref<SceneObject> keep(this);
  Ref<Transform> transform = GetTransform();
  // The world pose and the scene both depend on the old parent chain, so they are read before
  // `Detach` cuts it.
  Vector3 position = transform->Position();
  Quaternion rotation = transform->Rotation();
  Vector3 scale = transform->LossyScale();
  Scene* scene = RootScene();

  Detach();
  if (parent) {
    parent_ = parent.Get();
    parent->children_.push_back(keep);
  } else {
    scene_ = scene ? scene : Scene::Active().Get();
    scene_->roots_.push_back(keep);
  }

  if (keepWorldPose) {
    Ref<Transform> parentTransform = transform->GetParentTransform();
    Vector3 parentScale = parentTransform ? parentTransform->LossyScale() : Vector3::One();
    // Local scale is world scale over parent scale: 6 under a parent of 3 gives 2. A parent scale
    // of 0 gives 0 instead of a division by zero.
    auto divide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    transform->SetLocalScale(
        {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)});
    transform->SetRotation(rotation);
    transform->SetPosition(position);
  }
  transform->OnParentChanged();
  // Comes last, so `OnEnable` and `OnDisable` callbacks see the new parent and the final pose.
  RefreshActivation();
}

Ref<SceneObject> SceneObject::GetChild(int32_t index) const {
  if (index < 0 || index >= ChildCount()) throw RangeError("GetChild: index " + std::to_string(index) + " outside");
  return children_[index];
}

int32_t SceneObject::SiblingIndex() const {
  if (auto* siblings = Siblings()) {
    for (size_t i = 0; i < siblings->size(); ++i)
      if ((*siblings)[i].Get() == this) return static_cast<int32_t>(i);
  }
  return 0;
}

void SceneObject::SetSiblingIndex(int32_t index) {
  auto* siblings = Siblings();
  if (!siblings || siblings->empty()) return;
  Ref<SceneObject> keep(this);
  std::erase_if(*siblings, [&](const Ref<SceneObject>& o) { return o.Get() == this; });
  // Clamped after the object was taken out, so the index counts the remaining siblings. In A, B,
  // C, moving A to 1 gives B, A, C, and moving it to 9 clamps to 2 and gives B, C, A.
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(siblings->size()));
  siblings->insert(siblings->begin() + index, keep);
}

Ref<SceneObject> SceneObject::Find(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    size_t end = path.find(kPathSeparator);
    std::string_view name = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    if (name.empty()) continue;  // "a//b" and a trailing "/" name nothing more
    // Takes the first match without backtracking: if two children are named "arm" and only the
    // second has a "hand", "arm/hand" finds nothing.
    auto child = std::find_if(at->children_.begin(), at->children_.end(),
                              [&](const Ref<SceneObject>& c) { return c->name_ == name; });
    if (child == at->children_.end()) return nullptr;
    at = child->Get();
  }
  // An empty path, or one of separators only, never leaves the start and yields null.
  if (at == this || at->IsDestroyed()) return nullptr;
  return Ref<SceneObject>(const_cast<SceneObject*>(at));
}

void SceneObject::KeepAlive() {
  if (IsDying()) return;
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  Scene& kept = Scene::Kept();
  if (root->scene_ == &kept) return;
  Ref<SceneObject> keep(root);
  root->Detach();
  // No activation refresh is needed: a root only has to have some scene, and it goes from one to
  // another.
  root->scene_ = &kept;
  kept.roots_.push_back(keep);
}

Ref<Component> SceneObject::GetComponentAt(int32_t index) const {
  if (index < 0 || index >= ComponentCount())
    throw RangeError("GetComponentAt: index " + std::to_string(index) + " outside");
  return components_[index];
}

Ref<Component> SceneObject::Attach(Ref<Component> component) {
  if (IsDying()) throw StateError("AddComponent: the object \"" + name_ + "\" is destroyed");
  component->owner_ = this;
  components_.push_back(component);
  // On an inactive object the component just waits in the list until `Activate` awakens it.
  if (activeInHierarchy_) Component::Lifecycle::Awaken(*component);
  return component;
}

void SceneObject::ReplaceTransform(Ref<Transform> transform) {
  if (IsDying()) throw StateError("AddComponent: the object \"" + name_ + "\" is destroyed");
  Ref<Transform> old = GetTransform();
  // Compares exact classes: only a plain `Transform` can be replaced, and only by a different
  // class.
  if (typeid(*old) == typeid(*transform)) throw StateError("AddComponent: \"" + name_ + "\" has that transform");
  if (typeid(*old) != typeid(Transform))
    throw StateError("AddComponent: \"" + name_ + "\" has a special transform already");
  transform->CopyPoseFrom(*old);
  transform->owner_ = this;
  // The new transform takes over the lifecycle flags, as it is not awakened here. `created_` also
  // decides whether it gets `OnDestroy` later.
  transform->created_ = old->created_;
  transform->live_ = old->live_;
  components_.front() = transform;
  old->owner_ = nullptr;
  old->MarkDestroyed();
  transform->OnParentChanged();
}

void SceneObject::DestroyImmediately() {
  if (IsDying()) return;
  Ref<SceneObject> keep(this);

  // The whole tree, parents first; from here on nothing joins it or leaves it.
  std::vector<Ref<SceneObject>> tree{keep};
  // Indexed because the list grows during the loop. For R with children A and C, and B under A,
  // the order is R, A, C, B.
  for (size_t i = 0; i < tree.size(); ++i)
    for (const Ref<SceneObject>& child : tree[i]->children_) tree.push_back(child);
  // The whole tree is marked before the first callback, so a callback that tries to switch,
  // reparent or extend any part of it is refused.
  for (const Ref<SceneObject>& object : tree) object->BeginDying();

  for (const Ref<SceneObject>& object : tree) {
    object->activeInHierarchy_ = false;
    for (const Ref<Component>& component : std::vector(object->components_)) Component::Lifecycle::Sleep(*component);
  }
  for (const Ref<SceneObject>& object : tree) {
    for (const Ref<Component>& component : std::vector(object->components_)) {
      // A component that was never created, such as one on an object that was never active, gets
      // no `OnDestroy`. The guard lets the teardown go on after an exception.
      if (component->created_) Runtime::Guard("OnDestroy", component.Get(), [&] { component->OnDestroy(); });
    }
  }
  // Marked destroyed from here on: reach through `Get()`.
  for (const Ref<SceneObject>& object : tree) {
    for (const Ref<Component>& component : object->components_) {
      component.Get()->BeginDying();
      Component::Lifecycle::Release(*component.Get());
    }
    object.Get()->MarkDestroyed();
  }

  // Only the top object leaves an outside list; the links inside the tree are cut below, while
  // `tree` still holds every object.
  Detach();
  for (const Ref<SceneObject>& object : tree) {
    SceneObject* node = object.Get();
    for (const Ref<Component>& component : node->components_) component.Get()->owner_ = nullptr;
    for (const Ref<SceneObject>& child : node->children_) child.Get()->parent_ = nullptr;
    node->components_.clear();
    node->children_.clear();
    node->parent_ = nullptr;
    node->scene_ = nullptr;
  }
}

}  // namespace Engine
