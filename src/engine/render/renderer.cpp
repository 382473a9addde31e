/*
 * Turns sprites, meshes and text into triangles, and keeps what decides how they are drawn:
 * sorting layers, materials and the list of enabled renderers. Geometry is appended in world space
 * as nine floats per vertex plus indices, so the output of several renderers can follow one
 * another in the same lists. Materials stay shared until a renderer is asked for its own. Text
 * must be laid out by `PrepareToDraw` before its geometry is appended.
 */
#include "engine/render/renderer.h"

#include <algorithm>

#include "core/errors.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Engine {

namespace {

// A layer's id is its index here, so names are only ever appended, and "Default" must stay at 0,
// where `ValueOf` sends unknown ids.
std::vector<std::string>& LayerNames() {
  static std::vector<std::string> names{"Default"};
  return names;
}

std::vector<Renderer*>& EnabledRenderers() {
  static std::vector<Renderer*> renderers;
  return renderers;
}

Box TransformBox(const Transform& transform, const Box& local) {
  // Starting from the transformed centre, not an empty box, keeps the world origin out of the
  // result.
  Box world(transform.TransformPoint(local.center), Vector3());
  Vector3 min = local.Min();
  Vector3 max = local.Max();
  // All eight corners are needed because a rotation changes which one is outermost. The bits of
  // `corner` choose the sides: 5 is binary 101, so maximum x, minimum y and maximum z.
  for (int corner = 0; corner < 8; ++corner)
    world.Encapsulate(
        transform.TransformPoint({corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z}));
  return world;
}

}  // namespace

// ---- sorting layers ----

int32_t SortingLayers::Add(const std::string& name) {
  int32_t id = IdOf(name);
  if (id >= 0) return id;
  LayerNames().push_back(name);
  return static_cast<int32_t>(LayerNames().size()) - 1;
}

