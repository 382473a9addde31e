/*
 * Builds radially filled sprite meshes, keeps the copies behind an outlined text in step with it,
 * and passes a sprite's texture rectangle to its material. A filled sprite rebuilds from scratch
 * on a change: the lists are emptied, up to four quarters are cut and appended as quads, and the
 * result is copied into the filter's mesh. The cutting goes through two static corner lists that
 * all filled sprites share, so rebuilds must not overlap. The outline code relies on entry 0 of
 * its list being the main text, with the copies after it.
 */
#include "ui/render/world_meshes.h"

#include <cmath>

#include "core/errors.h"
#include "core/format.h"
#include "core/text.h"
#include "engine/math/functions.h"
#include "engine/render/material.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Render {

namespace {

constexpr float kEmptyFill = 0.001f;
constexpr float kFullFill = 0.999f;
constexpr float kQuarterTurn = 1.5707964f;

List<Engine::Vector3> FourCorners() {
  return List<Engine::Vector3>{Engine::Vector3::Zero(), Engine::Vector3::Zero(), Engine::Vector3::Zero(),
                               Engine::Vector3::Zero()};
}

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

/// The sprite's size in world units and its rectangle in texture coordinates (left, bottom, right, top).
void SpriteGeometry(const Ref<Engine::Sprite>& sprite, Engine::Vector2& size, Engine::Vector4& uv) {
  // Without a sprite the size stays zero, so the quads built from it collapse to a point at the
  // origin and nothing shows.
  size = {};
  uv = {0, 0, 1, 1};
  if (!sprite) return;
  const Engine::Rect rect = sprite->PixelRect();
  // A scale of zero or less counts as 1 to keep the division valid. A 200 by 100 pixel sprite at
  // 100 pixels per unit measures 2 by 1.
  const float perUnit = sprite->pixelsPerUnit > 0.0f ? sprite->pixelsPerUnit : 1.0f;
  size = {rect.width / perUnit, rect.height / perUnit};
  uv = sprite->OuterUv();
}

}  // namespace

List<Engine::Vector3> FilledSprite::s_Xy = FourCorners();
List<Engine::Vector3> FilledSprite::s_Uv = FourCorners();

// ---- FilledSprite ---------------------------------------------------------------------------------------------

// clang-format off
float FilledSprite::GetfillAmount() { HOOK(GetfillAmount); return m_FillAmount; }
bool FilledSprite::GetfillClockwise() { HOOK(GetfillClockwise); return m_FillClockwise; }
Engine::Color FilledSprite::Getcolor() { HOOK(Getcolor); return m_Color; }
int32_t FilledSprite::GetcurrentVertCount() { HOOK(GetcurrentVertCount); return m_Positions.Count(); }
int32_t FilledSprite::GetcurrentIndexCount() { HOOK(GetcurrentIndexCount); return m_Indicies.Count(); }
// clang-format on

void FilledSprite::SetfillAmount(float value) {
  HOOK(SetfillAmount, value);
  // Clamping comes before the comparison, so setting 1.5 on a full sprite changes nothing and
  // skips the rebuild.
  value = Engine::Clamp01(value);
  if (value == m_FillAmount) return;
  m_FillAmount = value;
  OnPopulateMesh();
}

void FilledSprite::SetfillClockwise(bool value) {
  HOOK(SetfillClockwise, value);
  if (value == m_FillClockwise) return;
  m_FillClockwise = value;
  OnPopulateMesh();
}

void FilledSprite::Setcolor(Engine::Color value) {
  HOOK(Setcolor, value);
  if (value == m_Color) return;
  m_Color = value;
  OnPopulateMesh();
}

void FilledSprite::OnCreate() {
  HOOK(OnCreate);
  m_Positions = List<Engine::Vector3>();
  m_Colors = List<Engine::Color8>();
  m_Uvs = List<Engine::Vector2>();
  m_Indicies = List<int32_t>();
  Init();
}

