#pragma once
// SceneLoader: loads scenes by build index from the package, or by name from the package and from open bundles.
//
//   SceneLoader::LoadScene(1);                                   // switches at the end of this frame
//   Ref<SceneRequest> battle = SceneLoader::LoadSceneAsync("Arena", true);   // added beside the open scenes
//   co_await battle;
//
// A scene loads between frames: after the frame in which it was asked for has ended, and before the next frame
// calls any component. Unless additive, the scenes open before are unloaded first, so that only kept objects
// survive. Listeners of the active-scene change hear the scene that was active and the new one.

#include <cstdint>
#include <string>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene.h"

namespace Engine {

/// A scene being loaded; done once it is loaded, or once it turned out not to exist.
class SceneRequest : public WaitObject {
  ORRIN_CLASS(SceneRequest, WaitObject);

 public:
  SceneRequest() = default;

  bool IsDone() override { return done_; }
  float Progress() { return done_ ? 1.0f : 0.0f; }
  /// The loaded scene; null before, and when there was no such scene.
  Ref<Scene> GetScene() { return scene_; }

 private:
  friend class SceneLoader;
  bool done_ = false;
  Ref<Scene> scene_;
};

class SceneLoader {
 public:
  static constexpr const char* kFileName = "scenes.bundle";
  using ActiveSceneChanged = Callback<void(Ref<Scene> previous, Ref<Scene> active)>;

  /// Reads the scenes of the package in `packageFolder`, in build order. False, with the reason logged, when it
  /// has none or they are damaged.
  static bool SetPackage(const std::string& packageFolder);
  /// Scenes in the package.
  static int32_t SceneCount();
  /// The name of the scene at a build index (its file name without extension); empty outside.
  static std::string SceneName(int32_t index);

  /// Loads the package's scene at `index` between this frame and the next. An index outside is logged.
  static void LoadScene(int32_t index, bool additive = false);
  /// Loads the scene of that name, from the package or else from the open bundles, most recent first.
  static void LoadScene(const std::string& name, bool additive = false);
  static Ref<SceneRequest> LoadSceneAsync(int32_t index, bool additive = false);
  static Ref<SceneRequest> LoadSceneAsync(const std::string& name, bool additive = false);

  static void AddActiveSceneChangedListener(ActiveSceneChanged listener);
  static void RemoveActiveSceneChangedListener(const ActiveSceneChanged& listener);

 private:
  static void Queue(std::string name, bool additive, const Ref<SceneRequest>& request);
  static void BuildFrom(const Ref<Scene>& scene);
};

}  // namespace Engine
