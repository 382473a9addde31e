/*
 * Holds small rendering components and a shared render-to-texture tool. The property helper pushes
 * its list of floats to a renderer on enable, the render tool keeps one temporary texture per name
 * in a map, the sorting helper reads and writes renderer orders, and the last component turns its
 * object every frame. They work independently of each other.
 */
#include "timeline/render_helpers.h"

#include "core/format.h"
#include "core/log.h"
#include "engine/render/graphics.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

using Engine::Material;
using Engine::PropertyBlock;
using Engine::Renderer;
using Engine::RenderTexture;

namespace {

/// What the tool logs when asked to render without a camera.
constexpr const char* kNoCamera = "摄像机不能设置为空";
constexpr int32_t kDepthBits = 24;

}  // namespace

void MaterialProperty::FloatValue::SetValue(const Ref<PropertyBlock>& propertyBlock) {
  if (propertyBlock) propertyBlock->SetFloat(propertyName, value);
}

void MaterialProperty::FloatValue::SetValue(const Ref<Material>& material) {
  if (material) material->SetFloat(propertyName, value);
}

MaterialPropertyHelper::MaterialPropertyHelper() : propertySet(List<Ref<MaterialProperty::FloatValue>>()) {}

// Only the list changes here; OnEnable is what carries it to the renderer. Setting a name twice
// updates one entry, so the list does not grow.
void MaterialPropertyHelper::SetFloatValue(const std::string& name, float value) {
  if (!propertySet) propertySet = List<Ref<MaterialProperty::FloatValue>>();
  for (const Ref<MaterialProperty::FloatValue>& entry : propertySet)
    if (entry && entry->propertyName == name) {
      entry->value = value;
      return;
    }
  propertySet.Add(New<MaterialProperty::FloatValue>(name, value));
}

void MaterialPropertyHelper::OnEnable() {
  // Play mode keeps this fresh block only as a mark that the helper was enabled: OnDisable returns
  // early when it is null.
  propertyBlock = New<PropertyBlock>();
  Ref<Renderer> renderer = Owner()->FindComponent<Renderer>();
  if (!renderer || !propertySet) return;
  if (Engine::Runtime::IsPlaying()) {
    Ref<Material> material = renderer->GetMaterial();
    for (const Ref<MaterialProperty::FloatValue>& entry : propertySet)
      if (entry) entry->SetValue(material);
    return;
  }
  // Starting from the renderer's current block keeps values already in it; a new block would
  // replace them when set below.
  propertyBlock = renderer->GetPropertyBlock();
  for (const Ref<MaterialProperty::FloatValue>& entry : propertySet)
    if (entry) entry->SetValue(propertyBlock);
  renderer->SetPropertyBlock(propertyBlock);
}

void MaterialPropertyHelper::OnDisable() {
  if (!propertyBlock) return;
  if (Ref<Renderer> renderer = Owner()->FindComponent<Renderer>()) renderer->SetPropertyBlock(nullptr);
  propertyBlock = nullptr;
}

// Clearing the reference makes a second call harmless and tells RenderSceneObject that a new
// texture is needed.
void RTTData::Destroy() {
  if (renderTexture) RenderTexture::ReleaseTemporary(renderTexture);
  renderTexture = nullptr;
}

RenderObjectTool::RenderObjectTool() : cachedRenderer(Map<std::string, Ref<RTTData>>()) {}

Ref<RenderObjectTool> RenderObjectTool::GetInstance() {
  static Ref<RenderObjectTool> instance = New<RenderObjectTool>();
  return instance;
}

