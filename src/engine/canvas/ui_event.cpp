/*
 * Raises a widget's events: Invoke in each event class calls the authored listeners by method name
 * through RaiseAuthored, then the run-time ones in listeners_. A std::exception from an authored
 * call is logged and goes no further, so the run-time listeners still get their turn.
 */
#include "engine/canvas/ui_event.h"

#include <exception>
#include <vector>

#include "core/log.h"
#include "core/registry_call.h"

namespace Engine {

void UiEventBase::RaiseAuthored(std::span<const Any> arguments) const {
  std::vector<UiListener> listeners;
  // Copied first, since a called method may change authored and upset a loop over it.
  for (const UiListener& listener : authored) listeners.push_back(listener);
  for (const UiListener& listener : listeners) {
    if (!listener.target || listener.method.empty()) continue;
    try {
      Reflect::Call(listener.target, listener.method, arguments);
    } catch (const std::exception& error) {
      LogError("UI event: " + listener.method + " failed: " + error.what());
    }
  }
}

void UiEvent::Invoke() {
  // A listener may drop the last other reference, yet listeners_ is read after the authored calls.
  Ref<UiEvent> keep(this);
  RaiseAuthored({});
  listeners_.Raise();
}

void UiEventBool::Invoke(bool value) {
  Ref<UiEventBool> keep(this);
  Any argument(value);
  RaiseAuthored({&argument, 1});
  listeners_.Raise(value);
}

void UiEventFloat::Invoke(float value) {
  Ref<UiEventFloat> keep(this);
  Any argument(value);
  RaiseAuthored({&argument, 1});
  listeners_.Raise(value);
}

void UiEventVector2::Invoke(Vector2 value) {
  Ref<UiEventVector2> keep(this);
  RaiseAuthored({});
  listeners_.Raise(value);
}

void UiEventText::Invoke(const std::string& value) {
  Ref<UiEventText> keep(this);
  Any argument(value);
  RaiseAuthored({&argument, 1});
  listeners_.Raise(value);
}

}  // namespace Engine
