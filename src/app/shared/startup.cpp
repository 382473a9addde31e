/*
 * Checks an application package, loads its settings and brings up the engine's services.
 * LoadPackage has to run before StartServices, which takes its paths from the folders that
 * LoadPackage hands to Engine::Application. The first scene is loaded last, so preferences, bundle
 * cache, Java side and resources are in place by then.
 */
#include "app/shared/startup.h"

#include <memory>

#include "app/shared/java_side.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/assets/bundle_cache.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/device/settings.h"
#include "engine/java/desktop_java.h"

namespace Orrin::App {

void LoadPackage(const std::string& package, const std::string& data, const std::vector<std::string>& overrides) {
  if (!DirectoryExists(package)) throw ArgumentError("the package \"" + package + "\" is no folder");
  if (!FileExists(JoinPath(package, "settings.json")))
    throw ArgumentError("\"" + package + "\" is no application package: it has no settings.json");
  try {
    Engine::Settings::Load(package);
    for (const std::string& setting : overrides) Engine::Settings::ApplyOverride(setting);
    CreateDirectories(data);
  } catch (const std::exception& error) {
    // Whatever failed above, a bad setting or a data folder that cannot be made, reaches the
    // caller as one exception type.
    throw ArgumentError(error.what());
  }
  // The folders are set only after each earlier step has succeeded, so a throw leaves the previous
  // ones.
  Engine::Application::SetFolders(package, data);
}

bool StartServices() {
  Engine::Preferences::Open(JoinPath(Engine::Application::PersistentDataPath(), Engine::Preferences::kFileName));
  Engine::BundleCache::Add(Engine::Application::CachingPath());
  StandInJavaSide();
  const std::string package = Engine::Application::PackagePath();
  Engine::Resources::SetPackage(package);
  if (Engine::SceneLoader::SetPackage(package) && Engine::SceneLoader::SceneCount() > 0) {
    Engine::SceneLoader::LoadScene(0);
    return true;
  }
  LogWarning("the package has no scenes; running an empty one");
  return false;
}

void StandInJavaSide() {
  auto java = std::make_shared<Engine::DesktopJava>();
  DefineGameJavaSide(*java);
  Engine::Java::SetBackend(java);
}

}  // namespace Orrin::App