int32_t SortingLayers::IdOf(const std::string& name) {
  auto& names = LayerNames();
  auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

std::string SortingLayers::NameOf(int32_t id) {
  if (id < 0 || id >= static_cast<int32_t>(LayerNames().size())) return "";
  return LayerNames()[static_cast<size_t>(id)];
}

int32_t SortingLayers::ValueOf(int32_t id) {
  return id >= 0 && id < static_cast<int32_t>(LayerNames().size()) ? id : 0;
}

List<std::string> SortingLayers::Names() {
  List<std::string> names;
  for (const std::string& name : LayerNames()) names.Add(name);
  return names;
}

// ---- meshes ----

void Mesh::SetTriangles(const List<int32_t>& triangles) {
  if (triangles.Count() % 3 != 0)
    throw RangeError("Mesh: " + std::to_string(triangles.Count()) + " indices make no whole triangles");
  // Indices are gathered aside, so a bad one throws with the old triangles and version intact. The
  // vertices must be set first, as each index is checked against their count.
  std::vector<uint32_t> indices;
  for (int32_t index : triangles) {
    if (index < 0 || index >= vertices.Count())
      throw RangeError("Mesh: index " + std::to_string(index) + " outside " + std::to_string(vertices.Count()) +
                       " vertices");
    indices.push_back(static_cast<uint32_t>(index));
  }
  indices_ = std::move(indices);
  ++version_;
}

List<int32_t> Mesh::GetTriangles() const {
  List<int32_t> triangles;
  for (uint32_t index : indices_) triangles.Add(static_cast<int32_t>(index));
  return triangles;
}

void Mesh::Clear() {
  vertices.Clear();
  uv.Clear();
  uv2.Clear();
  normals.Clear();
  colors.Clear();
  tangents.Clear();
  indices_.clear();
  ++version_;
}

Box Mesh::Bounds() const {
  if (vertices.Count() == 0) return {};
  Box box(vertices[0], Vector3());
  for (const Vector3& vertex : vertices) box.Encapsulate(vertex);
  return box;
}

// ---- renderers ----

Renderer::Renderer() { materials_.Add(New<Material>("Sprites/Default")); }

void Renderer::OnEnable() { EnabledRenderers().push_back(this); }
void Renderer::OnDisable() { std::erase(EnabledRenderers(), this); }
const std::vector<Renderer*>& Renderer::Enabled() { return EnabledRenderers(); }

// The list holds references of its own, so renderers may be enabled or disabled while a caller
// loops over it; doing that over `Enabled` would change the vector being walked.
List<Ref<Renderer>> Renderer::AllEnabled() {
  List<Ref<Renderer>> all;
  for (Renderer* renderer : EnabledRenderers()) all.Add(Ref<Renderer>(renderer));
  return all;
}

void Renderer::SetSortingLayerName(const std::string& name) { sortingLayerId_ = SortingLayers::Add(name); }

List<Ref<Material>> Renderer::GetSharedMaterials() const {
  List<Ref<Material>> copy;
  for (const Ref<Material>& material : materials_) copy.Add(material);
  return copy;
}

void Renderer::SetSharedMaterials(const List<Ref<Material>>& materials) {
  materials_ = List<Ref<Material>>();
  for (const Ref<Material>& material : materials) materials_.Add(material);
  ownMaterials_ = false;
}

Ref<Material> Renderer::GetSharedMaterial() const { return materials_.Count() ? materials_[0] : nullptr; }

void Renderer::SetSharedMaterial(const Ref<Material>& material) {
  List<Ref<Material>> materials;
  materials.Add(material);
  SetSharedMaterials(materials);
}

List<Ref<Material>> Renderer::GetMaterials() {
  // Copies are made only while the materials are still shared; later calls return the same ones,
  // and changes to the originals no longer reach this renderer. Null slots stay null, so positions
  // keep matching.
  if (!ownMaterials_) {
    List<Ref<Material>> own;
    for (const Ref<Material>& material : materials_) {
      Ref<Material> copy = material ? New<Material>(material) : nullptr;
      if (copy) copy->SetName(material->Name() + " (Instance)");
      own.Add(copy);
    }
    materials_ = own;
    ownMaterials_ = true;
  }
  return GetSharedMaterials();
}

void Renderer::SetMaterials(const List<Ref<Material>>& materials) {
  SetSharedMaterials(materials);
  // Set after the call above, which clears it. The given materials now count as this renderer's
  // own, and `GetMaterials` returns them without copying.
  ownMaterials_ = true;
}

Ref<Material> Renderer::GetMaterial() {
  List<Ref<Material>> materials = GetMaterials();
  return materials.Count() ? materials[0] : nullptr;
}

void Renderer::SetMaterial(const Ref<Material>& material) {
  List<Ref<Material>> materials;
  materials.Add(material);
  SetMaterials(materials);
}

Ref<PropertyBlock> Renderer::GetPropertyBlock() const {
  Ref<PropertyBlock> copy = New<PropertyBlock>();
  if (block_)
    for (const auto& [name, value] : block_->Values()) {
      if (auto* f = std::get_if<float>(&value)) copy->SetFloat(name, *f);
      if (auto* c = std::get_if<Color>(&value)) copy->SetColor(name, *c);
      if (auto* v = std::get_if<Vector4>(&value)) copy->SetVector(name, *v);
      if (auto* t = std::get_if<Ref<Texture>>(&value)) copy->SetTexture(name, *t);
    }
  return copy;
}

Ref<Asset> Renderer::MainTexture() const {
  // Goes through the shared material because `GetMaterial` could make copies just to look.
  Ref<Material> material = GetSharedMaterial();
  return material ? material->MainTextureAsset() : nullptr;
}

// Three floats of position, four of colour and two of texture coordinates: the divisions by 9 that
// find a first vertex index depend on this count.
void Renderer::AppendVertex(std::vector<float>& out, Vector3 position, Color color, Vector2 uv) {
  out.insert(out.end(), {position.x, position.y, position.z, color.r, color.g, color.b, color.a, uv.x, uv.y});
}

// ---- sprites ----

SpriteRenderer::SpriteRenderer() = default;

Ref<Asset> SpriteRenderer::MainTexture() const {
  if (sprite && sprite->texture) return sprite->texture;
  return Renderer::MainTexture();
}

Box SpriteRenderer::WorldBounds() const {
  if (!sprite) return Box(GetTransform()->Position(), Vector3());
  Rect pixels = sprite->PixelRect();
  // A sprite without a positive scale counts as 100 pixels per unit, which also avoids dividing by
  // zero. At that scale 200 by 100 pixels with a pivot of (0.5, 0.5) give a box from (-1, -0.5) to
  // (1, 0.5) before the transform.
  float perUnit = sprite->pixelsPerUnit > 0.0f ? sprite->pixelsPerUnit : 100.0f;
  Vector2 size = pixels.Size() / perUnit;
  Vector2 low = -Scale(size, sprite->pivot);
  return TransformBox(*GetTransform(), Box::FromMinMax({low.x, low.y, 0.0f}, {low.x + size.x, low.y + size.y, 0.0f}));
}

void SpriteRenderer::LayOut(const Sprite& sprite, bool flipX, bool flipY, Vector3 (&corners)[4], Vector2 (&uvs)[4]) {
  Rect pixels = sprite.PixelRect();
  float perUnit = sprite.pixelsPerUnit > 0.0f ? sprite.pixelsPerUnit : 100.0f;
  Vector2 size = pixels.Size() / perUnit;
  Vector2 low = -Scale(size, sprite.pivot);
  Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
  if (sprite.texture && sprite.texture->Width() > 0 && sprite.texture->Height() > 0) {
    auto width = static_cast<float>(sprite.texture->Width());
    auto height = static_cast<float>(sprite.texture->Height());
    uv = {pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height};
  }
  // With x 0.25 and width 0.5, a horizontal flip gives x 0.75 and width -0.5, so sampling runs
  // from 0.75 back to 0.25. The corners stay in place, which is why `WorldBounds` ignores flips.
  if (flipX) uv = {uv.x + uv.width, uv.y, -uv.width, uv.height};
  if (flipY) uv = {uv.x, uv.y + uv.height, uv.width, -uv.height};
  corners[0] = {low.x, low.y, 0.0f};
  corners[1] = {low.x, low.y + size.y, 0.0f};
  corners[2] = {low.x + size.x, low.y + size.y, 0.0f};
  corners[3] = {low.x + size.x, low.y, 0.0f};
  uvs[0] = uv.Min();
  uvs[1] = {uv.x, uv.y + uv.height};
  uvs[2] = uv.Max();
  uvs[3] = {uv.x + uv.width, uv.y};
}

void SpriteRenderer::AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  if (!sprite) return;
  Vector3 corners[4];
  Vector2 uvs[4];
  LayOut(*sprite, flipX, flipY, corners, uvs);
  Matrix4 toWorld = GetTransform()->LocalToWorld();
  // Taken before anything is appended: with 36 floats already there, the quad starts at vertex 4
  // and its indices are 4, 5, 6, 6, 7, 4.
  auto first = static_cast<uint32_t>(vertices.size() / 9);
  for (int i = 0; i < 4; ++i) AppendVertex(vertices, toWorld.MultiplyPoint3x4(corners[i]), color, uvs[i]);
  indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

// ---- meshes ----

Box MeshRenderer::WorldBounds() const {
  Ref<MeshFilter> filter = Owner()->FindComponent<MeshFilter>();
  if (!filter || !filter->mesh) return Box(GetTransform()->Position(), Vector3());
  return TransformBox(*GetTransform(), filter->mesh->Bounds());
}

void MeshRenderer::AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  Ref<MeshFilter> filter = Owner()->FindComponent<MeshFilter>();
  if (!filter || !filter->mesh) return;
  AppendMesh(vertices, indices, *filter->mesh, GetTransform()->LocalToWorld(), Color::White());
}

