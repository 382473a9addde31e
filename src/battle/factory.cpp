#include "battle/factory.h"

#include "battle/battle_player.h"

namespace Orrin::Battle {

Factory::Factory() = default;
Factory::~Factory() = default;

void Factory::DestroyEpisode(Ref<Episode> episode) {
  HOOK(DestroyEpisode, episode);
  if (!episode.Get()) return;
  const std::type_index type = typeid(*episode.Get());
  TakeBack(type, std::move(episode));
}

std::vector<Ref<Episode>>& Factory::GetPool(std::type_index type) { return pools[type]; }

void Factory::HandOut(const Ref<Episode>& episode, const Ref<BattlePlayer>& player) { episode->player = player; }

void Factory::TakeBack(std::type_index type, Ref<Episode> episode) {
  if (!episode.Get()) return;
  episode.Get()->player = nullptr;
  GetPool(type).push_back(std::move(episode));
}

}  // namespace Orrin::Battle
