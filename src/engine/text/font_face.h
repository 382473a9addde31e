#pragma once
// FontFace: a font's glyphs rasterised on demand into one atlas texture that grows as text needs more.
//
// The atlas is white with the glyphs' coverage in alpha, so that a vertex colour tints it. When it fills up it
// doubles in height (coordinates of glyphs already placed keep their pixels, so meshes built before must take
// their texture coordinates anew: `Version` changes); at its largest size it starts over empty.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/assets/asset.h"
#include "engine/math/rect.h"

namespace Engine {

enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

/// One rasterised glyph, in pixels of its size: its box relative to the pen on the baseline (y up).
struct Glyph {
  ORRIN_VALUE(Glyph);

  float advance = 0.0f;
  float left = 0.0f;  // from the pen to the box's left edge
  float top = 0.0f;   // from the baseline up to the box's top edge
  float width = 0.0f;
  float height = 0.0f;
  /// Its pixels in the atlas, from the atlas's lower left.
  Rect atlasRect;
};

/// Size metrics of a face at one size, in pixels.
struct FontMetrics {
  ORRIN_VALUE(FontMetrics);

  float ascent = 0.0f;
  float descent = 0.0f;  // below the baseline, positive
  float lineHeight = 0.0f;
};

class FontFace : public Object {
  ORRIN_CLASS(FontFace, Object);

 public:
  /// The face of a font asset; throws `FormatError` when its bytes are no font.
  static Ref<FontFace> Of(const Ref<Font>& font);
  /// The built-in face (a system font with Latin and Chinese glyphs); null, with a logged reason, when none is
  /// installed.
  static Ref<FontFace> Default();
  /// A face read from a font file; throws `IoError` or `FormatError`.
  static Ref<FontFace> FromFile(const std::string& path);

  ~FontFace() override;

  const std::string& FamilyName() const { return family_; }
  FontMetrics Metrics(float size) const;
  /// The glyph of `codePoint` at `size` pixels, rasterised into the atlas on first use. A code point the font
  /// lacks gives its missing-glyph box.
  HOST_ONLY Glyph GetGlyph(char32_t codePoint, float size, FontStyle style);
  HOST_ONLY bool HasGlyph(char32_t codePoint) const;

  /// The atlas as a texture, made anew when glyphs were added since the last call.
  Ref<Texture> Atlas();
  int32_t AtlasWidth() const { return atlasWidth_; }
  int32_t AtlasHeight() const { return atlasHeight_; }
  /// Changes whenever the atlas grows or starts over, so that texture coordinates must be taken anew.
  uint64_t Version() const { return version_; }

  static constexpr int32_t kAtlasWidth = 1024;
  static constexpr int32_t kFirstAtlasHeight = 256;
  static constexpr int32_t kMaxAtlasHeight = 4096;

  HOST_ONLY explicit FontFace(Bytes bytes);

 private:
  /// Finds room for a box in the atlas, growing it; false when even the largest atlas is full.
  bool Place(int32_t width, int32_t height, int32_t& x, int32_t& y);
  void Grow();
  void Reset();

  Bytes bytes_;  // FreeType reads the face from these while it lives
  void* face_ = nullptr;
  std::string family_;
  std::map<std::tuple<char32_t, int32_t, int32_t>, Glyph> glyphs_;
  std::vector<uint8_t> atlas_;  // alpha, the top row first
  int32_t atlasWidth_ = kAtlasWidth;
  int32_t atlasHeight_ = kFirstAtlasHeight;
  int32_t shelfX_ = 0;
  int32_t shelfY_ = 0;
  int32_t shelfHeight_ = 0;
  uint64_t version_ = 1;
  bool atlasChanged_ = true;
  Ref<Texture> atlasTexture_;
};

}  // namespace Engine