void Renderer::AppendMesh(std::vector<float>& vertices, std::vector<uint32_t>& indices, const Mesh& mesh,
                          const Matrix4& toWorld, Color tint) {
  // The index check runs before the first append, so a mesh that fails it adds nothing at all
  // rather than vertices without triangles.
  int32_t count = mesh.vertices.Count();
  // Indices were checked when set, but the vertex list may have shrunk since.
  for (uint32_t index : mesh.Indices())
    if (static_cast<int32_t>(index) >= count) return;
  auto first = static_cast<uint32_t>(vertices.size() / 9);
  for (int32_t i = 0; i < count; ++i) {
    // Colour and coordinate lists may be shorter than the vertex list; the missing entries become
    // white and a default `Vector2`.
    Color color = i < mesh.colors.Count() ? mesh.colors[i] : Color::White();
    Vector2 uv = i < mesh.uv.Count() ? mesh.uv[i] : Vector2();
    color = color * tint;
    AppendVertex(vertices, toWorld.MultiplyPoint3x4(mesh.vertices[i]), color, uv);
  }
  for (uint32_t index : mesh.Indices()) indices.push_back(first + index);
}

// ---- skinned meshes ----

Box SkinnedMeshRenderer::WorldBounds() const {
  if (!sharedMesh) return Box(GetTransform()->Position(), Vector3());
  return TransformBox(*GetTransform(), sharedMesh->Bounds());
}

