/*
 * Turns a graphic's colour, rectangle and material into a mesh and a material ready to draw.
 * Setters store the value and raise dirty flags; Rebuild does the work later, running the virtual
 * steps first and then the changer components on the same object. Hit tests are separate from this
 * and walk from the object up to its root. Maskable graphics draw with a stencil copy of their
 * material, shared through a cache.
 */
#include "engine/canvas/graphic.h"

#include <map>
#include <tuple>

#include "engine/canvas/canvas.h"
#include "engine/canvas/mask.h"
#include "engine/render/material.h"
#include "engine/scene/scene_object.h"

namespace Engine {

namespace {

/// Components of `object` that implement `I`, in component order.
template <class I>
void ForEach(const SceneObject& object, auto&& visit) {
  // Disabled components are passed over. The list is walked live, so a visitor must not add or
  // remove components of the object.
  for (int32_t i = 0; i < object.ComponentCount(); ++i) {
    Ref<Component> component = object.GetComponentAt(i);
    if (!component->IsActiveAndEnabled()) continue;
    if (auto* found = dynamic_cast<I*>(component.Get())) visit(*found);
  }
}

}  // namespace

void Graphic::OnEnable() { SetAllDirty(); }
void Graphic::OnDisable() { depth_ = -1; }

void Graphic::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  SetVerticesDirty();
}

Ref<Material> Graphic::DefaultMaterial() {
  static Ref<Material> material = New<Material>("UI/Default");
  return material;
}

Ref<Material> Graphic::GetMaterial() const { return material_ ? material_ : DefaultMaterial(); }

void Graphic::SetMaterial(const Ref<Material>& material) {
  material_ = material;
  SetMaterialDirty();
}

Ref<Asset> Graphic::MainTexture() const {
  Ref<Material> material = GetMaterial();
  Ref<Texture> texture = material->GetMainTexture();
  return texture;
}

Ref<Material> Graphic::GetMaterialForRendering() {
  Ref<Material> material = GetMaterial();
  // Each changer receives the result of the one before it, so component order decides the outcome.
  ForEach<IMaterialChanger>(*Owner(), [&](IMaterialChanger& changer) { material = changer.ChangeMaterial(material); });
  return material;
}

Ref<RectTransform> Graphic::GetRectTransform() const { return Cast<RectTransform>(GetTransform()); }

Ref<Canvas> Graphic::GetCanvas() const {
  Ref<SceneObject> owner = Owner();
  return owner ? owner->FindComponent<Canvas>(ComponentSearch::SelfAndAncestors, false) : nullptr;
}

void Graphic::SetVerticesDirty() { verticesDirty_ = true; }
void Graphic::SetMaterialDirty() { materialDirty_ = true; }

void Graphic::SetAllDirty() {
  SetVerticesDirty();
  SetMaterialDirty();
}

Color Graphic::VertexColor() const {
  Color color = color_;
  // An alpha of 0.8 under groups that come to 0.5 gives 0.4. The product is baked into the
  // vertices, so a new group alpha shows only after a rebuild.
  color.a *= CanvasGroup::AlphaFor(*Owner());
  return color;
}

void Graphic::Rebuild() {
  // An empty mesh counts as dirty, so a graphic that produced no vertices is built again at each
  // call.
  if (verticesDirty_ || mesh_.VertexCount() == 0) {
    lastGroupAlpha_ = CanvasGroup::AlphaFor(*Owner());
    builtRect_ = GetRectTransform()->GetRect();
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    ForEach<IMeshChanger>(*Owner(), [&](IMeshChanger& changer) { changer.ChangeMesh(mesh_); });
    // Cleared last, so marking the vertices dirty from inside the build has no effect.
    verticesDirty_ = false;
  }
  if (materialDirty_ || !renderingMaterial_) {
    renderingMaterial_ = GetMaterialForRendering();
    materialDirty_ = false;
  }
}

void Graphic::OnPopulateMesh(MeshBuilder& mesh) {
  AddRectQuad(mesh, GetRectTransform()->GetRect(), {0.0f, 0.0f, 1.0f, 1.0f}, Color8(VertexColor()));
}