Ref<RenderTexture> RenderObjectTool::RenderSceneObject(const Ref<Engine::SceneObject>& gameObj,
                                                       const std::string& rttName, int32_t width, int32_t height,
                                                       const Ref<Engine::Camera>& renderCamera) {
  if (!renderCamera) {
    Orrin::LogError(kNoCamera);
    return nullptr;
  }
  Ref<RTTData> data;
  if (const Ref<RTTData>* found = cachedRenderer.TryGet(rttName)) data = *found;
  if (!data) {
    data = New<RTTData>();
    cachedRenderer.Set(rttName, data);
  }
  // A request for 512 × 256 under a name that holds 256 × 256 gives the old texture back here, and
  // the next step makes a new one. The map entry itself stays. Callers that kept the old texture
  // must take the returned one instead.
  if (data->renderTexture && (data->renderTexture->Width() != width || data->renderTexture->Height() != height))
    data->Destroy();
  if (!data->renderTexture) {
    data->renderTexture = RenderTexture::GetTemporary(width, height, kDepthBits);
    data->renderTexture->SetName(rttName);
  }
  // The camera is only borrowed: its own target is remembered and put back after the render. The
  // texture is cleared first because a reused one still holds the previous picture.
  Ref<RenderTexture> previous = renderCamera->targetTexture;
  ClearRenderTexture(data->renderTexture);
  renderCamera->targetTexture = data->renderTexture;
  renderCamera->Render();
  renderCamera->targetTexture = previous;
  // The cache keeps this texture too, so a later render under the same name draws over what the
  // caller holds. It is given back through ReleaseRenderTexture, not by the caller.
  return data->renderTexture;
}

void RenderObjectTool::ClearRenderTexture(const Ref<RenderTexture>& renderTex) {
  // The drawing service binds each target as it draws into it, so no active target needs restoring afterwards.
  Engine::Graphics::ClearTarget(renderTex, true, true, transparentBlack);
}

void RenderObjectTool::ReleaseRenderTexture(const std::string& rttName) {
  const Ref<RTTData>* found = cachedRenderer.TryGet(rttName);
  if (!found) return;
  // This copy keeps the entry alive: found points into the map and must not be used once Remove
  // has run.
  Ref<RTTData> data = *found;
  cachedRenderer.Remove(rttName);
  if (data) data->Destroy();
}

// The log comes before the assignment because it reads the old order from the renderer. With order
// 200 on a renderer at 0 it reports new 200, old 0; a second call does nothing.
void SkinnedMeshRendererHelper::OrderConfig::ChangeOrder() {
  if (!mr || mr->sortingOrder == order) return;
  Orrin::LogInfo("Change order in:" + mr->Owner()->Name() + " new:" + std::to_string(order) +
                 " ,old:" + std::to_string(mr->sortingOrder));
  mr->sortingOrder = order;
}

SkinnedMeshRendererHelper::SkinnedMeshRendererHelper() : list(List<Ref<OrderConfig>>()) {}

// Edit is a separate entry, not one from the list. Changing its order has no effect on the
// renderer until ChangeOrder runs on it.
void SkinnedMeshRendererHelper::ChangeRenderer() {
  if (!select) return;
  Edit = New<OrderConfig>();
  Edit->mr = select;
  Edit->order = select->sortingOrder;
}

// Starts the list afresh, so orders entered there but not yet applied are lost and replaced by the
// renderers' current ones.
void SkinnedMeshRendererHelper::FindAllMeshRenderer() {
  if (list) {
    list.Clear();
  } else {
    list = List<Ref<OrderConfig>>();
  }
  for (const Ref<Renderer>& renderer :
       Owner()->FindComponents<Renderer>(Engine::ComponentSearch::SelfAndDescendants, true)) {
    bool listed = false;
    for (const Ref<OrderConfig>& entry : list) listed = listed || (entry && entry->mr == renderer);
    if (listed) continue;
    Ref<OrderConfig> entry = New<OrderConfig>();
    entry->mr = renderer;
    entry->order = renderer->sortingOrder;
    list.Add(entry);
  }
}

// The list is not updated. An entry that recorded 3 still holds 3 after this sets 200, and its
// ChangeOrder would bring 3 back.
void SkinnedMeshRendererHelper::SeqSorter() {
  for (const Ref<Renderer>& renderer :
       Owner()->FindComponents<Renderer>(Engine::ComponentSearch::SelfAndDescendants, true))
    renderer->sortingOrder = SeqOrder;
}

// Takes the starting rotation once; from then on the stored angle is the source and the transform
// is only written.
void Rotate::OnStart() { angle = GetTransform()->EulerAngles(); }

void Rotate::OnUpdate() {
  // Scaling by the frame time keeps the speed independent of frame rate: a frame of 0.02 s adds 2
  // degrees. The sum is not wrapped at 360.
  angle.y += Engine::Time::DeltaTime() * kSpeed;
  GetTransform()->SetEulerAngles(angle);
}
