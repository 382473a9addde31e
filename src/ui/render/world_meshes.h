#pragma once
// Render components for objects in the scene rather than on the canvas: a sprite as a mesh with a radial fill (a
// cooldown ring), a text mesh outlined by four offset copies, and a sprite's rectangle handed to its material.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Orrin::Render {

/// A sprite drawn as a mesh, filled clockwise or anticlockwise round its centre from one edge.
class FilledSprite : public Engine::Component {
  ORRIN_CLASS(FilledSprite, Engine::Component);

 public:
  enum class FillDirection : int32_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

  /// The most vertices a mesh may have.
  static constexpr int32_t kMaxVertices = 65000;

  FilledSprite() = default;

  Ref<Engine::Sprite> sprite;
  FillDirection fillDirection = FillDirection::Top;
  float m_FillAmount = 1.0f;
  bool m_FillClockwise = true;
  Engine::Color m_Color = Engine::Color::White();
  List<Engine::Vector3> m_Positions;
  List<Engine::Color8> m_Colors;
  List<Engine::Vector2> m_Uvs;
  List<int32_t> m_Indicies;
  Ref<Engine::MeshRenderer> m_MeshRenderer;
  Ref<Engine::MeshFilter> m_MeshFilter;

  PROPERTY SCRIPT_NAME(fillAmount) float GetfillAmount();
  /// Clamped to [0, 1]; a change rebuilds the mesh.
  PROPERTY SCRIPT_NAME(fillAmount) void SetfillAmount(float value);
  PROPERTY SCRIPT_NAME(fillClockwise) bool GetfillClockwise();
  PROPERTY SCRIPT_NAME(fillClockwise) void SetfillClockwise(bool value);
  PROPERTY SCRIPT_NAME(color) Engine::Color Getcolor();
  PROPERTY SCRIPT_NAME(color) void Setcolor(Engine::Color value);
  PROPERTY SCRIPT_NAME(currentVertCount) int32_t GetcurrentVertCount();
  PROPERTY SCRIPT_NAME(currentIndexCount) int32_t GetcurrentIndexCount();

  /// Finds the renderer and the filter, gives the renderer the sprite's texture, and builds the mesh.
  void Init();
  /// Builds the mesh again.
  void OnPopulateMesh();
  void Clear();
  void GenerateFilledSprite();
  void AddQuad(List<Engine::Vector3> quadPositions, Engine::Color8 color, List<Engine::Vector3> quadUVs);
  void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
  /// Cuts one quarter for a fill of `fill` about `corner`; false when nothing of it is drawn.
  static bool RadialCut(List<Engine::Vector3> xy, List<Engine::Vector3> uv, float fill, bool invert, int32_t corner);
  static void RadialCut(List<Engine::Vector3> xy, float cos, float sin, bool invert, int32_t corner);
  /// Moves the lists into the filter's mesh.
  void FillMesh();

  void OnCreate() override;

 private:
  /// The corners of the quarter being cut, shared by every filled sprite.
  static List<Engine::Vector3> s_Xy;
  static List<Engine::Vector3> s_Uv;
};

/// A text mesh outlined by four copies of itself, offset diagonally behind it.
class OutlineTextMeshWrapper : public Engine::Component {
  ORRIN_CLASS(OutlineTextMeshWrapper, Engine::Component);

 public:
  static constexpr int32_t TIMES = 4;
  static constexpr const char* PREFIX = "@@@@@@";
  static constexpr const char* FMT = "@@@@@@{0}";
  /// How far behind the main text the copies sit.
  static constexpr float kCopyDepth = 0.001f;

  OutlineTextMeshWrapper() = default;

  Engine::Color m_OutlineColor = Engine::Color::Black();
  float m_ChildOffset = 0.01f;
  /// The main text first, then the outline copies.
  List<Ref<Engine::TextMeshRenderer>> m_AllTextMesh;

  PROPERTY SCRIPT_NAME(text) std::string Gettext();
  PROPERTY SCRIPT_NAME(text) void Settext(const std::string& value);
  PROPERTY SCRIPT_NAME(color) Engine::Color Getcolor();
  PROPERTY SCRIPT_NAME(color) void Setcolor(Engine::Color value);
  PROPERTY SCRIPT_NAME(outlineColor) void SetoutlineColor(Engine::Color value);

  void ReaddMesh(List<Ref<Engine::TextMeshRenderer>> meshSet);
  void SetTransformOffset(Ref<Engine::Transform> transform, int32_t index);
  /// Places and colours the copies again.
  void Refresh();

  void OnCreate() override;
};

}  // namespace Orrin::Render

namespace Render {

using namespace Orrin;

/// Hands its sprite's rectangle in the texture, as fractions, to its renderer's material as a 4-vector.
class SpriteUVTranslate : public Engine::Component {
  ORRIN_CLASS(SpriteUVTranslate, Engine::Component);

 public:
  SpriteUVTranslate() = default;

  Ref<Engine::SpriteRenderer> m_SpriteRenderer;
  std::string m_PropertyName = "_Rect";

  void SetData();

  void OnStart() override;
};

}  // namespace Render
