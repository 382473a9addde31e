/*
 * Advances a tap code by at most one step per poll and forwards language requests to whichever
 * callbacks are set. Check reads the press of the current frame, compares its third of the screen
 * with the next expected key, and keeps its progress in rate and lastTime between polls. The
 * language methods hold no state of their own and do nothing, or return null, while their callback
 * is empty.
 */
#include "base/switches.h"

#include "engine/input/input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Base {

namespace {

/// Where a press went down this frame: a touch that began, else a mouse button that went down.
std::optional<Engine::Vector2> PressThisFrame() {
  for (const Engine::Touch& touch : Engine::Input::Touches()) {
    if (touch.phase == Engine::TouchPhase::Began) return touch.position;
  }
  for (const auto button : {Engine::MouseButton::Left, Engine::MouseButton::Right, Engine::MouseButton::Middle}) {
    if (Engine::Input::MouseButtonWentDown(button)) return Engine::Input::MousePosition();
  }
  return std::nullopt;
}

}  // namespace

DebugSecret::DebugSecret(List<int32_t> code) : keys(std::move(code)) {}

bool DebugSecret::Check() {
  HOOK(Check);
  // Completion is noticed on the poll after the last matching tap and needs no new press. An empty
  // code matches on the first poll. Returning here also keeps keys[rate] in range below.
  if (rate >= keys.Count()) {
    matched = true;
    return matched;
  }
  const std::optional<Engine::Vector2> press = PressThisFrame();
  if (!press) return matched;
  const float now = Engine::Time::Real();
  // The first step has no predecessor to be late for. A tap past the window only sets progress
  // back to zero; it is not tried as the first step itself.
  if (rate > 0 && now - lastTime >= kStepWindowSeconds) {
    if (now - lastTime > kStepWindowSeconds) rate = 0;
    return matched;
  }
  const float width = static_cast<float>(Engine::Input::ScreenWidth());
  if (width <= 0.0f) return matched;
  // At width 1920, x = 700 gives 2100 / 1920 = 1.09, cut to 1, plus 1 = 2, the middle third.
  const int32_t third = static_cast<int32_t>(press->x * static_cast<float>(kThirds) / width) + 1;
  if (third == keys[rate]) {
    ++rate;
    lastTime = now;
  }
  return matched;
}

void DebugSecret::Reset() {
  HOOK(Reset);
  matched = false;
  rate = 0;
}

bool DebugSecret::IsChecked() {
  HOOK(IsChecked);
  return matched;
}

}  // namespace Orrin::Base

namespace Orrin::Common {

std::optional<std::string> GameSchemeProxy::Lang::Get(int32_t key, std::optional<std::string> lang,
                                                      std::optional<std::string> defaultString) {
  HOOK_STATIC(Get, key, lang, defaultString);
  if (!OnGetLang) return std::nullopt;
  return OnGetLang(key, std::move(lang), std::move(defaultString));
}

std::optional<std::string> GameSchemeProxy::Lang::GetUseLang() {
  HOOK_STATIC(GetUseLang);
  if (!OnGetUseLang) return std::nullopt;
  return OnGetUseLang();
}

void GameSchemeProxy::LangUtil::TranslateSceneObject(const Ref<Engine::SceneObject>& sceneObject) {
  HOOK_STATIC(TranslateSceneObject, sceneObject);
  // The callback returns a text, which is dropped here.
  if (OnTranslateSceneObject) OnTranslateSceneObject(sceneObject);
}

void GameSchemeProxy::LangUtil::SetFontSize(const Ref<Engine::SceneObject>& sceneObject) {
  HOOK_STATIC(SetFontSize, sceneObject);
  if (OnSetFontSize) OnSetFontSize(sceneObject);
}

}  // namespace Orrin::Common
