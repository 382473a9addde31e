/*
 * Hands out pooled episodes and participants and takes them back, making a new object when the
 * matching stack is empty. The script forms check the class first and then use the same `GetPool`,
 * `HandOut` and `TakeBack` as the generic ones. The `player` link is set on the way out and
 * cleared on the way in.
 */
#include "battle/factory.h"

#include <string>

#include "battle/battle_player.h"
#include "battle/role.h"
#include "core/errors.h"
#include "core/registry.h"
#include "core/registry_call.h"

namespace Orrin::Battle {

Factory::Factory() = default;
Factory::~Factory() = default;

void Factory::DestroyEpisode(Ref<Episode> episode) {
  HOOK(DestroyEpisode, episode);
  if (!episode.Get()) return;
  // Read before the move below, which may leave `episode` empty.
  const std::type_index type = typeid(*episode.Get());
  TakeBack(type, std::move(episode));
}

namespace {

/// The episode class a script named, checked.
const ClassInfo& EpisodeClass(const ClassInfo* type, const char* operation) {
  if (!type) throw ArgumentError(std::string("Factory.") + operation + ": the class is null");
  // `cpp` supplies the key of the pool, so a class without it is refused too.
  if (!type->IsA(Episode::StaticClass()) || !type->cpp)
    throw ArgumentError(std::string("Factory.") + operation + ": " + type->fullName + " is not an episode class");
  return *type;
}

}  // namespace

Ref<Episode> Factory::CreateEpisode(const ClassInfo* type, Ref<BattlePlayer> player) {
  HOOK(CreateEpisode, type, player);
  const ClassInfo& cls = EpisodeClass(type, "CreateEpisode");
  std::vector<Ref<Episode>>& pool = GetPool(*cls.cpp);
  Ref<Episode> episode;
  if (!pool.empty()) {
    episode = std::move(pool.back());
    pool.pop_back();
  } else {
    // Tested only when the pool is empty: a derived episode filed under an abstract class can
    // still be handed out.
    if (cls.IsAbstract()) throw ArgumentError(std::string("Factory.CreateEpisode: ") + cls.fullName + " is abstract");
    episode = Cast<Episode>(Reflect::Construct(cls));
  }
  HandOut(episode, player);
  return episode;
}

void Factory::DestroyEpisode(const ClassInfo* type, Ref<Episode> episode) {
  HOOK(DestroyEpisode, type, episode);
  const ClassInfo& cls = EpisodeClass(type, "DestroyEpisode");
  // Derived episodes pass, and they are filed under the named class, not their own. A null episode
  // passes too and is ignored by `TakeBack`.
  if (episode.Get() && !episode->GetClass().IsA(cls))
    throw ArgumentError(std::string("Factory.DestroyEpisode: the episode is no ") + cls.fullName);
  TakeBack(*cls.cpp, std::move(episode));
}

Ref<Role> Factory::CreateRole(Ref<BattlePlayer> player) {
  HOOK(CreateRole, player);
  Ref<Role> role;
  if (!rolePool.empty()) {
    role = std::move(rolePool.back());
    rolePool.pop_back();
  } else {
    role = New<Role>(player);
  }
  // Needed for a recycled participant, whose link `Destroy` cleared.
  role->player = player;
  return role;
}

void Factory::Destroy(Ref<Role> role) {
  HOOK(Destroy, role);
  if (!role.Get()) return;
  role.Get()->player = nullptr;
  rolePool.push_back(std::move(role));
}

// References to the stacks stay valid when the map grows, as `std::unordered_map` guarantees.
std::vector<Ref<Episode>>& Factory::GetPool(std::type_index type) { return pools[type]; }

void Factory::HandOut(const Ref<Episode>& episode, const Ref<BattlePlayer>& player) { episode->player = player; }

void Factory::TakeBack(std::type_index type, Ref<Episode> episode) {
  // Keeps null out of the stacks; `HandOut` dereferences what it is given without a test.
  if (!episode.Get()) return;
  episode.Get()->player = nullptr;
  GetPool(type).push_back(std::move(episode));
}

}  // namespace Orrin::Battle
