#pragma once
// The skill author's preview: in a battle layout scene, in the editor as well as in play mode, it puts copies of
// an attacker and a defender on two nodes of the scene's actor manager, wraps them in temporary roles with a
// casting action (actor 1 on actor 2, one hit segment), and binds the director's timeline through the battle's
// binder as a battle does. It also shows a sample speech bubble. The editor offers `Load`, `Unload`, `Bind` and
// `Bubble` to the author.

#include <cstdint>
#include <string>

#include "battle/battle_actor_node.h"
#include "battle/battle_player.h"
#include "battle/battle_tracks_binding.h"
#include "battle/episode_action.h"
#include "battle/role.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/director.h"
#include "timeline/track_framework.h"

/// Builds a two-actor battle preview for the director on its own object.
class NO_HOOKS REACH_PUBLIC SkillEditHelper : public Engine::Component {
  ORRIN_CLASS(SkillEditHelper, Engine::Component);

 public:
  SkillEditHelper();

  /// Index of the attacker's node in the actor manager's node list.
  int32_t attackerPos = 0;
  /// The attacker's actor object, copied onto its node.
  Ref<Engine::SceneObject> attacker;
  int32_t defenderPos = 6;
  Ref<Engine::SceneObject> defender;
  /// The speech bubble `Bubble` shows.
  Ref<Engine::SceneObject> bubble;
  std::string bubbleText = "a quick brown fox jump over the lazy dog";

  /// Tears down an earlier preview and builds a new one; nothing is attached when the scene lacks the actor
  /// manager, either node or the battle player.
  void Load();
  /// Detaches and destroys the copies and switches move-attack off; the battle player keeps its role entries.
  void Unload();
  /// Binds every output of the director's timeline for the preview's cast.
  void Bind();
  /// Shows `bubble` with `bubbleText` through the scene's bubble manager.
  void Bubble();
  /// Gives `actor` a card when it has none.
  void IniatializeCard(const Ref<Engine::SceneObject>& actor);
  /// Lets the card of a live `actor` drop its material copies.
  void ClearCard(const Ref<Engine::SceneObject>& actor);
  /// A role of the preview's battle player, registered under `id`; `pos` is not read.
  Ref<Orrin::Battle::Role> CreateTempRole(uint32_t id, int32_t pos, const Ref<Engine::SceneObject>& go,
                                          const Ref<Orrin::Battle::BattleActorNode>& node,
                                          const Ref<Engine::Director>& playableDirector);
  /// Actor 1 casting the director's timeline on actor 2.
  Ref<Orrin::Battle::EpisodeAction> CreateTempAction(const Ref<Engine::Director>& playableDirector,
                                                     const Ref<Orrin::Battle::Role>& role);
  void DestroyTempRole(const Ref<Orrin::Battle::Role>& role);

  void OnStart() override;
  void OnDestroy() override;

 private:
  Ref<Orrin::Battle::BattleActorNode> attackNode;
  Ref<Orrin::Battle::BattleActorNode> defenderNode;
  Ref<Engine::Director> director;
  Ref<Orrin::Battle::BattlePlayer> battlePlayer;
  Ref<Orrin::Battle::Role> source;
  Ref<Orrin::Battle::Role> dest;
  Ref<Orrin::Battle::EpisodeAction> action;
  Ref<Orrin::Battle::BattleTracksBinding> trackBinding;
};
