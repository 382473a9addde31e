/*
 * Holds the battle on a pause until the player taps, with a mask copied from a loaded template and
 * a stencil mark on the participant's own mask. Play builds all this, registers OnClick with the
 * battle input and sets `suspend`. A tap only lowers that flag; the next IsPlaying call sees it
 * and runs TakeDown, which removes the copy, restores the material and deregisters the handler.
 * Play, Stop and Clear use TakeDown as well, so it has to cope with having nothing to remove.
 */
#include "battle/episode_suspend.h"

#include "base/switches.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_event.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "battle/presentation/particle_utility.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {
namespace {

/// Ids below this are actors, the rest weapons.
constexpr uint32_t kFirstWeaponId = 13;

Ref<Engine::MeshRenderer> MaskRenderer(const Ref<BattleActorNode>& node) {
  if (!node || !node->Mask) return nullptr;
  return node->Mask->FindComponent<Engine::MeshRenderer>(Engine::ComponentSearch::SelfAndDescendants);
}

}  // namespace

void EpisodeSuspend::Load() {
  HOOK(Load);
  if (state != LoadingState::Unloaded) return;
  // Set before the request starts, because the callback discards an answer that finds any other
  // state.
  state = LoadingState::Loading;
  const std::optional<std::string> requested = res;
  Ref<EpisodeSuspend> self(this);
  request_.Start(requested.value_or(""), [self, requested](const Any& loaded) {
    // An answer counts only while this load is still wanted: Unload or a changed `res` in the
    // meantime makes it stale, and it is released.
    if (self->state != LoadingState::Loading || self->res != requested) {
      self->request_.Release();
      self->state = LoadingState::Unloaded;
      return;
    }
    // The state becomes Loaded even when the object is not a scene object, so loading does not
    // hang on a bad mask; Play then finds no template and ends the pause at once.
    self->state = LoadingState::Loaded;
    self->template_ = Cast<Engine::SceneObject>(loaded.AsObject());
    if (!self->template_) LogError("battle pause mask did not load: " + requested.value_or(""));
  });
}

void EpisodeSuspend::Unload() {
  HOOK(Unload);
  switch (state) {
    case LoadingState::Loaded:
      template_ = nullptr;
      request_.Release();
      state = LoadingState::Unloaded;
      break;
    case LoadingState::Loading:
      // What is in flight is given back when it arrives.
      res = std::nullopt;
      request_.Release();
      state = LoadingState::Unloaded;
      break;
    case LoadingState::Unloaded: break;
  }
}

bool EpisodeSuspend::IsLoaded() {
  HOOK(IsLoaded);
  return state == LoadingState::Loaded;
}

void EpisodeSuspend::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> EpisodeSuspend::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void EpisodeSuspend::Play(bool main) {
  HOOK(Play, main);
  // A replay would otherwise overwrite maskGo, mat and input_ and leave the earlier copy and
  // handler behind.
  TakeDown();
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant;
  // Id 12 is looked up among the roles, id 13 among the weapons.
  if (owner) participant = caster < kFirstWeaponId ? owner->GetRole(caster, true) : owner->GetWeapon(caster, true);
  // A pause with nothing to show on ends at once, rather than waiting for a tap nobody can aim.
  if (!participant || !participant->node || !template_) {
    suspend = false;
    return;
  }
  node = participant->node;
  Ref<BattleComponentHub> hub = owner->hub;
  maskGo = Engine::SceneObject::Copy(template_, hub ? hub->Owner() : nullptr);
  if (maskGo) {
    maskGo->GetTransform()->SetLocalPosition(Engine::Vector3());
    ParticleUtility::ReplaceMeshForNode(maskGo, node);
    // The copy itself stays at the hub's origin; only its first child moves to the participant.
    if (maskGo->ChildCount() > 0) maskGo->GetChild(0)->GetTransform()->SetPosition(node->GetTransform()->Position());
    Common::GameSchemeProxy::LangUtil::TranslateSceneObject(maskGo);
    Common::GameSchemeProxy::LangUtil::SetFontSize(maskGo);
  }
  InstallMask(node);
  if (hub && hub->input) {
    input_ = hub->input;
    input_->RegisterOnClickHandler(BattleInput::ClickHandler(Ref<EpisodeSuspend>(this), &EpisodeSuspend::OnClick));
  }
  if (hub && hub->bubbleManager) hub->bubbleManager->DestroyBattleIntroductionBubble();
  if (BattleEvent::OnBattleSuspend.Count() > 0) BattleEvent::OnBattleSuspend.Raise(static_cast<int32_t>(caster));
  suspend = true;
}

void EpisodeSuspend::InstallMask(Ref<BattleActorNode> node) {
  HOOK(InstallMask, node);
  Ref<Engine::MeshRenderer> renderer = MaskRenderer(node);
  if (!renderer) return;
  // The shared material is remembered before GetMaterial is called, because UninstallMask puts it
  // back and destroys the one edited here.
  oriMat = renderer->GetSharedMaterial();
  mat = renderer->GetMaterial();
  if (!mat) return;
  // The OR keeps the bits the material already had. If the suspend bit were 64, a stencil of 1
  // would become 65, and the same value as write mask lets exactly those bits through.
  const int32_t stencil = mat->GetInt("_Stencil") | kSuspendStencilBit;
  mat->SetInt("_Stencil", stencil);
  mat->SetInt("_StencilWriteMask", stencil);
}

void EpisodeSuspend::UninstallMask(Ref<BattleActorNode> node) {
  HOOK(UninstallMask, node);
  // The renderer gets its old material back before the edited one is destroyed, so it is not left
  // pointing at a destroyed material.
  if (Ref<Engine::MeshRenderer> renderer = MaskRenderer(node)) renderer->SetSharedMaterial(oriMat);
  if (mat) Engine::EngineObject::Destroy(mat);
  mat = nullptr;
}

// The mask and the handler stay for now, so this method does not deregister itself in the middle
// of its own call.
bool EpisodeSuspend::OnClick(Engine::Vector2 pos) {
  HOOK(OnClick, pos);
  suspend = false;
  if (BattleEvent::OnClickBattleSuspend.Count() > 0)
    BattleEvent::OnClickBattleSuspend.Raise(static_cast<int32_t>(caster));
  return true;
}

// More than a query: once the tap has come, this call does the cleaning up. Further calls find the
// fields empty and change nothing.
bool EpisodeSuspend::IsPlaying() {
  HOOK(IsPlaying);
  if (suspend) return true;
  TakeDown();
  return false;
}

void EpisodeSuspend::TakeDown() {
  HOOK(TakeDown);
  if (maskGo) Engine::EngineObject::Destroy(maskGo);
  maskGo = nullptr;
  // This needs both node and oriMat, so they are cleared only afterwards.
  if (node) UninstallMask(node);
  node = nullptr;
  oriMat = nullptr;
  if (input_)
    input_->DeregisterOnClickHandler(BattleInput::ClickHandler(Ref<EpisodeSuspend>(this), &EpisodeSuspend::OnClick));
  input_ = nullptr;
}

void EpisodeSuspend::Stop() {
  HOOK(Stop);
  TakeDown();
}

void EpisodeSuspend::Clear() {
  HOOK(Clear);
  TakeDown();
}

}  // namespace Orrin::Battle
