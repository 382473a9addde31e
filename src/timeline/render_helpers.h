#pragma once
// Small rendering components and tools that content puts on effect, card and UI objects:
//   - `MaterialPropertyHelper` applies named float properties to its renderer whenever it is enabled;
//   - `RenderObjectTool` renders a camera once into a named temporary texture, reused while its size holds;
//   - `SkinnedMeshRendererHelper` lists and changes the sorting orders of the renderers under its object;
//   - `Rotate` spins its object about the vertical axis;
//   - `Touchable` is a UI text element that adds nothing of its own: without a text it takes hits and draws
//     nothing.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/canvas/text.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "timeline/track_framework.h"

/// Named material properties as content authors them.
class NO_HOOKS REACH_PUBLIC MaterialProperty : public Orrin::Object {
  ORRIN_CLASS(MaterialProperty, Orrin::Object);

 public:
  MaterialProperty() = default;

  /// One named float.
  class NO_HOOKS REACH_PUBLIC FloatValue : public Orrin::Object {
    ORRIN_CLASS(FloatValue, Orrin::Object);

   public:
    FloatValue() = default;
    FloatValue(std::string propertyName, float value) : propertyName(std::move(propertyName)), value(value) {}

    std::string propertyName;
    float value = 0.0f;

    void SetValue(const Ref<Engine::PropertyBlock>& propertyBlock);
    void SetValue(const Ref<Engine::Material>& material);
  };
};

/// Applies `propertySet` to the renderer on its object at every enable: to the renderer's own material copy in
/// play mode, through a property block outside it (so that the editor leaves the asset's materials alone). A
/// disable removes the renderer's property block altogether, also values that others set in it.
class NO_HOOKS REACH_PUBLIC MaterialPropertyHelper : public Engine::Component {
  ORRIN_CLASS(MaterialPropertyHelper, Engine::Component);

 public:
  MaterialPropertyHelper();

  List<Ref<MaterialProperty::FloatValue>> propertySet;

  /// Sets the first entry named `name` (compared as bytes), or appends one; it takes effect at the next enable.
  void SetFloatValue(const std::string& name, float value);

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<Engine::PropertyBlock> propertyBlock;
};

/// One named render target of the render tool.
class NO_HOOKS REACH_PUBLIC RTTData : public Orrin::Object {
  ORRIN_CLASS(RTTData, Orrin::Object);

 public:
  RTTData() = default;
  /// A temporary texture, or null.
  Ref<Engine::RenderTexture> renderTexture;
  /// Gives the texture back as a temporary one.
  void Destroy();
};

/// Renders cameras into named temporary textures; one texture per name, kept while the size asked for holds.
class NO_HOOKS REACH_PUBLIC RenderObjectTool : public Orrin::Object {
  ORRIN_CLASS(RenderObjectTool, Orrin::Object);

 public:
  RenderObjectTool();

  /// The one tool, made on first use.
  PROPERTY static Ref<RenderObjectTool> GetInstance();

  /// Renders `renderCamera` once into the texture named `rttName` of `width` × `height` (made or remade as
  /// needed) and returns it; null, with a logged error, without a camera. The camera draws what it culls for
  /// itself: `gameObj` is not read.
  Ref<Engine::RenderTexture> RenderSceneObject(const Ref<Engine::SceneObject>& gameObj, const std::string& rttName,
                                               int32_t width, int32_t height, const Ref<Engine::Camera>& renderCamera);
  /// Clears the texture's depth and colour to transparent black.
  void ClearRenderTexture(const Ref<Engine::RenderTexture>& renderTex);
  /// Forgets the texture named `rttName` and gives it back.
  void ReleaseRenderTexture(const std::string& rttName);

 private:
  Map<std::string, Ref<RTTData>> cachedRenderer;
  Engine::Color transparentBlack{0.0f, 0.0f, 0.0f, 0.0f};
};

/// An editing aid for the sorting orders of the renderers under its object.
class NO_HOOKS REACH_PUBLIC SkinnedMeshRendererHelper : public Engine::Component {
  ORRIN_CLASS(SkinnedMeshRendererHelper, Engine::Component);

 public:
  /// One renderer and the sorting order it is to have.
  class NO_HOOKS REACH_PUBLIC OrderConfig : public Orrin::Object {
    ORRIN_CLASS(OrderConfig, Orrin::Object);

   public:
    OrderConfig() = default;
    Ref<Engine::Renderer> mr;
    int32_t order = 0;
    /// Gives the renderer `order`, logging the change; nothing when it already has it.
    void ChangeOrder();
  };

  SkinnedMeshRendererHelper();

  List<Ref<OrderConfig>> list;
  Ref<Engine::Renderer> select;
  NOT_STORED Ref<OrderConfig> Edit;
  /// The order that `SeqSorter` gives every renderer.
  int32_t SeqOrder = 200;

  /// Makes `Edit` the selected renderer with its current order.
  void ChangeRenderer();
  /// Lists every renderer on the object and below it (inactive ones too) with its current order.
  void FindAllMeshRenderer();
  /// Gives every renderer on the object and below it `SeqOrder`.
  void SeqSorter();
};

/// Spins its object about the vertical axis at 100 degrees per second of scaled time. It keeps its own angle, so
/// rotations made by others are overwritten every frame.
class NO_HOOKS REACH_PUBLIC Rotate : public Engine::Component {
  ORRIN_CLASS(Rotate, Engine::Component);

 public:
  Rotate() = default;
  /// Degrees per second.
  static constexpr float kSpeed = 100.0f;

  void OnStart() override;
  void OnUpdate() override;

 private:
  Engine::Vector3 angle;
};

/// A text element with nothing to show, for a region that takes pointer hits without drawing.
class NO_HOOKS REACH_PUBLIC Touchable : public Engine::Text {
  ORRIN_CLASS(Touchable, Engine::Text);

 public:
  Touchable() = default;
};
