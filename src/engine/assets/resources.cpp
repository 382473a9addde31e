/*
 * Keeps one process-wide bundle, opened from the package folder, and answers lookups by name from
 * it. Until `SetPackage` succeeds, `Load` gives null and `Names` an empty list.
 */
#include "engine/assets/resources.h"

#include "core/files.h"
#include "core/log.h"
#include "engine/assets/bundle.h"

namespace Engine {

namespace {

Ref<Bundle>& Builtin() {
  static Ref<Bundle>* builtin = new Ref<Bundle>;  // lives as long as the process
  return *builtin;
}

}  // namespace

bool Resources::SetPackage(const std::string& packageFolder) {
  // Dropped before the new file is tried, so a failed call leaves no resources at all rather than
  // those of the earlier package.
  Builtin() = nullptr;
  std::string path = JoinPath(packageFolder, kFileName);
  std::optional<Bytes> bytes = TryReadAllBytes(path);
  if (!bytes) {
    LogError("the package has no built-in resources: " + path + " cannot be read");
    return false;
  }
  try {
    Builtin() = Bundle::Open(std::move(*bytes), 0);
    return true;
  } catch (const Error& error) {
    LogError("the built-in resources in " + path + " are damaged: " + error.what());
    return false;
  }
}

Ref<EngineObject> Resources::Load(const std::string& name, const ClassInfo* type) {
  const Ref<Bundle>& builtin = Builtin();
  return builtin ? builtin->LoadAsset(name, type) : nullptr;
}

List<std::string> Resources::Names() {
  const Ref<Bundle>& builtin = Builtin();
  return builtin ? builtin->AssetNames() : List<std::string>();
}

}  // namespace Engine