// Run this again after assigning another `sprite`, since `OnPopulateMesh` alone takes the new size
// and UVs but leaves the old texture on the material. A change of `fillDirection` needs only
// `OnPopulateMesh`.
void FilledSprite::Init() {
  HOOK(Init);
  m_MeshRenderer = Owner()->FindComponent<Engine::MeshRenderer>();
  m_MeshFilter = Owner()->FindComponent<Engine::MeshFilter>();
  if (m_MeshRenderer && sprite && sprite->texture) {
    if (Ref<Engine::Material> material = m_MeshRenderer->GetMaterial()) material->SetMainTexture(sprite->texture);
  }
  OnPopulateMesh();
}

void FilledSprite::OnPopulateMesh() {
  HOOK(OnPopulateMesh);
  // `AddQuad` appends, so the old geometry has to go first. `FillMesh` runs even when nothing was
  // generated, which is how a fill of zero empties the mesh.
  Clear();
  GenerateFilledSprite();
  FillMesh();
}

void FilledSprite::Clear() {
  HOOK(Clear);
  m_Positions.Clear();
  m_Colors.Clear();
  m_Uvs.Clear();
  m_Indicies.Clear();
}

void FilledSprite::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2) {
  HOOK(AddTriangle, idx0, idx1, idx2);
  m_Indicies.Add(idx0);
  m_Indicies.Add(idx1);
  m_Indicies.Add(idx2);
}

void FilledSprite::AddQuad(List<Engine::Vector3> quadPositions, Engine::Color8 color, List<Engine::Vector3> quadUVs) {
  HOOK(AddQuad, quadPositions, color, quadUVs);
  if (quadPositions.Count() < 4 || quadUVs.Count() < 4) throw ArgumentError("a quad needs four corners and four UVs");
  // Indices count from the vertices already present, so quads can be added in a row. The corners
  // go round the quad, and the two triangles share the diagonal from corner 0 to corner 2.
  const int32_t first = m_Positions.Count();
  for (int32_t k = 0; k < 4; ++k) {
    m_Positions.Add(quadPositions[k]);
    m_Colors.Add(color);
    m_Uvs.Add({quadUVs[k].x, quadUVs[k].y});
  }
  AddTriangle(first, first + 1, first + 2);
  AddTriangle(first + 2, first + 3, first);
}

void FilledSprite::GenerateFilledSprite() {
  HOOK(GenerateFilledSprite);
  if (m_FillAmount < kEmptyFill) return;
  Engine::Vector2 size;
  Engine::Vector4 outer;
  SpriteGeometry(sprite, size, outer);
  const float left = -size.x / 2, right = size.x / 2, bottom = -size.y / 2, top = size.y / 2;
  const Engine::Color8 color(m_Color);
  // A full sprite needs no cutting and takes one quad of 4 vertices instead of four quads with 16.
  if (m_FillAmount >= 1.0f) {
    AddQuad({{left, bottom, 0}, {left, top, 0}, {right, top, 0}, {right, bottom, 0}}, color,
            {{outer.x, outer.y, 0}, {outer.x, outer.w, 0}, {outer.z, outer.w, 0}, {outer.z, outer.y, 0}});
    return;
  }
  const float midX = (left + right) / 2, midY = (bottom + top) / 2;
  const float midU = (outer.x + outer.z) / 2, midV = (outer.y + outer.w) / 2;
  const int32_t direction = static_cast<int32_t>(fillDirection);
  // The quarters run clockwise from the bottom left: 0 bottom left, 1 top left, 2 top right, 3
  // bottom right. All four corners are rewritten on each pass because the previous cut altered
  // them.
  for (int32_t i = 0; i < 4; ++i) {
    const bool leftHalf = i < 2, lowerHalf = i == 0 || i == 3;
    const float x0 = leftHalf ? left : midX, x1 = leftHalf ? midX : right;
    const float y0 = lowerHalf ? bottom : midY, y1 = lowerHalf ? midY : top;
    const float u0 = leftHalf ? outer.x : midU, u1 = leftHalf ? midU : outer.z;
    const float v0 = lowerHalf ? outer.y : midV, v1 = lowerHalf ? midV : outer.w;
    s_Xy[0] = {x0, y0, 0};
    s_Xy[1] = {x0, y1, 0};
    s_Xy[2] = {x1, y1, 0};
    s_Xy[3] = {x1, y0, 0};
    s_Uv[0] = {u0, v0, 0};
    s_Uv[1] = {u0, v1, 0};
    s_Uv[2] = {u1, v1, 0};
    s_Uv[3] = {u1, v0, 0};
    // `k` is the quarter's place in the clockwise sweep, and each quarter takes a fourth of the
    // fill. From `Top` (2), clockwise at 0.375, the total is 1.5: the top right (k = 0) gets 1,
    // the bottom right (k = 1) gets 0.5 and the others 0. Anticlockwise reverses the places, so
    // the top left (k = 3) fills first.
    const int32_t k = (i + direction) % 4;
    const float v = Engine::Clamp01(m_FillClockwise ? m_FillAmount * 4 - static_cast<float>(k)
                                                    : m_FillAmount * 4 - static_cast<float>(3 - k));
    // `(i + 2) % 4` is the quarter's corner at the sprite's centre, the pivot of the cut: corner 2
    // for the bottom left quarter, corner 0 for the top right.
    if (RadialCut(s_Xy, s_Uv, v, m_FillClockwise, (i + 2) % 4)) AddQuad(s_Xy, color, s_Uv);
  }
}

