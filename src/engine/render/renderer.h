#pragma once
// Renderers: what cameras draw. Sprites, meshes and text meshes, ordered by sorting layer, then order in layer,
// then distance from the camera; neighbours that share material and texture are one draw call.
//
// A renderer's `GetSharedMaterials` are the materials it shares with others; the first `GetMaterials` (or
// `GetMaterial`) gives it its own copies, made once, so that changing them leaves the shared ones alone.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/rect.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/text/text_generator.h"

namespace Engine {

/// The named sorting layers, in drawing order. "Default" is always there, with id 0.
class SortingLayers : public Object {
  ORRIN_CLASS(SortingLayers, Object);
  SortingLayers() = delete;

 public:
  /// Adds a layer drawn after the existing ones; its id. An existing name keeps its id.
  static int32_t Add(const std::string& name);
  /// The id of a layer, or -1 for an unknown name.
  static int32_t IdOf(const std::string& name);
  /// The name of an id; empty for an unknown id.
  static std::string NameOf(int32_t id);
  /// Its place in the drawing order; an unknown id draws with the default layer.
  static int32_t ValueOf(int32_t id);
  static List<std::string> Names();
};

/// A mesh: positions, two sets of texture coordinates, normals, colours, tangents and triangles.
class Mesh : public Asset {
  ORRIN_CLASS(Mesh, Asset);

 public:
  Mesh() = default;

  List<Vector3> vertices;
  List<Vector2> uv;
  List<Vector2> uv2;
  List<Vector3> normals;
  List<Color> colors;
  List<Vector4> tangents;

  /// Three indices per triangle; throws `RangeError` when one names no vertex or the count is no multiple of 3.
  void SetTriangles(const List<int32_t>& triangles);
  List<int32_t> GetTriangles() const;
  void Clear();
  /// The box around the vertices, in the mesh's own space.
  Box Bounds() const;
  /// Every change to a list must be followed by this (or `SetTriangles`) to be drawn.
  void MarkChanged() { ++version_; }
  HOST_ONLY uint64_t Version() const { return version_; }
  HOST_ONLY const std::vector<uint32_t>& Indices() const { return indices_; }

 private:
  std::vector<uint32_t> indices_;
  uint64_t version_ = 0;
};

class Renderer : public Component {
  ORRIN_CLASS(Renderer, Component);

 public:
  std::string GetSortingLayerName() const { return SortingLayers::NameOf(sortingLayerId_); }
  /// An unknown name is added as a new layer.
  void SetSortingLayerName(const std::string& name);
  int32_t GetSortingLayerId() const { return sortingLayerId_; }
  void SetSortingLayerId(int32_t id) { sortingLayerId_ = id; }
  int32_t sortingOrder = 0;

  List<Ref<Material>> GetSharedMaterials() const;
  void SetSharedMaterials(const List<Ref<Material>>& materials);
  Ref<Material> GetSharedMaterial() const;
  void SetSharedMaterial(const Ref<Material>& material);
  /// Its own copies of the shared materials, made on first access.
  List<Ref<Material>> GetMaterials();
  void SetMaterials(const List<Ref<Material>>& materials);
  Ref<Material> GetMaterial();
  void SetMaterial(const Ref<Material>& material);
  /// True once it has its own copies.
  bool HasOwnMaterials() const { return ownMaterials_; }

  void SetPropertyBlock(const Ref<PropertyBlock>& block) { block_ = block; }
  /// A copy of the block set, or an empty one.
  Ref<PropertyBlock> GetPropertyBlock() const;
  HOST_ONLY const Ref<PropertyBlock>& PropertyBlockRef() const { return block_; }

  /// The box around what it draws, in world space.
  virtual Box WorldBounds() const = 0;
  /// Called on every renderer a camera will draw, before any is drawn: work that may change textures (laying out
  /// text adds glyphs to its font's atlas) belongs here.
  HOST_ONLY virtual void PrepareToDraw() {}
  /// The texture it samples (null: the material's).
  virtual Ref<Asset> MainTexture() const;
  /// Appends its vertices in world space and their indices; what cameras draw.
  HOST_ONLY virtual void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) = 0;

  static List<Ref<Renderer>> AllEnabled();
  HOST_ONLY static const std::vector<Renderer*>& Enabled();
  void OnEnable() override;
  void OnDisable() override;

  /// Appends one vertex: position, colour (four floats), coordinates.
  HOST_ONLY static void AppendVertex(std::vector<float>& out, Vector3 position, Color color, Vector2 uv);

 protected:
  Renderer();
  /// Appends a mesh placed by `toWorld`, its vertex colours times `tint`; nothing when an index names no vertex.
  HOST_ONLY static void AppendMesh(std::vector<float>& vertices, std::vector<uint32_t>& indices, const Mesh& mesh,
                                   const Matrix4& toWorld, Color tint);

 private:
  STORED int32_t sortingLayerId_ = 0;
  STORED List<Ref<Material>> materials_;
  bool ownMaterials_ = false;
  Ref<PropertyBlock> block_;
};

/// A sprite in the world: one quad of its rectangle, in units of its pixels per unit, about its pivot.
class SpriteRenderer : public Renderer {
  ORRIN_CLASS(SpriteRenderer, Renderer);

 public:
  SpriteRenderer();

  Ref<Sprite> sprite;
  Color color = Color::White();
  bool flipX = false;
  bool flipY = false;

  Box WorldBounds() const override;
  Ref<Asset> MainTexture() const override;
  HOST_ONLY void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) override;

  /// The quad of a sprite in its own space: corners (lower left, upper left, upper right, lower right) in units of
  /// its pixels per unit about its pivot, and their texture coordinates. Skeletal pieces lay out the same way.
  HOST_ONLY static void LayOut(const Sprite& sprite, bool flipX, bool flipY, Vector3 (&corners)[4], Vector2 (&uvs)[4]);
};

/// Holds the mesh that a mesh renderer on the same object draws.
class MeshFilter : public Component {
  ORRIN_CLASS(MeshFilter, Component);

 public:
  MeshFilter() = default;
  Ref<Mesh> mesh;
};

class MeshRenderer : public Renderer {
  ORRIN_CLASS(MeshRenderer, Renderer);

 public:
  MeshRenderer() = default;

  Box WorldBounds() const override;
  HOST_ONLY void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) override;
};

/// A mesh bound to a skeleton, drawn here as its mesh stands in its object's space: bones are not followed.
class SkinnedMeshRenderer : public Renderer {
  ORRIN_CLASS(SkinnedMeshRenderer, Renderer);

 public:
  SkinnedMeshRenderer() = default;

  Ref<Mesh> sharedMesh;

  Box WorldBounds() const override;
  HOST_ONLY void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) override;
};

/// Text in the world, laid out by the text generator in units of `characterSize` per font pixel.
class TextMeshRenderer : public Renderer {
  ORRIN_CLASS(TextMeshRenderer, Renderer);

 public:
  TextMeshRenderer();

  std::string text;
  TextSettings settings;
  /// World units per font pixel.
  float characterSize = 0.1f;

  Box WorldBounds() const override;
  Ref<Asset> MainTexture() const override;
  HOST_ONLY void PrepareToDraw() override;
  HOST_ONLY void AppendGeometry(std::vector<float>& vertices, std::vector<uint32_t>& indices) override;

 private:
  Ref<TextGenerator> generator_;
};

}  // namespace Engine
