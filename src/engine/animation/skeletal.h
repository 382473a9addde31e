#pragma once
// Skeletal sprites: a sprite piece that follows bones, and the combiner that draws the pieces below it as one.
// Cards reach their members by name ("sharedMaterial", "sortingOrder", "sortingLayerID", "color", "combined"), so
// these are plain public fields.
//
// The pieces hold what drawing needs; the drawing service reads them.

#include <cstdint>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Engine {

/// One skinned piece of a skeletal figure: a sprite whose corners follow its bones.
class SkinnedSprite : public Component {
  ORRIN_CLASS(SkinnedSprite, Component);

 public:
  SkinnedSprite() = default;

  Ref<Sprite> sprite;
  /// The material it is drawn with, shared with the other pieces that use it.
  Ref<Asset> sharedMaterial;
  int32_t sortingOrder = 0;
  int32_t sortingLayerID = 0;
  Color color = Color::White();
  /// True while a combiner draws this piece, which is then not drawn on its own.
  NOT_STORED bool combined = false;
  /// The bones the piece follows, in the order of its weights.
  List<Ref<Transform>> bones;
};

/// Draws the skinned pieces of its object and descendants as one, with its own sorting.
class SpriteCombiner : public Component {
  ORRIN_CLASS(SpriteCombiner, Component);

 public:
  SpriteCombiner() = default;

  int32_t sortingOrder = 0;
  int32_t sortingLayerID = 0;

  /// The pieces it draws: those below it when it became enabled.
  List<Ref<SkinnedSprite>> Pieces() const { return pieces_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  NOT_STORED List<Ref<SkinnedSprite>> pieces_;
};

}  // namespace Engine
