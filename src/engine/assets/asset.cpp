/*
 * Holds the parts of assets that need more than plain storage: destruction, checked pixel buffers,
 * image decoding and sprite measurements. A texture's size and bytes are checked together wherever
 * they are set, so width × height × 4 can be relied on when reading them. The sprite methods build
 * on PixelRect, which decides between the set rectangle and the whole texture.
 */
#include "engine/assets/asset.h"

#include <stb/stb_image.h>

#include <limits>

#include "core/errors.h"
#include "engine/scene/runtime.h"

namespace Engine {

namespace {

constexpr int kRgba = 4;
// Larger images than this would not fit a texture of any device we draw on, and would cost gigabytes to decode.
constexpr int kLargestSide = 16384;

void CheckPixels(int32_t width, int32_t height, const Bytes& pixels) {
  // Negative sides are refused before the casts, which would turn them into huge values.
  // Multiplying as size_t avoids int32_t overflow where size_t is 64 bits; a 2 by 3 texture needs
  // 24 bytes.
  if (width < 0 || height < 0 || pixels.Size() != static_cast<size_t>(width) * static_cast<size_t>(height) * kRgba)
    throw ArgumentError("a texture of " + std::to_string(width) + " by " + std::to_string(height) +
                        " needs that many RGBA pixels");
}

}  // namespace

void Asset::DestroyImmediately() {
  if (IsDying()) return;
  BeginDying();
  MarkDestroyed();
}

void DataAsset::DestroyImmediately() {
  if (IsDying()) return;
  // Runs before the asset is marked as dying, while its fields are intact; the check above keeps a
  // repeated call from running it twice.
  Runtime::Guard("OnDestroy", this, [this] { OnDestroy(); });
  Asset::DestroyImmediately();
}

Texture::Texture(int32_t width, int32_t height, Bytes pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {
  // Checks the member, since the parameter has been moved from.
  CheckPixels(width, height, pixels_);
}

void Texture::Replace(int32_t width, int32_t height, Bytes pixels) {
  // Checked before anything is assigned, so a throw leaves the old image and version in place.
  CheckPixels(width, height, pixels);
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  ++version_;
}

Ref<Texture> Texture::FromPng(const Bytes& png) {
  // stb takes the length as an int, so a larger size could not be passed on intact.
  if (png.Size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw FormatError("the image is too large");
  int width = 0;
  int height = 0;
  int channels = 0;
  const auto* data = png.Data();
  int length = static_cast<int>(png.Size());
  // Reads only the dimensions, so an oversized image is refused before memory is spent on decoding
  // it.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    throw FormatError(std::string("not a readable image: ") + stbi_failure_reason());
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    throw FormatError("an image of " + std::to_string(width) + " by " + std::to_string(height) + " is too large");
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, kRgba);
  if (!pixels) throw FormatError(std::string("not a readable image: ") + stbi_failure_reason());
  // `channels` reports the file's own count, but the decoded buffer has the four that were asked
  // for, so the size uses kRgba.
  Bytes copy(std::span<const uint8_t>(pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * kRgba));
  stbi_image_free(pixels);
  return New<Texture>(width, height, std::move(copy));
}

// ---- sprites ----

Rect Sprite::PixelRect() const {
  // Both sides must be positive; otherwise the set rectangle is ignored, its position included.
  if (rect.width > 0.0f && rect.height > 0.0f) return rect;
  if (!texture) return {};
  return {0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
}

Vector4 Sprite::OuterUv() const {
  if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return {0.0f, 0.0f, 1.0f, 1.0f};
  Rect pixels = PixelRect();
  auto width = static_cast<float>(texture->Width());
  auto height = static_cast<float>(texture->Height());
  // A rectangle at (50, 25) of 100 by 50 in a 200 by 100 texture gives (0.25, 0.25, 0.75, 0.75).
  return {pixels.x / width, pixels.y / height, (pixels.x + pixels.width) / width, (pixels.y + pixels.height) / height};
}

Vector2 Sprite::FullSize() const {
  Rect pixels = PixelRect();
  // x and z are left and right, y and w bottom and top: 100 by 50 with padding (2, 3, 4, 5) gives
  // 106 by 58.
  return {pixels.width + padding.x + padding.z, pixels.height + padding.y + padding.w};
}

}  // namespace Engine
