#pragma once
// BattleCutsceneCartoon: a cutscene of pictures shown one at a time, each fading in and staying until a tap on the
// template's next-picture control or a time-out, in the language's own set; the last fades out.

#include <cstdint>

#include "battle/presentation/battle_cutscene.h"
#include "core/list.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/scene/routine.h"
#include "ui/assets/sprite_switcher.h"

namespace Orrin::Battle {

class BattleCutsceneCartoon : public BattleCutscene {
  ORRIN_CLASS(BattleCutsceneCartoon, BattleCutscene);

 public:
  /// The language whose pictures are `zh_texs`; every other language shows `en_texs`.
  static constexpr const char* kChinese = "zh";

  BattleCutsceneCartoon() = default;

  /// The longest a picture stays without a tap, in scaled seconds.
  float waitTime = 8.0f;
  float fadeInTime = 0.5f;
  float fadeOutTime = 0.5f;
  /// The opacity each picture fades in from, and the one the last fades out to.
  float startAlpha = 0.3f;
  float endAlpha = 0.1f;
  Ref<Engine::RawImage> image;
  /// The next-picture control's picture: sprite 0 in Chinese, 1 otherwise.
  Ref<UI::SpriteSwitcher> nextImage;
  List<Ref<Engine::Texture>> zh_texs;
  List<Ref<Engine::Texture>> en_texs;
  NOT_STORED int32_t curIndex = 0;
  /// A tap asked for the next picture.
  NOT_STORED bool signaled = false;
  /// The canvas group on the image's object, whose alpha fades the pictures.
  NOT_STORED Ref<Engine::CanvasGroup> cg;
  NOT_STORED bool isPlaying = false;

  void Play() override;
  bool IsPlaying() override;
  void Stop() override;
  /// The next-picture control's tap: the next picture, or after the last the fade-out and a delayed `Stop`.
  void ShowNext();
  /// A tap is pending; `reset` consumes it.
  bool CheckInput(bool reset);

  Engine::Routine PlayWork();
  Engine::Routine ShowImage();

 private:
  HOST_ONLY bool IsChinese() const;
  HOST_ONLY int32_t PictureCount() const;
};

}  // namespace Orrin::Battle
