/*
 * Keeps one process-wide record of the loaded scenes, the active one and the scene of kept
 * objects, and moves scenes in and out of it. Loading lists a new scene and makes it active before
 * the builder runs, because the `SceneObject` constructor adds each new object to the active
 * scene. Unloading tells the listeners first, then destroys the roots, and takes the scene off the
 * list last.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "core/log.h"
#include "engine/scene/runtime.h"

namespace Engine {

namespace {

struct Scenes {
  std::vector<Ref<Scene>> loaded;
  Ref<Scene> active;
  Ref<Scene> kept;
  Scene::Builder builder;
  Event<void(Ref<Scene>)> loadedListeners;
  Event<void(Ref<Scene>)> unloadedListeners;
};

// Lives as long as the process, like the runtime's state.
Scenes& All() {
  static Scenes* scenes = new Scenes;
  return *scenes;
}

void Tell(const Event<void(Ref<Scene>)>& listeners, const Ref<Scene>& scene) {
  Runtime::Guard("a scene listener", nullptr, [&] { listeners.Raise(scene); });
}

}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
  for (const Ref<SceneObject>& root : roots_)
    if (root.Get()) root->scene_ = nullptr;
}

// Makes the empty scene on first use, without running the builder or telling the listeners.
Ref<Scene> Scene::Active() {
  Scenes& all = All();
  if (!all.active) {
    all.active = New<Scene>("");
    all.loaded.push_back(all.active);
  }
  return all.active;
}

void Scene::SetActive(const Ref<Scene>& scene) {
  if (!scene || !scene->loaded_) throw ArgumentError("SetActive: the scene is not loaded");
  All().active = scene;
}

List<Ref<Scene>> Scene::Loaded() {
  Active();
  List<Ref<Scene>> loaded;
  for (const Ref<Scene>& scene : All().loaded) loaded.Add(scene);
  return loaded;
}

List<Ref<SceneObject>> Scene::Roots() const {
  List<Ref<SceneObject>> roots;
  for (const Ref<SceneObject>& root : roots_) roots.Add(root);
  return roots;
}

Scene& Scene::Kept() {
  Scenes& all = All();
  if (!all.kept) all.kept = New<Scene>("KeptObjects");
  return *all.kept;
}

std::vector<Ref<Scene>> Scene::Searched() {
  Active();
  std::vector<Ref<Scene>> scenes = All().loaded;
  // Comes last, so a match in a loaded scene wins over one among the kept objects.
  scenes.emplace_back(&Kept());
  return scenes;
}

Ref<Scene> Scene::Load(const std::string& name, bool additive) {
  Scenes& all = All();
  if (!additive) {
    // Walks a copy, because `Unload` erases each scene from `loaded` as it goes.
    for (const Ref<Scene>& scene : std::vector(all.loaded)) Unload(scene);
    all.loaded.clear();  // and the empty scene that unloading the last one left
  }
  Ref<Scene> scene = New<Scene>(name);
  all.loaded.push_back(scene);
  all.active = scene;
  if (all.builder) Runtime::Guard("building a scene", nullptr, [&] { all.builder(scene); });
  Tell(all.loadedListeners, scene);
  return scene;
}

void Scene::Unload(const Ref<Scene>& scene) {
  if (!scene || !scene->loaded_ || scene.Get() == &Kept()) return;
  Scenes& all = All();
  // The listeners run while the scene still counts as loaded and its roots are in place, so they
  // can read its content.
  Tell(all.unloadedListeners, scene);
  scene->loaded_ = false;
  for (const Ref<SceneObject>& root : std::vector(scene->roots_)) EngineObject::DestroyNow(root);
  std::erase(all.loaded, scene);
  if (all.active == scene) {
    if (all.loaded.empty()) all.loaded.push_back(New<Scene>(""));
    // The scene loaded last takes over: with A, B and C loaded and B active, unloading B makes C
    // active.
    all.active = all.loaded.back();
  }
}

void Scene::SetBuilder(Builder builder) { All().builder = std::move(builder); }
void Scene::AddLoadedListener(Listener listener) { All().loadedListeners.Add(std::move(listener)); }
void Scene::RemoveLoadedListener(const Listener& listener) { All().loadedListeners.Remove(listener); }
void Scene::AddUnloadedListener(Listener listener) { All().unloadedListeners.Add(std::move(listener)); }
void Scene::RemoveUnloadedListener(const Listener& listener) { All().unloadedListeners.Remove(listener); }

Ref<SceneObject> Scene::FindObject(std::string_view name) {
  for (const Ref<Scene>& scene : Searched()) {
    for (const Ref<SceneObject>& root : std::vector(scene->roots_)) {
      std::vector<SceneObject*> stack{root.Get()};
      while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        if (!object->IsActiveInHierarchy()) continue;
        if (object->Name() == name) return Ref<SceneObject>(object);
        // Pushed in reverse so that the first child is popped first: with children A and B, all of
        // A's subtree is searched before B.
        for (auto child = object->children_.rbegin(); child != object->children_.rend(); ++child)
          stack.push_back(child->Get());
      }
    }
  }
  return nullptr;
}

}  // namespace Engine