// The result comes back through `xy` and `uv` themselves, so this relies on `List` sharing its
// elements when passed by value.
bool FilledSprite::RadialCut(List<Engine::Vector3> xy, List<Engine::Vector3> uv, float fill, bool invert,
                             int32_t corner) {
  HOOK_STATIC(RadialCut, xy, uv, fill, invert, corner);
  if (fill < kEmptyFill) return false;
  // Neighbouring quarters are mirror images about the centre, so the sense flips at odd corners to
  // keep the sweep turning one way.
  if ((corner & 1) == 1) invert = !invert;
  // An inverted full quarter needs no shortcut: its angle becomes 0, and the cut then leaves the
  // corners where they are.
  if (!invert && fill > kFullFill) return true;
  float angle = Engine::Clamp01(fill);
  if (invert) angle = 1.0f - angle;
  angle *= kQuarterTurn;
  const float c = std::cos(angle), s = std::sin(angle);
  // Positions and UVs get the same cut, so the image is clipped rather than squeezed into the
  // wedge.
  RadialCut(xy, c, s, invert, corner);
  RadialCut(uv, c, s, invert, corner);
  return true;
}

void FilledSprite::RadialCut(List<Engine::Vector3> xy, float cos, float sin, bool invert, int32_t corner) {
  HOOK_STATIC(RadialCut, xy, cos, sin, invert, corner);
  if (xy.Count() < 4) throw ArgumentError("a radial cut needs four corners");
  // `i0` is the pivot, `i2` the corner diagonally opposite, `i1` and `i3` its neighbours. The
  // double remainder also wraps negative corners: -1 becomes 3.
  const int32_t i0 = ((corner % 4) + 4) % 4, i1 = (i0 + 1) % 4, i2 = (i0 + 2) % 4, i3 = (i0 + 3) % 4;
  auto setX = [&](int32_t i, float x) { xy[i] = {x, xy[i].y, xy[i].z}; };
  auto setY = [&](int32_t i, float y) { xy[i] = {xy[i].x, y, xy[i].z}; };
  if ((i0 & 1) == 1) {
    // Dividing by the larger of the two stretches the ray from the pivot until it meets the
    // quarter's edge, so both factors stay within 0 to 1.
    if (sin > cos) {
      cos /= sin;
      sin = 1.0f;
      if (invert) {
        // `i1` is worked out from the old `i2.x`, so it must be set before `i2` is moved onto it.
        setX(i1, LerpUnclamped(xy[i0].x, xy[i2].x, cos));
        setX(i2, xy[i1].x);
      }
    } else if (cos > sin) {
      sin /= cos;
      cos = 1.0f;
      if (!invert) {
        setY(i2, LerpUnclamped(xy[i0].y, xy[i2].y, sin));
        setY(i3, xy[i2].y);
      }
    } else {
      // At exactly 45 degrees the ray ends in the far corner, so `i2` stays put.
      cos = sin = 1.0f;
    }
    if (!invert) {
      setX(i3, LerpUnclamped(xy[i0].x, xy[i2].x, cos));
    } else {
      setY(i1, LerpUnclamped(xy[i0].y, xy[i2].y, sin));
    }
    return;
  }
  if (cos > sin) {
    sin /= cos;
    cos = 1.0f;
    if (!invert) {
      setY(i1, LerpUnclamped(xy[i0].y, xy[i2].y, sin));
      setY(i2, xy[i1].y);
    }
  } else if (sin > cos) {
    cos /= sin;
    sin = 1.0f;
    // Take pivot 0, inverted, with a fill of 0.25: the angle is 67.5 degrees and cos / sin is
    // about 0.414. `i2` and `i3` both move to 0.414 of the width, and the last step lifts `i3` to
    // the far edge. The two then coincide, leaving a triangle.
    if (invert) {
      setX(i2, LerpUnclamped(xy[i0].x, xy[i2].x, cos));
      setX(i3, xy[i2].x);
    }
  } else {
    cos = sin = 1.0f;
  }
  if (invert) {
    setY(i3, LerpUnclamped(xy[i0].y, xy[i2].y, sin));
  } else {
    setX(i1, LerpUnclamped(xy[i0].x, xy[i2].x, cos));
  }
}

