#pragma once
// Clips that need no track of their own: they reach their scene objects through the director's exposed
// references, named in the clip and resolved when the clip's playable is made.
//   - playable colour: fades a card's sprite colour between two colours by a curve and, outside play mode, drives
//     the alpha of the card's particle materials along with it;
//   - playable template: while the clip plays, a pooled instance of a template stands under a scene object; it
//     goes back to the pool when the graph stops.

#include <string>

#include "battle/presentation/card.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/render/material.h"
#include "engine/scene/scene_object.h"
#include "timeline/track_framework.h"

/// Blends the sprite colour of the card on `go` from `sourceColor` to `destColor` by a curve, on every layer; the
/// colour stays after the graph. Outside play mode the shared materials of the card's particle renderers follow the
/// alpha, and get it back at the graph's stop.
class NO_HOOKS REACH_PUBLIC PlayableColorBehaviour : public Engine::PlayableBehaviour {
  ORRIN_CLASS(PlayableColorBehaviour, Engine::PlayableBehaviour);

 public:
  PlayableColorBehaviour();

  Engine::Color sourceColor = Engine::Color::White();
  Engine::Color destColor{1.0f, 1.0f, 1.0f, 0.0f};
  /// The blend over the clip's normalised time, clamped to [0, 1]; by default easing in and out.
  Engine::Curve curve;
  /// The object that carries the card, from the clip's exposed reference.
  NOT_STORED Ref<Engine::SceneObject> go;
  NOT_STORED Ref<Orrin::Battle::Card> card;
  /// The particle materials that follow the alpha, outside play mode only.
  NOT_STORED List<Ref<Engine::Material>> psMat;
  /// The two colour properties a particle material may carry; the first found takes the alpha.
  NOT_STORED std::string proprty_color = "_Color";
  NOT_STORED std::string property_tint = "_TintColor";

  void OnStart(const Ref<Engine::Playable>& playable) override;
  void OnPrepareFrame(const Ref<Engine::Playable>& playable, const Engine::FrameInfo& info) override;
  void OnStop(const Ref<Engine::Playable>& playable) override;
};

class NO_HOOKS REACH_PUBLIC PlayableColorAsset : public Engine::PlayableAsset {
  ORRIN_CLASS(PlayableColorAsset, Engine::PlayableAsset);

 public:
  PlayableColorAsset();

  STORED SCRIPT_NAME(template) Ref<PlayableColorBehaviour> template_;
  /// The name of the director's exposed reference to the object that carries the card.
  std::string card;

  Ref<Engine::Playable> CreatePlayable(const Ref<Engine::PlayableGraph>& graph,
                                       const Ref<Engine::SceneObject>& owner) override;
};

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
