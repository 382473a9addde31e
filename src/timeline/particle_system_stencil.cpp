// The stencil driver and its records.

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "timeline/particle_system_driver.h"

using Engine::CompareFunction;
using Engine::Material;
using Engine::Renderer;
using Engine::StencilOp;

// Overwrites the stencil settings of an effect's materials and later puts the recorded ones back.
// `InitStencilData` builds one record per renderer, holding one parameter per material slot; a
// `SetStencil` on the driver then passes down through each renderer record to this method, which
// does the actual writing. Restoring takes the same path with the recorded values.
// `InitStencilData` has to run before `SetStencil`, which otherwise finds no records, and the
// restoring has to happen while the renderers are still referenced.
void StencilParameter::SetMaterialStencil(const Ref<Material>& material, int32_t newStencilID,
                                          CompareFunction newCompareFunction, StencilOp newStencilOp) {
  if (!material || !isSupportStencil) return;
  // The remembered value changes together with the material, so repeating the same call writes
  // nothing.
  if (newStencilID != stencilID) {
    stencilID = newStencilID;
    material->SetInt(StencilID_Name, stencilID);
  }
  if (newCompareFunction != compareFunction) {
    compareFunction = newCompareFunction;
    material->SetInt(CompareFunction_Name, static_cast<int32_t>(compareFunction));
  }
  if (newStencilOp != stencilOp) {
    stencilOp = newStencilOp;
    material->SetInt(StencilOp_Name, static_cast<int32_t>(stencilOp));
  }
}

void StencilRenderer::SetStencil(int32_t stencilID, CompareFunction compareFunction, StencilOp stencilOp) {
  if (renderer) SetMaterialStencil(renderer->GetMaterials(), stencilID, compareFunction, stencilOp);
}

void StencilRenderer::SetMaterialStencil(const List<Ref<Material>>& materials, int32_t stencilID,
                                         CompareFunction compareFunction, StencilOp stencilOp) {
  if (!materials || !stencilParameters) return;
  // One record per material slot; a renderer whose slots changed since the recording writes only the slots that
  // both still have.
  int32_t count = std::min(materials.Count(), stencilParameters.Count());
  for (int32_t i = 0; i < count; ++i)
    if (const Ref<StencilParameter>& parameter = stencilParameters[i])
      parameter->SetMaterialStencil(materials[i], stencilID, compareFunction, stencilOp);
}

// Goes through `SetMaterialStencil`, so the remembered values return to the recorded ones as well
// and a second reset writes nothing. With three records but only two materials left, slots 0 and 1
// are restored and the third record is skipped.
void StencilRenderer::ResetStencil() {
  if (!renderer || !stencilParameters) return;
  List<Ref<Material>> materials = renderer->GetMaterials();
  int32_t count = std::min(materials.Count(), stencilParameters.Count());
  for (int32_t i = 0; i < count; ++i)
    if (const Ref<StencilParameter>& parameter = stencilParameters[i])
      parameter->SetMaterialStencil(materials[i], parameter->orgStencilID, parameter->orgCompareFunction,
                                    parameter->orgStencilOp);
}

void StencilRenderer::Clear() {
  // Must come first, since it needs both the renderer and the records dropped below. Afterwards
  // the other methods of this record do nothing.
  ResetStencil();
  renderer = nullptr;
  if (stencilParameters) stencilParameters.Clear();
}

ParticleSystemStencilDriver::ParticleSystemStencilDriver(const Ref<Engine::SceneObject>& templateObject)
    : ParticleSystemDriver(templateObject), rendererStencilSet(Map<Ref<Renderer>, Ref<StencilRenderer>>()) {}

bool ParticleSystemStencilDriver::IsMaterialSupportStencil(const Ref<Material>& material) {
  // The null test comes first, so an empty material slot counts as unsupported and is never
  // queried.
  return material && material->HasProperty(StencilParameter::StencilID_Name) &&
         material->HasProperty(StencilParameter::CompareFunction_Name) &&
         material->HasProperty(StencilParameter::StencilOp_Name);
}

void ParticleSystemStencilDriver::InitStencilData() {
  // Runs even without an instance, and leaves the map empty, so no renderer from an earlier
  // recording stays in it.
  ClearStencilData();
  if (!instance) return;
  List<Ref<Renderer>> renderers =
      instance->FindComponents<Renderer>(Engine::ComponentSearch::SelfAndDescendants, false);
  for (const Ref<Renderer>& renderer : renderers) {
    Ref<StencilRenderer> record = New<StencilRenderer>();
    record->renderer = renderer;
    record->stencilParameters = List<Ref<StencilParameter>>();
    // Values are read from the shared materials but written through `GetMaterials`; the slot index
    // is what ties the two lists together.
    for (const Ref<Material>& material : renderer->GetSharedMaterials()) {
      Ref<StencilParameter> parameter = New<StencilParameter>();
      parameter->isSupportStencil = IsMaterialSupportStencil(material);
      // An unsupported slot keeps the default values, which are never written because
      // `SetMaterialStencil` returns early for it.
      if (parameter->isSupportStencil) {
        parameter->orgStencilID = material->GetInt(StencilParameter::StencilID_Name);
        parameter->orgCompareFunction =
            static_cast<CompareFunction>(material->GetInt(StencilParameter::CompareFunction_Name));
        parameter->orgStencilOp = static_cast<StencilOp>(material->GetInt(StencilParameter::StencilOp_Name));
      }
      record->stencilParameters.Add(parameter);  // unsupported slots too, so that indexes match slots
    }
    rendererStencilSet.Set(renderer, record);
  }
}

void ParticleSystemStencilDriver::SetStencil(int32_t stencilID, CompareFunction compareFunction, StencilOp stencilOp) {
  for (const auto& entry : rendererStencilSet)
    if (entry.value) entry.value->SetStencil(stencilID, compareFunction, stencilOp);
}

void ParticleSystemStencilDriver::ClearStencilData() {
  if (rendererStencilSet.Count() == 0) return;
  // Each record is written back before the map drops it; an empty map ends the call above, so
  // repeated calls are harmless.
  for (const auto& entry : rendererStencilSet)
    if (entry.value) entry.value->Clear();
  rendererStencilSet.Clear();
}

void ParticleSystemStencilDriver::Destroy() {
  // Has to precede the release: the instance goes back to the pool, and its next user would
  // otherwise get the overwritten stencil settings.
  ClearStencilData();
  ParticleSystemDriver::Destroy();
}

void ParticleSystemStencilDriver::Clear() {
  // The instance stays usable, but its records are gone, so `InitStencilData` is needed again
  // before the next `SetStencil` has any effect.
  ClearStencilData();
  ParticleSystemDriver::Clear();
}
