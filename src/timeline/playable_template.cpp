/*
 * Keeps one pooled copy of a template in the scene for a timeline clip. CreatePlayable resolves
 * the parent, OnPlay takes the copy and OnStop returns it; taking and returning name the same pool
 * type.
 */
#include "base/scene_object_pool.h"
#include "timeline/playable_clips.h"

using Engine::Playable;
using Engine::PlayableGraph;
using Engine::SceneObject;
using Orrin::Base::PoolType;
using Orrin::Base::SceneObjectPool;

void PlayableTemplateBehaviour::OnPlay(const Ref<Playable>& playable, const Engine::FrameInfo& info) {
  if (!templateObject) return;
  // OnPlay can run again before a stop. Without this release the next line would overwrite the
  // only handle kept here, and the older copy would not go back.
  if (instance) SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::ParticleSystemDriver, instance);
  instance = SceneObjectPool::GetTemplatePoolSceneObject(templateObject, PoolType::ParticleSystemDriver,
                                                         source ? source : nullptr, false);
}

void PlayableTemplateBehaviour::OnStop(const Ref<Playable>& playable) {
  if (instance) SceneObjectPool::ReleaseTemplatePoolSceneObject(PoolType::ParticleSystemDriver, instance);
  instance = nullptr;
}

PlayableTemplateAsset::PlayableTemplateAsset() : template_(New<PlayableTemplateBehaviour>()) {}

Ref<Playable> PlayableTemplateAsset::CreatePlayable(const Ref<PlayableGraph>& graph, const Ref<SceneObject>& owner) {
  Ref<PlayableTemplateBehaviour> made;
  Ref<Playable> playable = Orrin::Timeline::MakePlayable(graph, template_, made);
  made->source = Cast<SceneObject>(graph->Resolve(source));
  return playable;
}
