/*
 * Gathers a graphic's geometry as shared vertices plus triangle indices, and converts it to and
 * from a flat triangle list. Mesh effects take the flat form, change it and hand it back, after
 * which no vertices are shared.
 */
#include "engine/canvas/mesh_builder.h"

#include <string>

#include "core/errors.h"

namespace Engine {

void MeshBuilder::Clear() {
  vertices_.clear();
  indices_.clear();
}

void MeshBuilder::AddVertex(Vector3 position, Color8 color, Vector2 uv0) {
  CanvasVertex vertex;
  vertex.position = position;
  vertex.color = color;
  vertex.uv0 = uv0;
  vertices_.push_back(vertex);
}

// All three indices are checked before any is stored, so a throw leaves the triangles as they
// were. Vertices must therefore be added first.
void MeshBuilder::AddTriangle(int32_t a, int32_t b, int32_t c) {
  for (int32_t index : {a, b, c})
    if (index < 0 || index >= VertexCount())
      throw RangeError("MeshBuilder: triangle index " + std::to_string(index) + " outside " +
                       std::to_string(VertexCount()) + " vertices");
  indices_.insert(indices_.end(), {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
}

void MeshBuilder::AddQuad(const CanvasVertex (&quad)[4]) {
  int32_t first = VertexCount();
  for (const CanvasVertex& vertex : quad) vertices_.push_back(vertex);
  // The triangles share the diagonal from lower left to upper right. With 8 vertices already
  // present they are 8, 9, 10 and 10, 11, 8.
  AddTriangle(first, first + 1, first + 2);
  AddTriangle(first + 2, first + 3, first);
}

CanvasVertex MeshBuilder::GetVertex(int32_t index) const {
  if (index < 0 || index >= VertexCount())
    throw RangeError("MeshBuilder: no vertex " + std::to_string(index) + " of " + std::to_string(VertexCount()));
  return vertices_[static_cast<size_t>(index)];
}

void MeshBuilder::SetVertex(int32_t index, const CanvasVertex& vertex) {
  // Called only for its range check, which throws before anything is written.
  GetVertex(index);
  vertices_[static_cast<size_t>(index)] = vertex;
}

void MeshBuilder::SetTriangleStream(std::vector<CanvasVertex> stream) {
  // Drops an incomplete last triangle: 8 vertices become 6.
  stream.resize(stream.size() - stream.size() % 3);
  vertices_ = std::move(stream);
  indices_.resize(vertices_.size());
  for (size_t i = 0; i < indices_.size(); ++i) indices_[i] = static_cast<uint32_t>(i);
}

std::vector<CanvasVertex> MeshBuilder::TriangleStream() const {
  std::vector<CanvasVertex> stream;
  stream.reserve(indices_.size());
  // A quad's 4 vertices come out as 6, and vertices that no triangle uses are left out.
  for (uint32_t index : indices_) stream.push_back(vertices_[index]);
  return stream;
}

}  // namespace Engine
