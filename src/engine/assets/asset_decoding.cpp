/*
 * Turns the bytes of one bundle entry into an engine object, chosen by the entry's kind. Most
 * kinds become an asset that is named at the end from the last part of the entry's name, while
 * content goes to the content loader and is returned as it comes. The entry's note carries what
 * the bytes lack: a sprite's frame or a sound's format. Decoding errors are not caught here, so
 * they reach the caller.
 */
#include "engine/assets/asset_decoding.h"

#include "core/errors.h"
#include "core/json.h"
#include "engine/assets/asset.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/assets/content_loader.h"

namespace Engine {

namespace {

float Number(const Json& list, size_t index, float fallback) {
  return static_cast<float>(list[index].AsDouble(fallback));
}

/// A sprite's note: {"rect": [x, y, width, height], "pivot": [x, y], "pixelsPerUnit": n, "border": [l, b, r, t],
/// "padding": [l, b, r, t]}, every member optional; the rectangle defaults to the whole image.
Ref<Sprite> MakeSprite(const std::string& note, Ref<Texture> texture) {
  Ref<Sprite> sprite = New<Sprite>();
  // The whole image is set first, because the width and height fallbacks below read it from the
  // sprite before the new rectangle replaces it.
  sprite->rect = Rect(0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
  if (!note.empty()) {
    Json frame = Json::Parse(note);
    if (const Json* rect = frame.Find("rect"))
      sprite->rect = Rect(Number(*rect, 0, 0), Number(*rect, 1, 0), Number(*rect, 2, sprite->rect.width),
                          Number(*rect, 3, sprite->rect.height));
    if (const Json* pivot = frame.Find("pivot"))
      sprite->pivot = Vector2(Number(*pivot, 0, 0.5f), Number(*pivot, 1, 0.5f));
    if (const Json* border = frame.Find("border"))
      sprite->border =
          Vector4(Number(*border, 0, 0), Number(*border, 1, 0), Number(*border, 2, 0), Number(*border, 3, 0));
    if (const Json* padding = frame.Find("padding"))
      sprite->padding =
          Vector4(Number(*padding, 0, 0), Number(*padding, 1, 0), Number(*padding, 2, 0), Number(*padding, 3, 0));
    // Falls back to the value the sprite was constructed with, 100.
    sprite->pixelsPerUnit = static_cast<float>(frame["pixelsPerUnit"].AsDouble(sprite->pixelsPerUnit));
  }
  // Moved in last, since the texture's size is read above and the parameter must not be used after
  // this.
  sprite->texture = std::move(texture);
  return sprite;
}

}  // namespace

// Keeps what follows the last slash: "ui/icons/star" becomes "star", and a name without a slash
// stays whole. Entries in different folders can therefore end up with the same name.
std::string AssetName(std::string_view entryName) {
  size_t slash = entryName.rfind('/');
  return std::string(slash == std::string_view::npos ? entryName : entryName.substr(slash + 1));
}

Ref<EngineObject> DecodeAsset(const BundleEntryView& entry, std::span<const uint8_t> data, const std::string& source) {
  Ref<EngineObject> object;
  Ref<Asset> asset;
  switch (entry.kind) {
    case AssetKind::Text: asset = New<TextAsset>(Bytes(data)); break;
    case AssetKind::Texture: asset = Texture::FromPng(Bytes(data)); break;
    case AssetKind::Sprite: {
      Ref<Texture> texture = Texture::FromPng(Bytes(data));
      // The naming at the end reaches only the sprite, so its texture is given the same name here.
      texture->SetName(AssetName(entry.name));
      asset = MakeSprite(entry.note, std::move(texture));
      break;
    }
    case AssetKind::Sound: asset = New<Sound>(Bytes(data), entry.note); break;
    case AssetKind::Font: asset = New<Font>(Bytes(data)); break;
    case AssetKind::Manifest:
      // The view covers the caller's bytes without copying them, with an explicit length because
      // they need no terminating zero.
      asset = BundleManifest::Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      break;
    case AssetKind::Content:
      object = ContentLoader::Load(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                   source + "/" + entry.name, source);
      break;
    // A scene entry yields no object, so callers have to expect null.
    case AssetKind::Scene: return nullptr;
  }
  if (asset) {
    asset->SetName(AssetName(entry.name));
    return asset;
  }
  return object;
}

}  // namespace Engine
