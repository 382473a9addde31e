/*
 * Prepares shaders when its component starts and resolves shaders by name. `OnStart` publishes the
 * component as the shared `instance` before warming up; while there is none, `Find` goes straight
 * to the engine.
 */
#include "ui/render/shader_collection_warm_up.h"

namespace Orrin::Render {

Ref<ShaderCollectionWarmUp> ShaderCollectionWarmUp::instance;

void ShaderVariantCollection::WarmUp() {
  HOOK(WarmUp);
  // The engine reads an empty list as "every shader", which is not what an empty collection means.
  if (shaderNames.Count() > 0) Engine::Shader::WarmUp(shaderNames);
}

void ShaderCollectionWarmUp::Warmup(Callback<void()> callback) {
  HOOK(Warmup, callback);
  for (const Ref<ShaderVariantCollection>& collection : m_ShaderVariantCollections)
    if (collection) collection->WarmUp();
  if (callback) callback();
}

Ref<Engine::Shader> ShaderCollectionWarmUp::Find(const std::string& shader) {
  HOOK_STATIC(Find, shader);
  if (instance)
    for (const Ref<Engine::Shader>& kept : instance->m_Shaders)
      if (kept && kept->Name() == shader) return kept;
  return Engine::Shader::Find(shader);
}

void ShaderCollectionWarmUp::OnStart() {
  HOOK(OnStart);
  instance = Ref<ShaderCollectionWarmUp>(this);
  Warmup(Callback<void()>());
}

void ShaderCollectionWarmUp::OnDestroy() {
  HOOK(OnDestroy);
  // A later component may have taken over `instance`, so only the current holder clears it;
  // destroying an older one leaves look-ups working.
  if (instance.Get() == this) instance = nullptr;
}

}  // namespace Orrin::Render
