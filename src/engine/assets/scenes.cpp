/*
 * Queues scene loads on the dispatcher and builds each scene from text found in the package's
 * bundle or in an open one. `Queue` posts a task that checks the name has a source, calls
 * `Scene::Load`, completes the request and raises the change event if the active scene differs.
 * The content comes through `BuildFrom`, which `Queue` registers as the scene builder and which
 * looks the text up again by the scene's name. The package, the builder flag and the listeners
 * share one process-wide state that has no lock.
 */
#include "engine/assets/scenes.h"

#include "core/event.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/assets/bundle.h"
#include "engine/assets/content_loader.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/runtime.h"

namespace Engine {

namespace {

struct State {
  Ref<Bundle> package;  // the package's scenes
  bool builderSet = false;
  Event<void(Ref<Scene>, Ref<Scene>)> activeChanged;
};

State& TheState() {
  static State* state = new State;  // lives as long as the process
  return *state;
}

/// A scene's readable text and where it comes from.
struct SceneSource {
  std::string text;  // empty when no package scene or open bundle has it
  std::string file;
  std::string bundle;
};

SceneSource SourceOf(const std::string& name) {
  auto from = [&name](const Ref<Bundle>& bundle) -> SceneSource {
    std::string text = bundle->SceneSource(name);
    if (text.empty()) return {};
    return {std::move(text), bundle->Name() + "/" + name, bundle->Name()};
  };
  if (const Ref<Bundle>& package = TheState().package)
    if (SceneSource source = from(package); !source.text.empty()) return source;
  List<Ref<Bundle>> open = Bundle::AllLoaded();
  // Reached only when the package lacks the scene, so a package scene hides one of the same name
  // in a bundle. With three bundles open, the order is 2, 1, 0.
  for (int i = open.Count() - 1; i >= 0; --i)
    if (SceneSource source = from(open[i]); !source.text.empty()) return source;
  return {};
}

}  // namespace

bool SceneLoader::SetPackage(const std::string& packageFolder) {
  State& state = TheState();
  state.package = nullptr;
  std::string path = JoinPath(packageFolder, kFileName);
  std::optional<Bytes> bytes = TryReadAllBytes(path);
  if (!bytes) {
    LogError("the package has no scenes: " + path + " cannot be read");
    return false;
  }
  try {
    state.package = Bundle::Open(std::move(*bytes), 0);
    return true;
  } catch (const Error& error) {
    LogError("the scenes in " + path + " are damaged: " + error.what());
    return false;
  }
}

int32_t SceneLoader::SceneCount() {
  const Ref<Bundle>& package = TheState().package;
  return package ? package->ScenePaths().Count() : 0;
}

std::string SceneLoader::SceneName(int32_t index) {
  // Without a package the count is 0, so every index stops here and the null package below is not
  // touched. `LoadSceneAsync` takes the empty name as "no such scene".
  if (index < 0 || index >= SceneCount()) return {};
  return std::string(FileNameWithoutExtension(TheState().package->ScenePaths()[index]));
}

void SceneLoader::LoadScene(int32_t index, bool additive) { LoadSceneAsync(index, additive); }

void SceneLoader::LoadScene(const std::string& name, bool additive) { LoadSceneAsync(name, additive); }

Ref<SceneRequest> SceneLoader::LoadSceneAsync(int32_t index, bool additive) {
  Ref<SceneRequest> request = New<SceneRequest>();
  std::string name = SceneName(index);
  if (name.empty()) {
    LogError("there is no scene " + std::to_string(index) + " in the package");
    // Done with a null scene is how a failed load looks; left unset, a routine waiting on the
    // request would not go on.
    request->done_ = true;
    return request;
  }
  Queue(std::move(name), additive, request);
  return request;
}

Ref<SceneRequest> SceneLoader::LoadSceneAsync(const std::string& name, bool additive) {
  Ref<SceneRequest> request = New<SceneRequest>();
  Queue(name, additive, request);
  return request;
}

void SceneLoader::Queue(std::string name, bool additive, const Ref<SceneRequest>& request) {
  State& state = TheState();
  if (!state.builderSet) {
    Scene::SetBuilder([](Ref<Scene> scene) { BuildFrom(scene); });
    state.builderSet = true;
  }
  // The dispatcher runs first in the next frame, so the switch falls between the frames.
  Dispatcher::Post([name = std::move(name), additive, request] {
    // Looked up when the task runs, not when the load was asked for, so a bundle opened in between
    // still counts.
    if (SourceOf(name).text.empty()) {
      LogError("there is no scene \"" + name + "\" in the package or an open bundle");
      request->done_ = true;
      return;
    }
    // Taken before the load, which may replace the active scene; afterwards there would be nothing
    // to compare with or to pass to listeners.
    Ref<Scene> previous = Scene::Active();
    request->scene_ = Scene::Load(name, additive);
    // Set before the listeners run, so one that holds the request already finds it done and its
    // scene filled in.
    request->done_ = true;
    Ref<Scene> active = Scene::Active();
    if (active != previous)
      Runtime::Guard("a scene change listener", nullptr, [&] { TheState().activeChanged.Raise(previous, active); });
  });
}

void SceneLoader::BuildFrom(const Ref<Scene>& scene) {
  const SceneSource source = SourceOf(scene->Name());
  if (source.text.empty()) return;
  ContentLoader::BuildScene(source.text, source.file, source.bundle, scene);
}

void SceneLoader::AddActiveSceneChangedListener(ActiveSceneChanged listener) {
  TheState().activeChanged.Add(std::move(listener));
}

void SceneLoader::RemoveActiveSceneChangedListener(const ActiveSceneChanged& listener) {
  TheState().activeChanged.Remove(listener);
}

}  // namespace Engine
