#pragma once
// Scenes: the lists of root objects that are loaded at a time. One scene is active and receives new roots; a
// hidden scene of kept objects holds the roots marked to survive scene changes.

#include <string>
#include <vector>

#include "core/callback.h"
#include "core/event.h"
#include "core/list.h"

#include "engine/scene/scene_object.h"

namespace Engine {

class Scene : public Object {
  ORRIN_CLASS(Scene, Object);

 public:
  /// Fills a freshly made scene with its content; the content loader installs one. It runs inside `Load`, with
  /// the new scene active, and may throw: the error is logged and the scene stays, empty or partly filled.
  using Builder = Callback<void(Ref<Scene> scene)>;
  /// Hears a scene that was loaded or is being unloaded.
  using Listener = Callback<void(Ref<Scene> scene)>;

  explicit Scene(std::string name);
  ~Scene() override;

  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return loaded_; }
  /// The roots, in order, as they are now.
  List<Ref<SceneObject>> Roots() const;
  int32_t RootCount() const { return static_cast<int32_t>(roots_.size()); }

  /// The scene that receives new roots. Before any load it is an empty scene named "".
  static Ref<Scene> Active();
  static void SetActive(const Ref<Scene>& scene);
  /// The scenes that are loaded, in load order, without the scene of kept objects.
  static List<Ref<Scene>> Loaded();
  /// Makes the scene `name` and builds it. Unless `additive`, every other loaded scene is unloaded first, so
  /// that only kept objects survive.
  static Ref<Scene> Load(const std::string& name, bool additive = false);
  /// Destroys the scene's roots now and takes it off the loaded list. Unloading the last scene leaves an empty
  /// one active.
  static void Unload(const Ref<Scene>& scene);
  static void SetBuilder(Builder builder);
  static void AddLoadedListener(Listener listener);
  static void RemoveLoadedListener(const Listener& listener);
  static void AddUnloadedListener(Listener listener);
  static void RemoveUnloadedListener(const Listener& listener);

  /// The first active object of that name in the loaded scenes, searched depth first, kept objects included.
  static Ref<SceneObject> FindObject(std::string_view name);
  /// The first component of type T in the loaded scenes, kept objects included.
  template <class T>
  static Ref<T> FindComponentOfType(bool includeInactive = false);
  template <class T>
  static List<Ref<T>> FindComponentsOfType(bool includeInactive = false);
  /// The scripts' forms, by class or interface.
  static Ref<Component> FindComponentOfType(const ClassInfo* type, bool includeInactive = false);
  static List<Ref<Component>> FindComponentsOfType(const ClassInfo* type, bool includeInactive = false);

 private:
  friend class SceneObject;
  /// The loaded scenes and the scene of kept objects, in order.
  static std::vector<Ref<Scene>> Searched();
  static Scene& Kept();

  std::string name_;
  bool loaded_ = true;
  std::vector<Ref<SceneObject>> roots_;
};

template <class T>
Ref<T> Scene::FindComponentOfType(bool includeInactive) {
  for (const Ref<Scene>& scene : Searched())
    for (const Ref<SceneObject>& root : std::vector(scene->roots_))
      if (Ref<T> found = root->FindComponent<T>(ComponentSearch::SelfAndDescendants, includeInactive)) return found;
  return nullptr;
}

template <class T>
List<Ref<T>> Scene::FindComponentsOfType(bool includeInactive) {
  List<Ref<T>> found;
  for (const Ref<Scene>& scene : Searched())
    for (const Ref<SceneObject>& root : std::vector(scene->roots_))
      for (const Ref<T>& match : root->FindComponents<T>(ComponentSearch::SelfAndDescendants, includeInactive))
        found.Add(match);
  return found;
}

}  // namespace Engine