void SkinnedMeshRenderer::AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  if (sharedMesh) AppendMesh(vertices, indices, *sharedMesh, GetTransform()->LocalToWorld(), Color::White());
}

// ---- text meshes ----

TextMeshRenderer::TextMeshRenderer() : generator_(New<TextGenerator>()) {
  settings.horizontalOverflow = HorizontalOverflow::Overflow;
  settings.verticalOverflow = VerticalOverflow::Overflow;
  // Replaces the "Sprites/Default" material that the base constructor put in.
  SetSharedMaterial(New<Material>("UI/Default"));
}

Ref<Asset> TextMeshRenderer::MainTexture() const {
  // The glyphs come from the font's atlas, so the material's main texture is not consulted.
  Ref<FontFace> face = settings.font ? FontFace::Of(settings.font) : FontFace::Default();
  return face ? face->Atlas() : nullptr;
}

Box TextMeshRenderer::WorldBounds() const {
  // Lays the text out in a generator of its own, so the layout waiting in `generator_` is not
  // disturbed; this work is repeated on each call.
  TextGenerator generator;
  generator.Populate(text, settings);
  Rect extents = generator.Extents();
  Box local = Box::FromMinMax(
      {extents.x * characterSize, extents.y * characterSize, 0.0f},
      {(extents.x + extents.width) * characterSize, (extents.y + extents.height) * characterSize, 0.0f});
  return TransformBox(*GetTransform(), local);
}

// `AppendGeometry` draws the layout made here, so a change to the text or settings shows only
// after this has run again.
void TextMeshRenderer::PrepareToDraw() { generator_->Populate(text, settings); }

void TextMeshRenderer::AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) {
  if (!generator_->Face()) return;
  Matrix4 toWorld = GetTransform()->LocalToWorld();
  const std::vector<CanvasVertex>& laid = generator_->VertexData();
  // Written as `quad + 3 < size` because `size - 3` would wrap around on an empty list; a tail of
  // fewer than four vertices is left out.
  for (size_t quad = 0; quad + 3 < laid.size(); quad += 4) {
    auto first = static_cast<uint32_t>(vertices.size() / 9);
    for (size_t i = 0; i < 4; ++i) {
      const CanvasVertex& vertex = laid[quad + i];
      AppendVertex(vertices, toWorld.MultiplyPoint3x4(vertex.position * characterSize), Color(vertex.color),
                   vertex.uv0);
    }
    indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
  }
}

}  // namespace Engine