void Graphic::AddRectQuad(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color) const {
  CanvasVertex quad[4];
  // Corners and coordinates must keep the same order: lower left, upper left, upper right, lower
  // right. A rectangle at (10, 20) sized 100 by 50 gives (10, 20), (10, 70), (110, 70), (110, 20).
  Vector2 corners[4] = {rect.Min(), {rect.x, rect.y + rect.height}, rect.Max(), {rect.x + rect.width, rect.y}};
  Vector2 uvs[4] = {uv.Min(), {uv.x, uv.y + uv.height}, uv.Max(), {uv.x + uv.width, uv.y}};
  for (int i = 0; i < 4; ++i) {
    quad[i].position = {corners[i].x, corners[i].y, 0.0f};
    quad[i].uv0 = uvs[i];
    quad[i].color = color;
  }
  mesh.AddQuad(quad);
}

// The rectangle is not tested here; the caller does that. One refusal from an enabled filter, on
// the object or any ancestor, rejects the hit.
bool Graphic::Raycast(Vector2 screenPoint, const Ref<Camera>& eventCamera) {
  if (!IsActiveAndEnabled()) return false;
  if (!CanvasGroup::AllowsRaycasts(*Owner())) return false;
  for (const SceneObject* object = Owner().Get(); object; object = object->GetParent().Get()) {
    bool accepted = true;
    ForEach<IHitFilter>(*object, [&](IHitFilter& filter) {
      if (accepted && !filter.AcceptsHit(screenPoint, eventCamera)) accepted = false;
    });
    if (!accepted) return false;
  }
  return true;
}

// ---- maskable ----

int32_t MaskableGraphic::StencilDepth() const { return MasksAbove(*Owner()); }

Ref<Material> MaskableGraphic::GetMaterialForRendering() {
  Ref<Material> material = GetMaterial();
  int32_t depth = maskable ? StencilDepth() : 0;
  if (depth > 0) {
    // One bit per enclosing mask: depth 2 gives binary 11, which is 3. Equal with read mask 3
    // passes only where both bits are set; Keep and write mask 0 leave the stencil unchanged.
    int32_t reference = (1 << depth) - 1;
    material = StencilMaterial(material, reference, static_cast<int32_t>(CompareFunction::Equal),
                               static_cast<int32_t>(StencilOp::Keep), reference, 0);
  }
  ForEach<IMaterialChanger>(*Owner(), [&](IMaterialChanger& changer) { material = changer.ChangeMaterial(material); });
  return material;
}

Ref<Material> MaskableGraphic::StencilMaterial(const Ref<Material>& base, int32_t reference, int32_t compare,
                                               int32_t op, int32_t readMask, int32_t writeMask, int32_t colorMask) {
  using Key = std::tuple<const Material*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;
  struct Entry {
    Ref<Material> material;
    uint64_t baseVersion;
    Ref<Material> base;  // held, so that no other material reuses its address as a key
  };
  static std::map<Key, Entry> cache;
  Key key{base.Get(), reference, compare, op, readMask, writeMask, colorMask};
  Entry& entry = cache[key];
  // A new key starts with a null material. A changed base version replaces the copy, while
  // graphics already holding the old one keep it until their material is refreshed. The result is
  // shared, so callers must not alter it.
  if (!entry.material || entry.baseVersion != base->Version()) {
    Ref<Material> made = New<Material>(base);
    made->SetInt(ShaderProperty::kStencil, reference);
    made->SetInt(ShaderProperty::kStencilComp, compare);
    made->SetInt(ShaderProperty::kStencilOp, op);
    made->SetInt(ShaderProperty::kStencilReadMask, readMask);
    made->SetInt(ShaderProperty::kStencilWriteMask, writeMask);
    made->SetInt(ShaderProperty::kColorMask, colorMask);
    entry = {made, base->Version(), base};
  }
  return entry.material;
}

}  // namespace Engine
