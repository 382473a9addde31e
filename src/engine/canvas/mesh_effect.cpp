/*
 * Adds tinted, shifted copies of a graphic's triangles beneath the originals. The mesh is
 * flattened to a triangle list, copies are put in front, and the result replaces the mesh. Setters
 * and enabling or disabling only mark the graphic's vertices dirty, so the effect shows once the
 * mesh is built again.
 */
#include "engine/canvas/mesh_effect.h"

#include "engine/scene/scene_object.h"

namespace Engine {

Ref<Graphic> MeshEffect::GetGraphic() const { return Owner() ? Owner()->FindComponent<Graphic>() : nullptr; }

void MeshEffect::Refresh() {
  if (Ref<Graphic> graphic = GetGraphic()) graphic->SetVerticesDirty();
}

void MeshEffect::OnEnable() { Refresh(); }
void MeshEffect::OnDisable() { Refresh(); }

void Shadow::SetEffectColor(Color color) {
  effectColor_ = color;
  Refresh();
}

void Shadow::SetEffectDistance(Vector2 distance) {
  effectDistance_ = distance;
  Refresh();
}

void Shadow::AddCopy(std::vector<CanvasVertex>& stream, size_t count, Vector2 offset) const {
  // `count` must not exceed the stream's size. The separate vector is needed because inserting a
  // stream's own range into itself is not allowed.
  std::vector<CanvasVertex> copy(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(count));
  for (CanvasVertex& vertex : copy) {
    vertex.position.x += offset.x;
    vertex.position.y += offset.y;
    Color8 tint(effectColor_);
    // Alphas multiply as fractions of 255: 128 and 128 give 64. The product is computed as an int,
    // so it does not overflow a byte.
    if (useGraphicAlpha) tint.a = static_cast<uint8_t>(tint.a * vertex.color.a / 255);
    vertex.color = tint;
  }
  // The copies go first, so that they draw under the original.
  stream.insert(stream.begin(), copy.begin(), copy.end());
}

void Shadow::ChangeMesh(MeshBuilder& mesh) {
  if (!IsActiveAndEnabled()) return;
  std::vector<CanvasVertex> stream = mesh.TriangleStream();
  AddCopy(stream, stream.size(), effectDistance_);
  mesh.SetTriangleStream(std::move(stream));
}

void Outline::ChangeMesh(MeshBuilder& mesh) {
  if (!IsActiveAndEnabled()) return;
  std::vector<CanvasVertex> stream = mesh.TriangleStream();
  size_t original = stream.size();
  Vector2 d = GetEffectDistance();
  for (Vector2 offset : {Vector2{d.x, d.y}, Vector2{d.x, -d.y}, Vector2{-d.x, d.y}, Vector2{-d.x, -d.y}}) {
    // Each copy is made of the original, which stays at the end of the stream.
    std::vector<CanvasVertex> base(stream.end() - static_cast<ptrdiff_t>(original), stream.end());
    AddCopy(base, original, offset);
    // `base` now holds the copy followed by the original, so only its first half is taken. A
    // quad's 6 vertices end as 30: four copies and the original, with the last offset drawn
    // lowest.
    stream.insert(stream.begin(), base.begin(), base.begin() + static_cast<ptrdiff_t>(original));
  }
  mesh.SetTriangleStream(std::move(stream));
}

}  // namespace Engine
