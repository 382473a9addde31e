/*
 * Turns sprites that follow bones into quads for the renderer and keeps the static lists of
 * enabled pieces and combiners it can walk. Bind stores where the sprite stands relative to each
 * bone; AppendGeometry binds when the bone list has changed, then carries each corner along with
 * its bone. A combiner claims pieces through their `combined` flag while it is enabled.
 */
#include "engine/animation/skeletal.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

/// Floats per vertex of the drawing streams: position, colour, coordinates.
constexpr size_t kVertexFloats = 9;
constexpr int32_t kCorners = 4;

// Holds plain pointers that keep nothing alive, so OnDisable has to remove a piece before it goes
// away.
std::vector<SkinnedSprite*>& EnabledPieces() {
  static std::vector<SkinnedSprite*> pieces;
  return pieces;
}

std::vector<SpriteCombiner*>& EnabledCombiners() {
  static std::vector<SpriteCombiner*> combiners;
  return combiners;
}

}  // namespace

// ---- pieces ----

SkinnedSprite::SkinnedSprite() : sharedMaterial(New<Material>("Sprites/Default")) {}

void SkinnedSprite::OnEnable() { EnabledPieces().push_back(this); }
void SkinnedSprite::OnDisable() { std::erase(EnabledPieces(), this); }
const std::vector<SkinnedSprite*>& SkinnedSprite::Enabled() { return EnabledPieces(); }

void SkinnedSprite::Bind() {
  bindPoses_.clear();
  boundBones_.clear();
  if (!bones) return;
  Matrix4 toWorld = GetTransform()->LocalToWorld();
  for (const Ref<Transform>& bone : bones) {
    // Maps the object's space to the bone's. With the object at x 10 and the bone at 12, a corner
    // at local 1 is stored as -1; when the bone moves to 15 the corner lands at 14, three further
    // like the bone. A null bone gets a placeholder to keep the indices aligned.
    bindPoses_.push_back(bone ? bone->WorldToLocal() * toWorld : Matrix4::Identity());
    boundBones_.push_back(bone.Get());
  }
}

bool SkinnedSprite::IsBound() const {
  int32_t count = bones ? bones.Count() : 0;
  if (static_cast<size_t>(count) != boundBones_.size()) return false;
  // Compares addresses in order, so replacing or reordering bones makes the next draw bind again,
  // taking the poses of that moment.
  for (int32_t i = 0; i < count; ++i)
    if (bones[i].Get() != boundBones_[static_cast<size_t>(i)]) return false;
  return true;
}

Ref<Asset> SkinnedSprite::MainTexture() const {
  if (sprite && sprite->texture) return sprite->texture;
  Ref<Material> material = Cast<Material>(sharedMaterial);
  return material ? material->MainTextureAsset() : nullptr;
}

void SkinnedSprite::AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  if (!sprite) return;
  if (!IsBound()) Bind();
  Vector3 corners[kCorners];
  Vector2 uvs[kCorners];
  SpriteRenderer::LayOut(*sprite, false, false, corners, uvs);
  Matrix4 toWorld = GetTransform()->LocalToWorld();
  auto count = static_cast<int32_t>(bindPoses_.size());
  // Indices count vertices, not floats: with two quads already there, 72 floats give 8, and this
  // quad uses 8 to 11.
  auto first = static_cast<uint32_t>(vertices.size() / kVertexFloats);
  for (int32_t i = 0; i < kCorners; ++i) {
    Vector3 at = toWorld.MultiplyPoint3x4(corners[i]);
    if (count > 0) {
      // Two bones give 0, 0, 1, 1 and three give 0, 0, 1, 2; the result stays below count.
      int32_t b = i * count / kCorners;
      const Ref<Transform>& bone = bones[b];
      if (bone)
        at = bone->LocalToWorld().MultiplyPoint3x4(bindPoses_[static_cast<size_t>(b)].MultiplyPoint3x4(corners[i]));
    }
    Renderer::AppendVertex(vertices, at, color, uvs[i]);
  }
  indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

// ---- combiners ----

const std::vector<SpriteCombiner*>& SpriteCombiner::Enabled() { return EnabledCombiners(); }

void SpriteCombiner::OnEnable() {
  pieces_ = Owner()->FindComponents<SkinnedSprite>(ComponentSearch::SelfAndDescendants);
  for (const Ref<SkinnedSprite>& piece : pieces_) piece->combined = true;
  EnabledCombiners().push_back(this);
}

void SpriteCombiner::OnDisable() {
  std::erase(EnabledCombiners(), this);
  // Comes after the removal above, so a combiner without a piece list still leaves the enabled
  // list.
  if (!pieces_) return;
  // A piece may have been destroyed since it was collected, hence the null check.
  for (const Ref<SkinnedSprite>& piece : pieces_)
    if (piece) piece->combined = false;
  pieces_.Clear();
}

}  // namespace Engine
