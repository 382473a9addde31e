#include "battle/factory.h"

#include "battle/battle_player.h"
#include "battle/role.h"

namespace Orrin::Battle {

Factory::Factory() = default;
Factory::~Factory() = default;

void Factory::DestroyEpisode(Ref<Episode> episode) {
  HOOK(DestroyEpisode, episode);
  if (!episode.Get()) return;
  const std::type_index type = typeid(*episode.Get());
  TakeBack(type, std::move(episode));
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
  role->player = player;
  return role;
}

void Factory::Destroy(Ref<Role> role) {
  HOOK(Destroy, role);
  if (!role.Get()) return;
  role.Get()->player = nullptr;
  rolePool.push_back(std::move(role));
}

std::vector<Ref<Episode>>& Factory::GetPool(std::type_index type) { return pools[type]; }

void Factory::HandOut(const Ref<Episode>& episode, const Ref<BattlePlayer>& player) { episode->player = player; }

void Factory::TakeBack(std::type_index type, Ref<Episode> episode) {
  if (!episode.Get()) return;
  episode.Get()->player = nullptr;
  GetPool(type).push_back(std::move(episode));
}

}  // namespace Orrin::Battle
