#pragma once
// The pools from which a battle player takes its episodes and participants and to which they return when a battle
// is cleared: one last-in-first-out stack per exact episode type and one for participants. The pools do not reset
// what they keep: every creator sets the fields it needs, and whoever returns an object clears it first, once.

#include <typeindex>
#include <unordered_map>
#include <vector>

#include "battle/episode.h"
#include "core/reflect.h"

namespace Orrin::Battle {

class BattlePlayer;
class Role;

class Factory : public Object {
  ORRIN_CLASS(Factory, Object);

 public:
  Factory();
  ~Factory() override;

  /// The episode returned last to the pool of exactly `T`, else a new one; its `player` is set to `player`.
  template <class T>
  Ref<T> CreateEpisode(const Ref<BattlePlayer>& player) {
    static_assert(std::is_base_of_v<Episode, T>, "the factory pools episodes");
    std::vector<Ref<Episode>>& pool = GetPool(typeid(T));
    Ref<T> episode;
    if (!pool.empty()) {
      episode = Ref<T>(static_cast<T*>(pool.back().Get()));
      pool.pop_back();
    } else {
      episode = New<T>();
    }
    HandOut(episode, player);
    return episode;
  }
  /// Files the episode under its own most derived type, with its `player` cleared.
  void DestroyEpisode(Ref<Episode> episode);
  /// Files the episode under `T`, which may be a base of its own type: a later `CreateEpisode<T>` then hands out
  /// the derived object.
  template <class T>
  void DestroyEpisode(const Ref<T>& t) {
    static_assert(std::is_base_of_v<Episode, T>, "the factory pools episodes");
    TakeBack(typeid(T), t);
  }

  /// The scripts' forms of the two generic operations: `type` names an episode class and stands for `T`
  /// (`factory:CreateEpisode(Host.Orrin.Battle.EpisodeHud, player)`); both share the pools of the generic forms.
  /// A class that is no episode, or cannot be made without arguments, raises `ArgumentError`.
  Ref<Episode> CreateEpisode(const ClassInfo* type, Ref<BattlePlayer> player);
  void DestroyEpisode(const ClassInfo* type, Ref<Episode> episode);

  /// The participant returned last, else a new one made for `player`; its `player` is set to `player`.
  Ref<Role> CreateRole(Ref<BattlePlayer> player);
  /// Takes a participant back, with its `player` cleared.
  void Destroy(Ref<Role> role);

  /// The stack for exactly this type, made on first use.
  HOST_ONLY std::vector<Ref<Episode>>& GetPool(std::type_index type);

 private:
  HOST_ONLY void HandOut(const Ref<Episode>& episode, const Ref<BattlePlayer>& player);
  HOST_ONLY void TakeBack(std::type_index type, Ref<Episode> episode);

  HOST_ONLY std::vector<Ref<Role>> rolePool;
  HOST_ONLY std::unordered_map<std::type_index, std::vector<Ref<Episode>>> pools;
};

}  // namespace Orrin::Battle
