/*
 * Rasterises glyphs through FreeType into a one-byte-per-pixel atlas and turns that into a texture
 * on request. `GetGlyph` answers from its cache or loads the outline, styles it, renders it and
 * has `Place` find room on a shelf; `Place` grows the atlas as needed, and when that fails the
 * atlas and the cache are emptied together. The FreeType face holds one current size and one glyph
 * slot, so each use sets the size before it reads anything.
 */
#include "engine/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"

namespace Engine {

namespace {

/// FreeType's library is made once and lives for the process.
FT_Library Library() {
  // If the initialiser throws, the static stays uninitialised and the next call tries again.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) throw StateError("FontFace: the font rasteriser does not start");
    return made;
  }();
  return library;
}

/// Fonts with Latin and Chinese glyphs that Debian installs, best first.
constexpr const char* kDefaultFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

/// Glyph boxes keep this many pixels apart in the atlas, so that sampling never bleeds into a neighbour.
constexpr int32_t kPadding = 1;
/// Italic slant: x moves by this much per unit of height.
constexpr double kItalicShear = 0.2;
/// Bold strength, in 26.6 pixels per pixel of size.
constexpr double kBoldStrength = 1.0 / 24.0;

constexpr float k26Dot6 = 64.0f;

FT_Face Face(void* face) { return static_cast<FT_Face>(face); }

void SetSize(FT_Face face, float size) {
  // FreeType takes sizes in 64ths: 12.5 becomes 800.
  FT_F26Dot6 scaled = static_cast<FT_F26Dot6>(std::lround(std::clamp(size, 1.0f, 1024.0f) * k26Dot6));
  // At 72 dots per inch a point is one pixel, so the size counts in pixels; a width of 0 means the
  // same as the height.
  FT_Set_Char_Size(face, 0, scaled, 72, 72);
}

}  // namespace

FontFace::FontFace(Bytes bytes) : bytes_(std::move(bytes)) {
  FT_Face face = nullptr;
  if (bytes_.IsNull() || bytes_.Size() == 0 ||
      FT_New_Memory_Face(Library(), bytes_.Data(), static_cast<FT_Long>(bytes_.Size()), 0, &face) != 0)
    throw FormatError("FontFace: the bytes are no font the rasteriser reads");
  face_ = face;
  family_ = face->family_name ? face->family_name : "";
  atlas_.assign(static_cast<size_t>(atlasWidth_) * static_cast<size_t>(atlasHeight_), 0);
}

FontFace::~FontFace() {
  // The body runs before the members are destroyed, so `bytes_` is still there while FreeType lets
  // go of the face.
  if (face_) FT_Done_Face(Face(face_));
}

Ref<FontFace> FontFace::Of(const Ref<Font>& font) {
  // The key is only an address, which a later font may get once the first is gone; the weak
  // reference tells whether the entry still belongs to a living font.
  static std::map<const Font*, std::pair<Weak<Font>, Ref<FontFace>>> faces;
  auto found = faces.find(font.Get());
  if (found != faces.end() && found->second.first.Lock()) return found->second.second;
  Ref<FontFace> face = New<FontFace>(font->GetBytes());
  faces[font.Get()] = {Weak<Font>(font), face};
  return face;
}

Ref<FontFace> FontFace::FromFile(const std::string& path) { return New<FontFace>(ReadAllBytes(path)); }

Ref<FontFace> FontFace::Default() {
  // Runs once, and a null result is kept too, so the failure is logged a single time.
  static Ref<FontFace> face = [] {
    for (const char* path : kDefaultFontFiles) {
      try {
        return FromFile(path);
      } catch (const Error&) {
      }
    }
    LogError("FontFace: no built-in font is installed");
    return Ref<FontFace>();
  }();
  return face;
}

FontMetrics FontFace::Metrics(float size) const {
  FT_Face face = Face(face_);
  SetSize(face, size);
  FontMetrics metrics;
  metrics.ascent = static_cast<float>(face->size->metrics.ascender) / k26Dot6;
  // FreeType gives the descender as negative below the baseline: -192 becomes 3 pixels.
  metrics.descent = -static_cast<float>(face->size->metrics.descender) / k26Dot6;
  metrics.lineHeight = static_cast<float>(face->size->metrics.height) / k26Dot6;
  return metrics;
}

bool FontFace::HasGlyph(char32_t codePoint) const { return FT_Get_Char_Index(Face(face_), codePoint) != 0; }

