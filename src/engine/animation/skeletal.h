#pragma once
// Skeletal sprites: a sprite piece that follows bones, and the combiner that draws the pieces below it as one.
// Cards reach their members by name ("sharedMaterial", "sortingOrder", "sortingLayerID", "color", "combined"), so
// these are plain public fields.
//
// Cameras draw the pieces and combiners among their renderers, by the same sorting layers and orders.

#include <cstdint>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Engine {

/// One skinned piece of a skeletal figure: a sprite whose corners follow its bones.
///
/// The sprite is laid out in its object's space as a sprite renderer lays it out. Each corner follows one bone: with
/// one bone the whole sprite, with two the left edge the first and the right edge the second, with four each corner
/// its own (lower left, upper left, upper right, lower right); with another count corner i follows bone
/// i × count / 4. A corner whose bone is gone stays where its object puts it.
class SkinnedSprite : public Component {
  ORRIN_CLASS(SkinnedSprite, Component);

 public:
  /// Drawn with a sprite material of its own until another is set.
  SkinnedSprite();

  Ref<Sprite> sprite;
  /// The material it is drawn with, shared with the other pieces that use it; drawn only when it is a material.
  Ref<Asset> sharedMaterial;
  int32_t sortingOrder = 0;
  int32_t sortingLayerID = 0;
  Color color = Color::White();
  /// True while a combiner draws this piece, which is then not drawn on its own.
  NOT_STORED bool combined = false;
  /// The bones the piece follows, in the order of its weights.
  List<Ref<Transform>> bones;

  /// Takes the bones' present poses as those in which the sprite stands as laid out: from then on each corner moves
  /// as its bone moves away from its pose. A piece binds itself when it is first drawn with bones it has not bound.
  void Bind();

  /// Appends its quad in world space, in its colour, and its indices; nothing without a sprite.
  HOST_ONLY void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices);
  /// What it samples: its sprite's texture, else its material's.
  HOST_ONLY Ref<Asset> MainTexture() const;
  HOST_ONLY static const std::vector<SkinnedSprite*>& Enabled();

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool IsBound() const;

  /// Per bone: from the object's space at binding to the bone's space at binding.
  std::vector<Matrix4> bindPoses_;
  std::vector<const void*> boundBones_;
};

/// Draws the skinned pieces of its object and descendants as one, with its own sorting.
class SpriteCombiner : public Component {
  ORRIN_CLASS(SpriteCombiner, Component);

 public:
  SpriteCombiner() = default;

  int32_t sortingOrder = 0;
  int32_t sortingLayerID = 0;

  /// The pieces it draws: those below it when it became enabled. Those still combined, active and enabled are
  /// drawn in its place, ordered among themselves by their own sorting layers and orders.
  List<Ref<SkinnedSprite>> Pieces() const { return pieces_; }
  HOST_ONLY static const std::vector<SpriteCombiner*>& Enabled();

  void OnEnable() override;
  void OnDisable() override;

 private:
  NOT_STORED List<Ref<SkinnedSprite>> pieces_;
};

}  // namespace Engine
