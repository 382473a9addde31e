#pragma once
// Mesh effects: components that change the mesh of the graphic on their object after it is built. A shadow adds
// a shifted, tinted copy under the mesh; an outline adds four.

#include "engine/canvas/graphic.h"

namespace Engine {

/// The base of mesh effects: derive and override `ChangeMesh`. Changing a setting rebuilds the graphic.
class MeshEffect : public Component, public IMeshChanger {
  ORRIN_CLASS(MeshEffect, Component);

 public:
  Ref<Graphic> GetGraphic() const;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  MeshEffect() = default;
  /// Marks the graphic's vertices dirty.
  void Refresh();
};

class Shadow : public MeshEffect {
  ORRIN_CLASS(Shadow, MeshEffect);

 public:
  Shadow() = default;

  Color GetEffectColor() const { return effectColor_; }
  void SetEffectColor(Color color);
  Vector2 GetEffectDistance() const { return effectDistance_; }
  void SetEffectDistance(Vector2 distance);
  /// The copies take the alpha of each vertex times the effect colour's.
  bool useGraphicAlpha = true;

  void ChangeMesh(MeshBuilder& mesh) override;

 protected:
  /// Adds the vertices [0, count) of `stream` shifted by `offset` in the effect colour, in front of `stream`.
  void AddCopy(std::vector<CanvasVertex>& stream, size_t count, Vector2 offset) const;

 private:
  STORED Color effectColor_{0.0f, 0.0f, 0.0f, 0.5f};
  STORED Vector2 effectDistance_{1.0f, -1.0f};
};

class Outline : public Shadow {
  ORRIN_CLASS(Outline, Shadow);

 public:
  Outline() = default;
  void ChangeMesh(MeshBuilder& mesh) override;
};

}  // namespace Engine
