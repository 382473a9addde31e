#pragma once
// Role: one participant of a battle, an actor on one of the twelve slots or a weapon on one of the two weapon
// nodes. Ids below 13 are actors; 13 and up are weapons. Loading a participant brings its character template onto
// its slot node through the "character" cache (a weapon only takes its node); its skills play on the director of
// that node. Participants are pooled by the battle player's factory: `Init` readies one for a battle, `Clear`
// returns it.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/loading_task.h"
#include "battle/skill_type.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/audio/audio.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Battle {

class BattleActorNode;
class BattleBubbleData;
class BattleHudData;
class BattlePlayer;
class Episode;
class EpisodeAction;

class Role : public Object, public LoadingTask {
  ORRIN_CLASS(Role, Object);

 public:
  /// Bit flags of `roleState`.
  enum class State : int32_t {
    Unknown = 0,
    Dead = 1,
    OnHit = 2,
  };

  /// Binds a skill's tracks on the director before it plays.
  using BindCallback = Callback<void(Ref<Engine::Director>, Ref<Engine::TimelineAsset>)>;

  /// Sets up a participant of `player`, and switches that player's interrupting of a caster's own skill off.
  explicit Role(const Ref<BattlePlayer>& owner);
  ~Role() override;

  /// Script API; the client does not read it.
  static std::string roleRes;
  /// The template `LoadDefault` shows; only scripts set it.
  static inline Ref<Engine::SceneObject> roleProto;
  /// Script API; the client does not read it.
  static inline bool loadProto = true;

  /// Actors below 13, weapons 13 and up.
  uint32_t id = 0;
  /// The bundle of the character template; none for weapons and summoned participants.
  std::optional<std::string> res;
  /// The slot of an actor, 0 to 11.
  int32_t position = 0;
  /// The character instance shown on the slot.
  Ref<Engine::SceneObject> roleGO;
  /// The owning player; the factory sets it on each hand-out and clears it on return.
  Weak<BattlePlayer> player;
  /// The slot or weapon node the participant stands on.
  Ref<BattleActorNode> node;
  Ref<BattleHudData> hudData;
  Ref<BattleBubbleData> bubbleData;
  State roleState = State::Unknown;
  /// The director of the node, on which skills play.
  Ref<Engine::Director> director;
  /// The audio source of the node.
  Ref<Engine::AudioSource> audio;
  /// The default template is shown instead of the participant's own.
  bool isDefaultRes = false;
  LoadingState loadingState = LoadingState::Unloaded;

  /// An actor for a battle. Also forgets the boss segments of an earlier battle.
  void Init(uint32_t roleId, std::optional<std::string> resource, int32_t pos);
  /// A weapon or summoned participant for a battle. Also forgets the earlier battle's boss segments, states and
  /// template.
  void Init(uint32_t roleId);
  /// Does nothing; a point scripts can hook, called once when the battle player is created.
  static void Init();

  /// The HUD's values; the maxima are at least 1, and the shield's maximum follows the HP maximum.
  void SetHud(int32_t hp, int32_t mp, int32_t maxhp, int32_t maxmp, int32_t level, std::string faction, bool isLargeHp,
              int32_t hpLayer, bool isBoss);
  /// Appends one boss HP segment.
  void SetBossData(double hpStart, double hpEnd);
  void SetBubbleData(std::string heroName, int32_t starLv, std::string info1, std::string info2, int32_t campID,
                     std::string words);

  /// Asks for the character template; a participant without one takes its weapon node at once. Does nothing once
  /// loaded.
  void Load() override;
  void Unload() override;
  bool IsLoaded() override;
  /// Appends the participant itself.
  void CollectLoadingTask(List<Ref<LoadingTask>> taskList) override;
  std::optional<std::string> GetResourceName() override;

  /// Shows `roleProto` in place of the participant's own template, once.
  void LoadDefault();
  /// Unloads and forgets the bubble data: the end of a battle.
  void Clear();
  /// Before a replay: resets the node and forgets every state.
  void Reset();
  bool IsDead();
  /// Marks the participant dead and tells the scene.
  void NotifyDead();
  /// Dead goes through `NotifyDead`; any other value is added to the flags.
  void SetState(State _state);
  void RemoveState(State _state);
  /// True when some of the bits of `_state` are set.
  bool IsState(State _state);
  /// Does nothing; a point scripts can hook, after each frame's updates.
  void LateUpdate();

  /// Leaves the hit reaction, stops what the director plays, puts the episode's skill on it, binds it with `Bind`
  /// and plays it from the start, the same skill too; nothing plays without a director.
  void PlayDirector(const Ref<EpisodeAction>& episodeAction, SkillType skillType, BindCallback Bind);
  bool IsPlayingSkill();
  /// The name of the timeline on the director, or none.
  std::optional<std::string> GetPlayingAssetName();
  void StopDirector(const Ref<Episode>& episode);
  /// Enters the hit reaction.
  void SetSkillType(const Ref<Episode>& episode, SkillType skillType);
  /// For skill previews, which place the participant themselves.
  void SetDirector(const Ref<Engine::Director>& playableDirector, const Ref<Engine::SceneObject>& sceneNode);
  void StopAllDirector();
  /// The transform of the director's object, or null without a director.
  Ref<Engine::Transform> GetRoleTransform();

 private:
  HOST_ONLY void OnLoaded(const Ref<Engine::EngineObject>& instance, uint64_t request, const std::string& requested);
  /// An actor's instance onto its slot node; false when the slot has no node.
  HOST_ONLY bool InternalLoad(const Ref<Engine::SceneObject>& instance);
  /// A participant without a template onto its weapon node; false when there is none.
  HOST_ONLY bool InternalLoad();
  HOST_ONLY void InternalUnload();
  /// Takes the node's director and audio source.
  HOST_ONLY void TakeNodeParts();
  /// Counts the unloads, so that an instance requested before the last one changes nothing.
  uint64_t requests_ = 0;
};

}  // namespace Orrin::Battle