void FilledSprite::FillMesh() {
  HOOK(FillMesh);
  if (!m_MeshFilter) return;
  if (!m_MeshFilter->mesh) m_MeshFilter->mesh = New<Engine::Mesh>();
  Ref<Engine::Mesh> mesh = m_MeshFilter->mesh;
  mesh->Clear();
  // The check comes after the mesh is cleared, so a list that is too long throws and leaves an
  // empty mesh. A count of exactly `kMaxVertices` already throws.
  if (m_Positions.Count() >= kMaxVertices) throw ArgumentError("Mesh can not have more than 65000 verticies");
  mesh->vertices = List<Engine::Vector3>();
  mesh->colors = List<Engine::Color>();
  mesh->uv = List<Engine::Vector2>();
  for (const Engine::Vector3& position : m_Positions) mesh->vertices.Add(position);
  for (const Engine::Color8& color : m_Colors) mesh->colors.Add(Engine::Color(color));
  for (const Engine::Vector2& uv : m_Uvs) mesh->uv.Add(uv);
  mesh->SetTriangles(m_Indicies);
  mesh->MarkChanged();
}

// ---- OutlineTextMeshWrapper -----------------------------------------------------------------------------------

std::string OutlineTextMeshWrapper::Gettext() {
  HOOK(Gettext);
  return m_AllTextMesh.Count() > 0 && m_AllTextMesh[0] ? m_AllTextMesh[0]->text : std::string();
}

void OutlineTextMeshWrapper::Settext(const std::string& value) {
  HOOK(Settext, value);
  // The copies must spell the same text as the main mesh, whereas `Setcolor` touches the main one
  // alone.
  for (const Ref<Engine::TextMeshRenderer>& mesh : m_AllTextMesh)
    if (mesh) mesh->text = value;
}

Engine::Color OutlineTextMeshWrapper::Getcolor() {
  HOOK(Getcolor);
  return m_AllTextMesh.Count() > 0 && m_AllTextMesh[0] ? m_AllTextMesh[0]->settings.color : Engine::Color::White();
}

void OutlineTextMeshWrapper::Setcolor(Engine::Color value) {
  HOOK(Setcolor, value);
  if (m_AllTextMesh.Count() > 0 && m_AllTextMesh[0]) m_AllTextMesh[0]->settings.color = value;
}

void OutlineTextMeshWrapper::SetoutlineColor(Engine::Color value) {
  HOOK(SetoutlineColor, value);
  m_OutlineColor = value;
  Refresh();
}

