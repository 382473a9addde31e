/*
 * Checks the size of render textures and reuses temporary ones through a shared pool, matched by
 * exact size and depth; nothing is cleared on reuse, so a texture may come back with its earlier
 * contents.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "engine/render/graphics.h"

namespace Engine {

namespace {
std::vector<Ref<RenderTexture>>& Pool() {
  static std::vector<Ref<RenderTexture>> pool;
  return pool;
}
int32_t& InUse() {
  static int32_t count = 0;
  return count;
}
}  // namespace

RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depthBits)
    : width_(width), height_(height), depthBits_(depthBits) {
  if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize)
    throw ArgumentError("RenderTexture: no texture of " + std::to_string(width) + " by " + std::to_string(height));
}

Ref<RenderTexture> RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBits) {
  auto& pool = Pool();
  auto found = std::find_if(pool.begin(), pool.end(), [&](const Ref<RenderTexture>& texture) {
    return texture->width_ == width && texture->height_ == height && texture->depthBits_ == depthBits;
  });
  Ref<RenderTexture> texture;
  if (found != pool.end()) {
    texture = *found;
    // Taking it out of the pool keeps the same texture from being handed to a second caller.
    pool.erase(found);
  } else {
    texture = New<RenderTexture>(width, height, depthBits);
    texture->temporary_ = true;
  }
  texture->inUse_ = true;
  ++InUse();
  return texture;
}

void RenderTexture::ReleaseTemporary(const Ref<RenderTexture>& texture) {
  // The `inUse_` test makes a second release do nothing; otherwise the texture would sit in the
  // pool twice and the count would drop too far.
  if (!texture || !texture->temporary_ || !texture->inUse_) return;
  texture->inUse_ = false;
  --InUse();
  Pool().push_back(texture);
}

int32_t RenderTexture::TemporaryInUse() { return InUse(); }
int32_t RenderTexture::TemporaryPooled() { return static_cast<int32_t>(Pool().size()); }

}  // namespace Engine
