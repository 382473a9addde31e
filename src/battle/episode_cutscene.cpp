/*
 * Shows a copy of a loaded cutscene template and lends it the battle input until it ends. Load
 * keeps the template, Play copies it under the hub's object, and both Stop and the IsPlaying poll
 * end in TakeDown. The poll matters: a cutscene that ends by itself stays in the scene until
 * IsPlaying, Play, Stop or Clear is next called.
 */
#include "battle/episode_cutscene.h"

#include "battle/battle_component_hub.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_cutscene.h"
#include "core/log.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

void EpisodeCutscene::Load() {
  HOOK(Load);
  if (!res) return;
  Ref<EpisodeCutscene> self(this);
  request_.Start(*res, [self](const Any& loaded) {
    self->template_ = Cast<Engine::SceneObject>(loaded.AsObject());
    // The battle's loading waits for it until the battle is cleared.
    if (!self->template_) LogError("battle cutscene did not load: " + self->res.value_or(""));
  });
}

void EpisodeCutscene::Unload() {
  HOOK(Unload);
  template_ = nullptr;
  request_.Release();
}

bool EpisodeCutscene::IsLoaded() {
  HOOK(IsLoaded);
  return static_cast<bool>(template_);
}

void EpisodeCutscene::CollectLoadingTask(List<Ref<LoadingTask>> taskList) {
  HOOK(CollectLoadingTask, taskList);
  taskList.Add(Ref<LoadingTask>(this));
}

std::optional<std::string> EpisodeCutscene::GetResourceName() {
  HOOK(GetResourceName);
  return res;
}

void EpisodeCutscene::Play(bool main) {
  HOOK(Play, main);
  // Comes before the template test, so a cutscene still shown is ended even if nothing new can be
  // shown.
  Stop();
  if (!template_) return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<BattleComponentHub> hub = owner ? owner->hub : nullptr;
  Ref<Engine::SceneObject> shown = Engine::SceneObject::Copy(template_, hub ? hub->Owner() : nullptr);
  cutscene = shown ? shown->FindComponent<BattleCutscene>() : nullptr;
  // A template without a cutscene player stays in the scene, and the episode is over.
  if (!cutscene) return;
  if (Ref<Engine::Canvas> canvas = shown->FindComponent<Engine::Canvas>(); canvas && hub)
    canvas->worldCamera = hub->battleCamera;
  if (hub && hub->input) {
    // Remembered so that TakeDown releases the same input that was captured, without asking the
    // hub again.
    input_ = hub->input;
    cutscene->CaptureInput(input_);
  }
  cutscene->player = owner;
  cutscene->Play();
}

bool EpisodeCutscene::IsPlaying() {
  HOOK(IsPlaying);
  if (!cutscene) return false;
  if (cutscene->IsPlaying()) return true;
  TakeDown();
  return false;
}

void EpisodeCutscene::TakeDown() {
  HOOK(TakeDown);
  if (!cutscene) return;
  // The field is emptied first, so a call that comes back in during the teardown finds nothing
  // left to take down.
  Ref<BattleCutscene> ended = std::exchange(cutscene, nullptr);
  if (input_) ended->ReleaseInput(std::exchange(input_, nullptr));
  if (Ref<Engine::SceneObject> shown = ended->Owner()) Engine::EngineObject::Destroy(shown);
}

void EpisodeCutscene::Stop() {
  HOOK(Stop);
  if (!cutscene) return;
  cutscene->Stop();
  TakeDown();
}

void EpisodeCutscene::Clear() {
  HOOK(Clear);
  Stop();
  Episode::Clear();
}

}  // namespace Orrin::Battle
