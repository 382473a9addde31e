#pragma once
// TextGenerator: lays out one string in a rectangle with a text's settings and yields its mesh. Usable on its
// own, as the canvas's text does.
//
// Every character yields four vertices, upper left, upper right, lower right, lower left (a character outside
// the Basic Multilingual Plane counts as two, the second degenerate, so vertex indices follow UTF-16 indices);
// blanks, line feeds and markup yield degenerate ones; one trailing quad is the caret after the last character.
// In visible-only mode, blanks, line feeds and markup yield nothing and a quad tag yields one quad.
//
// Markup, with rich text on: <b>, <i>, <color=#RRGGBB[AA]|name>, <size=N> (fractional sizes allowed), each
// closed by its </tag>, and <quad .../> with size=N and width=W (the box's aspect), which reserves a box of N by
// N×W. Lines break at blanks and between Chinese characters; a no-break space (U+00A0) never breaks; a word
// wider than the line breaks between characters.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "engine/assets/asset.h"
#include "engine/canvas/mesh_builder.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/text/font_face.h"

namespace Engine {

enum class TextAnchor : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};

enum class HorizontalOverflow : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalOverflow : int32_t { Truncate = 0, Overflow = 1 };

struct TextSettings {
  ORRIN_VALUE(TextSettings);

  /// The font asset; the built-in face when null.
  Ref<Font> font;
  float fontSize = 14.0f;
  FontStyle fontStyle = FontStyle::Normal;
  /// A multiple of the font's line height.
  float lineSpacing = 1.0f;
  bool richText = true;
  TextAnchor anchor = TextAnchor::UpperLeft;
  HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
  VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
  /// The rectangle's size, and the fraction of it at the origin.
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};
  Color color = Color::White();
  /// Blanks, line feeds and markup yield no vertices, and a quad tag yields one quad.
  bool visibleOnly = false;
};

/// One laid-out line.
struct TextLine {
  ORRIN_VALUE(TextLine);

  /// UTF-16 index of its first character.
  int32_t startIndex = 0;
  float height = 0.0f;
  /// The top of the line, in the rectangle's space.
  float top = 0.0f;
  float width = 0.0f;
};

class TextGenerator : public Object {
  ORRIN_CLASS(TextGenerator, Object);

 public:
  TextGenerator() = default;

  /// Lays out `text`; false (and an empty mesh) when there is no font to draw with.
  bool Populate(const std::string& text, const TextSettings& settings);

  List<CanvasVertex> Vertices() const;
  HOST_ONLY const std::vector<CanvasVertex>& VertexData() const { return vertices_; }
  int32_t VertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  List<TextLine> Lines() const;
  int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
  /// The characters that were laid out before truncation cut the text off.
  int32_t CharacterCountVisible() const { return visibleCharacters_; }
  /// The box around the laid-out characters.
  Rect Extents() const { return extents_; }
  /// The face used, whose atlas the vertices' coordinates point into.
  Ref<FontFace> Face() const { return face_; }

  /// The width the text needs without wrapping.
  float PreferredWidth(const std::string& text, const TextSettings& settings);
  /// The height the text needs, wrapped to `settings.generationExtents.x`.
  float PreferredHeight(const std::string& text, const TextSettings& settings);

 private:
  std::vector<CanvasVertex> vertices_;
  std::vector<TextLine> lines_;
  Rect extents_;
  int32_t visibleCharacters_ = 0;
  Ref<FontFace> face_;
};

}  // namespace Engine