Glyph FontFace::GetGlyph(char32_t codePoint, float size, FontStyle style) {
  // Sizes are keyed in 64ths of a pixel, so 16 and 16.001 share the entry 1024.
  auto key = std::make_tuple(codePoint, static_cast<int32_t>(std::lround(size * k26Dot6)), static_cast<int32_t>(style));
  if (auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;

  FT_Face face = Face(face_);
  SetSize(face, size);
  Glyph glyph;
  // Embedded bitmaps are refused because bold and italic are made by reshaping the outline. A
  // glyph that fails here is not cached, so the next call tries again.
  if (FT_Load_Char(face, codePoint, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return glyph;
  FT_GlyphSlot slot = face->glyph;
  bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // At size 24 this is 24 / 24 * 64 = 64 units, one pixel. Both outline changes must come before
    // rendering, which turns the outline into a bitmap.
    if (bold) FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(size * kBoldStrength * k26Dot6));
    if (italic) {
      // In 16.16 fixed point, where 0x10000 is 1: x becomes x + 0.2y and y stays, so the baseline
      // does not move.
      FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kItalicShear * 0x10000), 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.advance =
      static_cast<float>(slot->advance.x) / k26Dot6 + (bold ? size * static_cast<float>(kBoldStrength) : 0.0f);
  glyph.left = static_cast<float>(slot->bitmap_left);
  glyph.top = static_cast<float>(slot->bitmap_top);
  glyph.width = static_cast<float>(bitmap.width);
  glyph.height = static_cast<float>(bitmap.rows);
  int32_t width = static_cast<int32_t>(bitmap.width);
  int32_t height = static_cast<int32_t>(bitmap.rows);
  // A glyph without pixels, such as a space, takes no room in the atlas but is still cached for
  // its advance.
  if (width > 0 && height > 0) {
    int32_t x = 0;
    int32_t y = 0;
    if (!Place(width, height, x, y)) {
      LogWarning("FontFace: the glyph atlas is full; starting it over");
      Reset();
      if (!Place(width, height, x, y)) return glyph;
    }
    for (int32_t row = 0; row < height; ++row) {
      // Rows lie `pitch` bytes apart, which can be more than the width, so they are copied one by
      // one.
      const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      std::copy(source, source + width, atlas_.begin() + static_cast<ptrdiff_t>((y + row) * atlasWidth_ + x));
    }
    atlasChanged_ = true;
    // The atlas's rows run top first; the glyph's rectangle counts from its lower left.
    glyph.atlasRect = {static_cast<float>(x), static_cast<float>(atlasHeight_ - y - height), glyph.width, glyph.height};
  }
  // Cached only now: a `Grow` inside `Place` shifts the cached rectangles, while this one was
  // already computed with the new height.
  glyphs_[key] = glyph;
  return glyph;
}

bool FontFace::Place(int32_t width, int32_t height, int32_t& x, int32_t& y) {
  if (width + kPadding > atlasWidth_) return false;
  for (;;) {
    // With the shelf filled to 1000, a box 30 wide needs 1031 of 1024 pixels and opens a new shelf
    // below the tallest box of this one. After growing, the loop finds the width fitting and only
    // tests the height again.
    if (shelfX_ + width + kPadding > atlasWidth_) {
      shelfY_ += shelfHeight_ + kPadding;
      shelfX_ = 0;
      shelfHeight_ = 0;
    }
    if (shelfY_ + height + kPadding <= atlasHeight_) break;
    if (atlasHeight_ >= kMaxAtlasHeight) return false;
    Grow();
  }
  x = shelfX_ + kPadding;
  y = shelfY_ + kPadding;
  shelfX_ += width + kPadding;
  shelfHeight_ = std::max(shelfHeight_, height);
  return true;
}

void FontFace::Grow() {
  // Rows run top first, so the old pixels keep their rows and only the lower-left based rectangles move up.
  int32_t added = atlasHeight_;
  atlas_.resize(static_cast<size_t>(atlasWidth_) * static_cast<size_t>(atlasHeight_ * 2), 0);
  atlasHeight_ *= 2;
  // A box at row 1, 10 high, in an atlas of 256 has y = 245; at 512 it must be 501, which is 256
  // more.
  for (auto& [key, glyph] : glyphs_)
    if (glyph.width > 0.0f) glyph.atlasRect.y += static_cast<float>(added);
  ++version_;
  atlasChanged_ = true;
}

void FontFace::Reset() {
  glyphs_.clear();
  atlasHeight_ = kFirstAtlasHeight;
  atlas_.assign(static_cast<size_t>(atlasWidth_) * static_cast<size_t>(atlasHeight_), 0);
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  ++version_;
  atlasChanged_ = true;
}

Ref<Texture> FontFace::Atlas() {
  if (!atlasChanged_ && atlasTexture_) return atlasTexture_;
  Bytes pixels = Bytes::Zeroed(atlas_.size() * 4);
  uint8_t* out = pixels.Data();
  for (size_t i = 0; i < atlas_.size(); ++i) {
    out[i * 4 + 0] = 255;
    out[i * 4 + 1] = 255;
    out[i * 4 + 2] = 255;
    out[i * 4 + 3] = atlas_[i];
  }
  // A new texture each time: one handed out earlier does not gain the new glyphs, so callers ask
  // again.
  atlasTexture_ = New<Texture>(atlasWidth_, atlasHeight_, pixels);
  atlasTexture_->SetName(family_ + " atlas");
  atlasChanged_ = false;
  return atlasTexture_;
}

}  // namespace Engine
