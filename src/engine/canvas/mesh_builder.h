#pragma once
// MeshBuilder: the vertices and triangles a canvas graphic makes of itself, before the canvas batches them.

#include <cstdint>
#include <vector>

#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace Engine {

/// One vertex of a canvas mesh, in the graphic's local space.
struct CanvasVertex {
  ORRIN_VALUE(CanvasVertex);

  Vector3 position;
  Color8 color{255, 255, 255, 255};
  Vector2 uv0;
  Vector2 uv1;
  Vector3 normal{0.0f, 0.0f, -1.0f};
  Vector4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
};

/// Collects vertices and triangles. Indices are checked as triangles are added, so a mesh never refers to a vertex
/// it lacks.
class MeshBuilder : public Object {
  ORRIN_CLASS(MeshBuilder, Object);

 public:
  MeshBuilder() = default;

  int32_t VertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  int32_t IndexCount() const { return static_cast<int32_t>(indices_.size()); }
  void Clear();

  void AddVertex(const CanvasVertex& vertex) { vertices_.push_back(vertex); }
  void AddVertex(Vector3 position, Color8 color, Vector2 uv0);
  /// Throws `RangeError` when an index names no vertex.
  void AddTriangle(int32_t a, int32_t b, int32_t c);
  /// Four vertices, lower left, upper left, upper right, lower right, as two triangles.
  HOST_ONLY void AddQuad(const CanvasVertex (&quad)[4]);
  /// Throws `RangeError` outside [0, VertexCount()).
  CanvasVertex GetVertex(int32_t index) const;
  void SetVertex(int32_t index, const CanvasVertex& vertex);

  HOST_ONLY std::vector<CanvasVertex>& Vertices() { return vertices_; }
  HOST_ONLY const std::vector<CanvasVertex>& Vertices() const { return vertices_; }
  HOST_ONLY const std::vector<uint32_t>& Indices() const { return indices_; }
  /// Replaces the contents with triangle list vertices (every three make one triangle), as mesh effects produce.
  HOST_ONLY void SetTriangleStream(std::vector<CanvasVertex> stream);
  /// The contents as a triangle list, three vertices per triangle.
  HOST_ONLY std::vector<CanvasVertex> TriangleStream() const;

 private:
  std::vector<CanvasVertex> vertices_;
  std::vector<uint32_t> indices_;
};

}  // namespace Engine
