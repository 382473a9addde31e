/*
 * Runs the picture sequence as one routine that awaits a second routine for each picture. The two
 * share `curIndex`: a tap advances it in `ShowNext`, a time-out advances it in `ShowImage`. A tap
 * also leaves `signaled` for the waiting picture to consume, except on the last picture, where a
 * fade and a delayed `Stop` end the cutscene instead.
 */
#include "battle/presentation/battle_cutscene_cartoon.h"

#include "base/switches.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/tween.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "ui/assets/sprite_switcher.h"

namespace Orrin::Battle {

namespace {
constexpr int32_t kChineseSprite = 0;
constexpr int32_t kOtherSprite = 1;
}  // namespace

bool BattleCutsceneCartoon::IsChinese() const {
  std::optional<std::string> language = Common::GameSchemeProxy::Lang::GetUseLang();
  return language && *language == kChinese;
}

int32_t BattleCutsceneCartoon::PictureCount() const { return zh_texs.IsNull() ? 0 : zh_texs.Count(); }

void BattleCutsceneCartoon::Play() {
  HOOK(Play);
  if (!isPlaying) StartRoutine(PlayWork());
}

bool BattleCutsceneCartoon::IsPlaying() {
  HOOK(IsPlaying);
  return isPlaying;
}

void BattleCutsceneCartoon::Stop() {
  HOOK(Stop);
  // Cutting the routines keeps `PlayWork` from reaching its own last line, so the flag has to be
  // cleared here.
  StopAllRoutines();
  isPlaying = false;
}

bool BattleCutsceneCartoon::CheckInput(bool reset) {
  HOOK(CheckInput, reset);
  bool tapped = signaled;
  if (tapped && reset) signaled = false;
  return tapped;
}

void BattleCutsceneCartoon::ShowNext() {
  HOOK(ShowNext);
  ++curIndex;
  if (curIndex >= PictureCount()) {
    // The last picture stays until the delayed stop: no signal for the running picture.
    if (cg) Engine::Tween::FadeGroupTo(cg, endAlpha, fadeOutTime);
    CallLater("Stop", fadeOutTime);
  } else {
    signaled = true;
  }
}

Engine::Routine BattleCutsceneCartoon::PlayWork() {
  HOOK_ROUTINE(PlayWork);
  isPlaying = true;
  cg = image ? image->Owner()->FindComponent<Engine::CanvasGroup>() : nullptr;
  if (nextImage) nextImage->Switch(IsChinese() ? kChineseSprite : kOtherSprite);
  int32_t pictures = PictureCount();
  for (int32_t shown = 0; shown < pictures; ++shown) {
    if (cg) {
      cg->SetAlpha(startAlpha);
      Engine::Tween::FadeGroupTo(cg, 1.0f, fadeInTime);
    }
    Engine::Routine picture = ShowImage();
    co_await std::move(picture);
    // With three pictures, the time-out of the third makes `curIndex` 3 and starts the closing
    // fade. The fade is awaited so that `isPlaying` stays true until it is over.
    if (cg && curIndex >= pictures) {
      Engine::Tween::FadeGroupTo(cg, endAlpha, fadeOutTime);
      co_await Engine::Seconds(fadeOutTime);
    }
  }
  isPlaying = false;
}

Engine::Routine BattleCutsceneCartoon::ShowImage() {
  HOOK_ROUTINE(ShowImage);
  int32_t shown = en_texs.IsNull() ? 0 : en_texs.Count();
  // `en_texs` bounds the Chinese set too: with 5 pictures in `zh_texs` and 3 in `en_texs`, indexes
  // 3 and 4 are counted but not shown.
  if (curIndex >= PictureCount() || curIndex >= shown) {
    ++curIndex;
    co_return;
  }
  image->SetTexture(IsChinese() ? zh_texs[curIndex] : en_texs[curIndex]);
  float timer = 0.0f;
  while (true) {
    if (timer >= waitTime) {
      ++curIndex;
      co_return;
    }
    if (CheckInput(true)) co_return;  // the tap has advanced the index already
    co_await Engine::NextFrame();
    timer += Engine::Time::DeltaTime();
  }
}

}  // namespace Orrin::Battle
