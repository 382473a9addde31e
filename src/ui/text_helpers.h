#pragma once
// Small components that scripts put on text objects: letter spacing and a vertical colour gradient as mesh effects,
// word-keeping wrap for English text, a configured font, and the localisation data that scripts read.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/canvas/mesh_effect.h"
#include "engine/canvas/text.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"
#include "engine/text/text_generator.h"

namespace Orrin::UI {

/// A UI text that can end an overflowing text with "...": the last character that fits gives its place to it.
class UIText : public Engine::Text {
  ORRIN_CLASS(UIText, Text);

 public:
  void OnEnable() override;
  void OnDisable() override;
  /// Makes the generator and captures the settings for the rectangle's current size.
  void RefreshUnderLineSetting();
  /// Adds the generator's quads to `toFill`, shifted by `offset` in local units.
  void PopulateMesh(const List<Engine::CanvasVertex>& vertices, Ref<Engine::MeshBuilder> toFill,
                    Engine::Vector3 offset);

  bool ellipsis = false;
  Ref<Engine::TextGenerator> textGenerator;
  Engine::TextSettings textSettings;
  List<Engine::CanvasVertex> vertexStream;
  List<Engine::CanvasVertex> ellipsisStream;
  List<Engine::CanvasVertex> m_TempVerts;

 protected:
  HOST_ONLY void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
};

/// Extra distance between the characters of each line of the text on its object, spread about the alignment.
class TextSpacing : public Engine::MeshEffect {
  ORRIN_CLASS(TextSpacing, MeshEffect);

 public:
  enum class HorizontalAligmentType : int32_t { Left = 0, Center = 1, Right = 2 };

  /// A line's run in the text's triangle list, six vertices per character.
  struct Line {
    ORRIN_VALUE(Line);
    Line() = default;
    Line(int32_t startVertexIndex, int32_t length);

    PROPERTY int32_t GetStartVertexIndex() const { return startVertexIndex_; }
    PROPERTY int32_t GetEndVertexIndex() const { return endVertexIndex_; }
    PROPERTY int32_t GetVertexCount() const { return vertexCount_; }

   private:
    int32_t startVertexIndex_ = 0;
    int32_t endVertexIndex_ = -1;
    int32_t vertexCount_ = 0;
  };

  HOST_ONLY void ChangeMesh(Engine::MeshBuilder& mesh) override;

  float Spacing = 1.0f;
};

/// Colours a graphic's mesh from `bottomColor` at its lowest vertex to `topColor` at its highest.
class Gradient : public Engine::MeshEffect {
  ORRIN_CLASS(Gradient, MeshEffect);

 public:
  HOST_ONLY void ChangeMesh(Engine::MeshBuilder& mesh) override;

  PROPERTY Engine::Color8 GetTopColor();
  PROPERTY void SetTopColor(Engine::Color8 color);
  PROPERTY Engine::Color8 GetBottomColor();
  PROPERTY void SetBottomColor(Engine::Color8 color);

  Engine::Color8 topColor{255, 255, 255, 255};
  Engine::Color8 bottomColor{0, 0, 0, 255};
};

/// Keeps English words whole when the text wraps.
class EnglishWrapText : public Engine::Component {
  ORRIN_CLASS(EnglishWrapText, Component);

 public:
  /// Sets the object's text to `temp_content` with every space made a no-break space.
  void SetWarpText(const std::string& temp_content);
};

/// Gives the object's text a configured font.
class SetText : public Engine::Component {
  ORRIN_CLASS(SetText, Component);

 public:
  void SetTextFont();

  Ref<Engine::Font> m_Font;
  Ref<Engine::Text> m_Text;
};

/// Font sizes per language, for the scripts.
class LocalizationFontSize : public Engine::Component {
  ORRIN_CLASS(LocalizationFontSize, Component);

 public:
  enum class LangKey : int32_t {
    ZH = 1,
    EN = 2,
    FA = 3,
    IND = 4,
    PI = 5,
    VI = 6,
    TH = 7,
    PO = 8,
    KO = 9,
    FR = 10,
    DE = 11,
    MA = 12
  };

  struct Script {
    ORRIN_VALUE(Script);
    static constexpr int32_t kDefaultFontSize = 30;
    /// `langKey` as its number.
    int32_t GetLangKey() const { return static_cast<int32_t>(langKey); }

    LangKey langKey = LangKey::EN;
    int32_t fontSize = kDefaultFontSize;
  };

  List<Script> scripts;
};

/// A language key for the scripts.
class LocalizationText : public Engine::Component {
  ORRIN_CLASS(LocalizationText, Component);

 public:
  int32_t TextKey = 0;
};

}  // namespace Orrin::UI
