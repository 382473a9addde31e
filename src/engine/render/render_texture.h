#pragma once
// Render textures: images that cameras draw into, and that materials and raw images then show.

#include <cstdint>

#include "engine/assets/asset.h"

namespace Engine {

class RenderTexture : public Asset {
  ORRIN_CLASS(RenderTexture, Asset);

 public:
  /// Throws `ArgumentError` for a size that is not positive or above `kMaxSize`.
  RenderTexture(int32_t width, int32_t height, int32_t depthBits = 24);
  ~RenderTexture() override;

  static constexpr int32_t kMaxSize = 8192;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t DepthBits() const { return depthBits_; }

  /// A texture of that size from the pool of temporary ones, reused once released; release it when done.
  static Ref<RenderTexture> GetTemporary(int32_t width, int32_t height, int32_t depthBits = 24);
  /// Gives a temporary texture back to the pool; anything else, or null, is ignored.
  static void ReleaseTemporary(const Ref<RenderTexture>& texture);
  /// Temporary textures currently handed out and waiting in the pool.
  static int32_t TemporaryInUse();
  static int32_t TemporaryPooled();

  /// What was last drawn into it, read back as RGBA8 pixels (top row first). Throws `StateError` without the
  /// drawing service.
  Ref<Texture> ReadPixels() const;

  /// The drawing service's objects for it; 0 until first drawn into.
  HOST_ONLY uint32_t& FramebufferHandle() { return framebuffer_; }
  HOST_ONLY uint32_t& ColorHandle() { return color_; }
  HOST_ONLY uint32_t& DepthHandle() { return depth_; }

 private:
  int32_t width_;
  int32_t height_;
  int32_t depthBits_;
  bool temporary_ = false;
  bool inUse_ = false;
  uint32_t framebuffer_ = 0;
  uint32_t color_ = 0;
  uint32_t depth_ = 0;
};

}  // namespace Engine