// `m_ChildOffset` is a plain field, so a new value shows only after this runs.
void OutlineTextMeshWrapper::Refresh() {
  HOOK(Refresh);
  for (int32_t i = 1; i < m_AllTextMesh.Count(); ++i) {
    const Ref<Engine::TextMeshRenderer>& copy = m_AllTextMesh[i];
    if (!copy) continue;
    SetTransformOffset(copy->GetTransform(), i - 1);
    copy->settings.color = m_OutlineColor;
  }
}

void OutlineTextMeshWrapper::SetTransformOffset(Ref<Engine::Transform> transform, int32_t index) {
  HOOK(SetTransformOffset, transform, index);
  if (!transform) return;
  // Bit 0 of the index picks the side and bit 1 the height: 0 is lower left, 1 lower right, 2
  // upper left, 3 upper right. An index of 4 lands on 0's place again.
  const float x = (index & 1) != 0 ? m_ChildOffset : -m_ChildOffset;
  const float y = (index & 2) != 0 ? m_ChildOffset : -m_ChildOffset;
  transform->SetLocalPosition({x, y, kCopyDepth});
}

// Gathers the copies by name prefix and sets the drawing order, but neither places nor colours
// them; that is left to `Refresh`.
void OutlineTextMeshWrapper::ReaddMesh(List<Ref<Engine::TextMeshRenderer>> meshSet) {
  HOOK(ReaddMesh, meshSet);
  m_AllTextMesh = List<Ref<Engine::TextMeshRenderer>>();
  for (const Ref<Engine::TextMeshRenderer>& mesh : meshSet)
    if (mesh && StartsWith(mesh->Owner()->Name(), PREFIX)) m_AllTextMesh.Add(mesh);
  Ref<Engine::TextMeshRenderer> own = Owner()->FindComponent<Engine::TextMeshRenderer>();
  // The main text goes in front even when it is null, so that index 0 never holds a copy; the
  // getters then answer with an empty string and white.
  m_AllTextMesh.Insert(0, own);
  // The copies draw behind the main text.
  const int32_t order = own ? own->sortingOrder : 0;
  // The main mesh is expected first in `meshSet`: entry 0 keeps its order and the later ones go
  // one below the main text.
  for (int32_t i = 1; i < meshSet.Count(); ++i)
    if (meshSet[i]) meshSet[i]->sortingOrder = order - 1;
}

void OutlineTextMeshWrapper::OnCreate() {
  HOOK(OnCreate);
  // A list that is already filled is kept as it is, without a search.
  if (m_AllTextMesh && m_AllTextMesh.Count() > 0) return;
  ReaddMesh(Owner()->FindComponents<Engine::TextMeshRenderer>(Engine::ComponentSearch::SelfAndDescendants, true));
}

}  // namespace Orrin::Render

// ---- SpriteUVTranslate ----------------------------------------------------------------------------------------

namespace Render {

void SpriteUVTranslate::OnStart() {
  HOOK(OnStart);
  SetData();
}

// Runs once at start, so call it again after the renderer's sprite changes.
void SpriteUVTranslate::SetData() {
  HOOK(SetData);
  if (!m_SpriteRenderer) m_SpriteRenderer = Owner()->FindComponent<Engine::SpriteRenderer>();
  if (!m_SpriteRenderer || !m_SpriteRenderer->sprite || !m_SpriteRenderer->sprite->texture) return;
  const Ref<Engine::Sprite>& sprite = m_SpriteRenderer->sprite;
  const float width = static_cast<float>(sprite->texture->Width());
  const float height = static_cast<float>(sprite->texture->Height());
  if (width <= 0.0f || height <= 0.0f) return;
  const Engine::Rect r = sprite->PixelRect();
  // Starting from the renderer's present block keeps the other properties set in it.
  Ref<Engine::PropertyBlock> block = m_SpriteRenderer->GetPropertyBlock();
  if (!block) block = New<Engine::PropertyBlock>();
  // For a 1024 by 512 texture, a rectangle at (256, 128) of 128 by 64 pixels gives (0.25, 0.25,
  // 0.125, 0.125).
  block->SetVector(m_PropertyName, {r.x / width, r.y / height, r.width / width, r.height / height});
  m_SpriteRenderer->SetPropertyBlock(block);
}

}  // namespace Render
