#pragma once
// The things a bundle or the built-in resources hold, once loaded: text, images, sprites, sounds, fonts and data
// assets. Templates load as scene objects (see engine/assets/content_loader.h).
//
// Every asset is an engine object: unloading its bundle together with its loaded objects destroys it, after which
// it tests as null through every reference.

#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/reflect.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/engine_object.h"

namespace Engine {

/// The base of loaded assets, with the name it has in its bundle.
class Asset : public EngineObject {
  ORRIN_CLASS(Asset, EngineObject);

 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 protected:
  Asset() = default;
  void DestroyImmediately() override;

 private:
  std::string name_;
};

/// A text file of the content: scripts, tables, configuration. Binary files load as text assets too.
class TextAsset : public Asset {
  ORRIN_CLASS(TextAsset, Asset);

 public:
  TextAsset() = default;
  explicit TextAsset(Bytes bytes) : bytes_(std::move(bytes)) {}

  /// The bytes as they are, read as UTF-8.
  std::string Text() const { return bytes_.ToString(); }
  Bytes GetBytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

/// An image decoded to 8-bit RGBA pixels in memory, the top row first; the drawing service uploads it.
class Texture : public Asset {
  ORRIN_CLASS(Texture, Asset);

 public:
  Texture() = default;
  Texture(int32_t width, int32_t height, Bytes pixels);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  /// Width × height × 4 bytes.
  Bytes Pixels() const { return pixels_; }
  /// Counts `Replace` calls, so that a copy uploaded for drawing can tell that it is stale.
  uint32_t Version() const { return version_; }

  /// Gives the texture new pixels and a new size in place, for everyone who holds it; drawing uploads them again.
  /// Throws `ArgumentError` when `pixels` is not width × height × 4 bytes.
  void Replace(int32_t width, int32_t height, Bytes pixels);

  /// Decodes a PNG file; throws `FormatError` saying why it cannot.
  static Ref<Texture> FromPng(const Bytes& png);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  Bytes pixels_;
  uint32_t version_ = 0;
};

/// A rectangle of a texture, drawn as one picture.
class Sprite : public Asset {
  ORRIN_CLASS(Sprite, Asset);

 public:
  /// The whole texture, pivot in the middle.
  Sprite() = default;

  Ref<Texture> texture;
  /// In pixels, from the texture's lower left corner.
  Rect rect;
  /// A fraction of the rectangle's size.
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  /// Edges that do not stretch, in pixels: left, bottom, right, top.
  Vector4 border;
  /// Transparent pixels trimmed off each edge when the sprite was packed, beyond its rectangle: left, bottom, right,
  /// top. Its full size includes them; an image draws the rectangle inset by them, so a trimmed sprite keeps its place.
  Vector4 padding;

  /// Its rectangle in texture pixels; the whole texture when none is set.
  Rect PixelRect() const;
  /// Its rectangle in its texture's coordinates, v up: (uMin, vMin, uMax, vMax).
  Vector4 OuterUv() const;
  /// Its full size in pixels: the rectangle and the padding.
  Vector2 FullSize() const;
};

/// Sound file bytes and their format ("wav", "ogg", "mp3"); the audio service decodes and plays them.
class Sound : public Asset {
  ORRIN_CLASS(Sound, Asset);

 public:
  Sound() = default;
  Sound(Bytes bytes, std::string format) : bytes_(std::move(bytes)), format_(std::move(format)) {}

  Bytes GetBytes() const { return bytes_; }
  const std::string& Format() const { return format_; }

 private:
  Bytes bytes_;
  std::string format_;
};

/// A font file's bytes; the text service reads its glyphs.
class Font : public Asset {
  ORRIN_CLASS(Font, Asset);

 public:
  Font() = default;
  explicit Font(Bytes bytes) : bytes_(std::move(bytes)) {}

  Bytes GetBytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

/// The base of assets that are records of stored fields, authored in the content format: key stores,
/// configuration, lists of settings. Classes derive from it and declare their fields.
/// An asset whose reflected fields hold data, authored in content. The engine tells it of its life: the three
/// calls run on the main thread, and what they throw is logged.
class DataAsset : public Asset {
  ORRIN_CLASS(DataAsset, Asset);

 public:
  DataAsset() = default;

  /// Once it is loaded: the content loader has filled its fields, and those of everything in the same file.
  virtual void OnLoad() {}
  /// When the bundle it was loaded from is unloaded, before its objects are destroyed (if they are).
  virtual void OnUnload() {}
  /// When it is destroyed, while its fields still hold their values.
  virtual void OnDestroy() {}

 protected:
  void DestroyImmediately() override;
};

}  // namespace Engine
