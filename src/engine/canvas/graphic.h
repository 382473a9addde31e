#pragma once
// Graphics: what a canvas draws. A graphic builds its mesh in its rectangle when its vertices are dirty, picks
// the material to draw with when its material is dirty, and answers hits. Derived classes override the steps:
// `SetVerticesDirty`/`SetMaterialDirty` to react to changes, `OnPopulateMesh` to make their own geometry,
// `GetMaterialForRendering` to change the material, and `Raycast` to narrow the hit area.

#include <cstdint>

#include "engine/canvas/mesh_builder.h"
#include "engine/math/color.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Engine {

class Camera;
class Canvas;
class Material;
class Asset;
class Texture;

/// A component that narrows where its object, and the graphics below it, can be hit.
class IHitFilter {
  ORRIN_INTERFACE(IHitFilter);
  virtual ~IHitFilter() = default;
  /// True when a hit at `screenPoint`, seen by `eventCamera` (null for overlay canvases), counts.
  virtual bool AcceptsHit(Vector2 screenPoint, const Ref<Camera>& eventCamera) = 0;
};

/// A component that changes the material its object's graphic draws with (a mask writes the stencil).
class IMaterialChanger {
  ORRIN_INTERFACE(IMaterialChanger);
  virtual ~IMaterialChanger() = default;
  virtual Ref<Material> ChangeMaterial(const Ref<Material>& material) = 0;
};

/// A component that changes the mesh of its object's graphic after it is built (shadows, outlines).
class IMeshChanger {
  ORRIN_INTERFACE(IMeshChanger);
  virtual ~IMeshChanger() = default;
  virtual void ChangeMesh(MeshBuilder& mesh) = 0;
};

class Graphic : public Component {
  ORRIN_CLASS(Graphic, Component);

 public:
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  /// Takes part in hit tests.
  bool raycastTarget = true;

  /// Its own material, or the default UI material when it has none.
  Ref<Material> GetMaterial() const;
  void SetMaterial(const Ref<Material>& material);
  static Ref<Material> DefaultMaterial();
  /// The texture it samples: white by default.
  virtual Ref<Asset> MainTexture() const;
  /// The material it draws with: its material, changed by its object's material changers.
  virtual Ref<Material> GetMaterialForRendering();

  Ref<RectTransform> GetRectTransform() const;
  /// The nearest enabled canvas above it (or on its object); null outside a canvas.
  Ref<Canvas> GetCanvas() const;
  /// Its place in its canvas's drawing order, -1 when it was not drawn in the last update.
  int32_t Depth() const { return depth_; }

  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty();
  void SetAllDirty();
  bool IsVerticesDirty() const { return verticesDirty_; }
  /// Asked at each canvas update: true when the mesh went stale through something outside the graphic (a text's
  /// glyph atlas grew), so that it is rebuilt.
  virtual bool IsMeshStale() const { return false; }

  /// Builds the mesh now (its own geometry, then its object's mesh changers) and refreshes the material.
  void Rebuild();
  /// The mesh as last built, in the rectangle's local space.
  HOST_ONLY const MeshBuilder& Mesh() const { return mesh_; }
  int32_t VertexCount() const { return mesh_.VertexCount(); }
  /// The material chosen at the last rebuild.
  Ref<Material> RenderingMaterial() const { return renderingMaterial_; }

  /// True when `screenPoint` hits it: every hit filter on its object and its ancestors accepts, and no canvas
  /// group above blocks hits.
  virtual bool Raycast(Vector2 screenPoint, const Ref<Camera>& eventCamera);
  /// The colour with the alpha of the canvas groups above, as vertices carry it.
  Color VertexColor() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Graphic() = default;
  /// Fills `mesh` with the graphic's geometry; by default one quad over its rectangle in its colour.
  virtual void OnPopulateMesh(MeshBuilder& mesh);
  /// Four corners of `rect` with the given coordinates, as `MeshBuilder::AddQuad` takes them.
  void AddRectQuad(MeshBuilder& mesh, const Rect& rect, const Rect& uv, Color8 color) const;

 private:
  friend class Canvas;
  STORED Color color_ = Color::White();
  STORED Ref<Material> material_;
  MeshBuilder mesh_;
  Ref<Material> renderingMaterial_;
  int32_t depth_ = -1;
  bool verticesDirty_ = true;
  bool materialDirty_ = true;
  float lastGroupAlpha_ = 1.0f;
  Rect builtRect_;  // the rectangle the mesh was built for: resizing, re-anchoring or a parent's change rebuilds it
};

/// A graphic that stencil masks above it clip: it draws only where every enclosing mask drew.
class MaskableGraphic : public Graphic {
  ORRIN_CLASS(MaskableGraphic, Graphic);

 public:
  bool maskable = true;
  /// The number of enabled masks above it (not on its own object), within its root canvas.
  int32_t StencilDepth() const;
  Ref<Material> GetMaterialForRendering() override;

  /// The stencil version of `base`: one material per distinct state, so that graphics in the same state batch.
  static Ref<Material> StencilMaterial(const Ref<Material>& base, int32_t reference, int32_t compare, int32_t op,
                                       int32_t readMask, int32_t writeMask, int32_t colorMask = 15);

 protected:
  MaskableGraphic() = default;
};

}  // namespace Engine
