/*
 * Polls the touch state on each update and turns the end of a lone touch into a call down the list
 * of registered handlers. Registering and removing edit that list, while a tap walks a copy of it.
 */
#include "battle/battle_input.h"

#include <vector>

#include "battle/battle_component_hub.h"
#include "engine/input/input.h"

namespace Orrin::Battle {

BattleInput::BattleInput() = default;
BattleInput::~BattleInput() = default;

void BattleInput::OnUpdate() {
  HOOK(OnUpdate);
  if (s_EnableInput) UpdateTouch();
}

void BattleInput::UpdateTouch() {
  HOOK(UpdateTouch);
  if (Engine::Input::TouchCount() != 1) return;
  const Engine::Touch touch = Engine::Input::GetTouch(0);
  if (touch.phase == Engine::TouchPhase::Ended) ExcuteOnClick(touch.position);
}

void BattleInput::RegisterOnClickHandler(ClickHandler handler) {
  HOOK(RegisterOnClickHandler, handler);
  clickHandlers.Add(std::move(handler));
}

void BattleInput::DeregisterOnClickHandler(ClickHandler handler) {
  HOOK(DeregisterOnClickHandler, handler);
  const int32_t at = clickHandlers.IndexOf(handler);
  // The oldest of several equal entries goes, so a handler pushed twice keeps its newer place.
  if (at >= 0) clickHandlers.RemoveAt(at);
}

void BattleInput::ExcuteOnClick(Engine::Vector2 pos) {
  HOOK(ExcuteOnClick, pos);
  // The walk runs over the stack as the tap found it, so handlers may push or remove handlers meanwhile.
  std::vector<ClickHandler> stack;
  for (int32_t i = 0; i < clickHandlers.Count(); ++i) stack.push_back(clickHandlers[i]);
  // With A, B and C pushed in that order, C is asked first; if B returns true, A is not asked.
  for (auto handler = stack.rbegin(); handler != stack.rend(); ++handler)
    if (*handler && (*handler)(pos)) return;
}

}  // namespace Orrin::Battle
