#pragma once
// Clips that need no track of their own: they reach their scene objects through the director's exposed
// references, named in the clip and resolved when the clip's playable is made.
//   - playable template: while the clip plays, a pooled instance of a template stands under a scene object; it
//     goes back to the pool when the graph stops.

#include <string>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/scene_object.h"
#include "timeline/track_framework.h"

/// Shows one pooled instance of `templateObject` under `source` from the clip's start to the graph's stop.
class NO_HOOKS REACH_PUBLIC PlayableTemplateBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(PlayableTemplateBehaviour, Engine::PlayableBehaviour);

 public:
  PlayableTemplateBehaviour() = default;

  Ref<Engine::SceneObject> templateObject;
  /// The parent of the instance, from the clip's exposed reference; none leaves the instance without a parent.
  NOT_STORED Ref<Engine::SceneObject> source;
  /// The pooled instance while the clip has one.
  NOT_STORED Ref<Engine::SceneObject> instance;

  /// Takes an instance from the pool, after giving back one taken by an earlier play of the same graph.
  void OnPlay(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC PlayableTemplateAsset : public Engine::PlayableAsset {
  ORRIN_CLASS(PlayableTemplateAsset, Engine::PlayableAsset);

 public:
  PlayableTemplateAsset();

  STORED SCRIPT_NAME(template) Ref<PlayableTemplateBehaviour> template_;
  /// The name of the director's exposed reference to the parent object.
  std::string source;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};
