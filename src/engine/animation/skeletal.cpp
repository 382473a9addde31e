#include "engine/animation/skeletal.h"

#include "engine/scene/scene_object.h"

namespace Engine {

void SpriteCombiner::OnEnable() {
  pieces_ = Owner()->FindComponents<SkinnedSprite>(ComponentSearch::SelfAndDescendants);
  for (const Ref<SkinnedSprite>& piece : pieces_) piece->combined = true;
}

void SpriteCombiner::OnDisable() {
  if (!pieces_) return;
  for (const Ref<SkinnedSprite>& piece : pieces_)
    if (piece) piece->combined = false;
  pieces_.Clear();
}

}  // namespace Engine
