#pragma once
// UI events: what buttons, toggles, sliders and scroll views raise. Listeners come in two kinds, raised in this
// order: authored ones, stored with the widget (a target object and the name of a method to call on it, through
// the class registry, so a script's replacement of the method runs too), and run-time ones added by code.

#include <string>

#include "core/event.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/engine.h"
#include "engine/math/vector.h"
#include "engine/scene/engine_object.h"

namespace Engine {

/// An authored listener: `method` of `target`, called with the event's argument when it has one.
struct UiListener {
  ORRIN_VALUE(UiListener);

  Ref<EngineObject> target;
  std::string method;
};

/// What the event classes share: the authored listeners and their calls by name.
class UiEventBase : public Object {
  ORRIN_CLASS(UiEventBase, Object);

 public:
  List<UiListener> authored;
  /// Authored listeners plus run-time ones.
  virtual int32_t ListenerCount() const = 0;
  /// Removes the run-time listeners; authored ones stay.
  virtual void RemoveAllListeners() = 0;

 protected:
  UiEventBase() = default;
  /// Calls each authored listener; one that fails is logged and the rest still run.
  void RaiseAuthored(std::span<const Any> arguments) const;
};

/// An event without an argument.
class UiEvent : public UiEventBase {
  ORRIN_CLASS(UiEvent, UiEventBase);

 public:
  UiEvent() = default;
  void AddListener(Callback<void()> listener) { listeners_.Add(std::move(listener)); }
  /// Removes the last registration of an equal listener; authored ones stay.
  void RemoveListener(const Callback<void()>& listener) { listeners_.Remove(listener); }
  void RemoveAllListeners() override { listeners_.Clear(); }
  int32_t ListenerCount() const override { return authored.Count() + listeners_.Count(); }
  void Invoke();

 private:
  Event<void()> listeners_;
};

class UiEventBool : public UiEventBase {
  ORRIN_CLASS(UiEventBool, UiEventBase);

 public:
  UiEventBool() = default;
  void AddListener(Callback<void(bool)> listener) { listeners_.Add(std::move(listener)); }
  void RemoveListener(const Callback<void(bool)>& listener) { listeners_.Remove(listener); }
  void RemoveAllListeners() override { listeners_.Clear(); }
  int32_t ListenerCount() const override { return authored.Count() + listeners_.Count(); }
  void Invoke(bool value);

 private:
  Event<void(bool)> listeners_;
};

class UiEventFloat : public UiEventBase {
  ORRIN_CLASS(UiEventFloat, UiEventBase);

 public:
  UiEventFloat() = default;
  void AddListener(Callback<void(float)> listener) { listeners_.Add(std::move(listener)); }
  void RemoveListener(const Callback<void(float)>& listener) { listeners_.Remove(listener); }
  void RemoveAllListeners() override { listeners_.Clear(); }
  int32_t ListenerCount() const override { return authored.Count() + listeners_.Count(); }
  void Invoke(float value);

 private:
  Event<void(float)> listeners_;
};

/// Its authored listeners are called without the value: stored listeners take no position argument.
class UiEventVector2 : public UiEventBase {
  ORRIN_CLASS(UiEventVector2, UiEventBase);

 public:
  UiEventVector2() = default;
  void AddListener(Callback<void(Vector2)> listener) { listeners_.Add(std::move(listener)); }
  void RemoveListener(const Callback<void(Vector2)>& listener) { listeners_.Remove(listener); }
  void RemoveAllListeners() override { listeners_.Clear(); }
  int32_t ListenerCount() const override { return authored.Count() + listeners_.Count(); }
  void Invoke(Vector2 value);

 private:
  Event<void(Vector2)> listeners_;
};

class UiEventText : public UiEventBase {
  ORRIN_CLASS(UiEventText, UiEventBase);

 public:
  UiEventText() = default;
  void AddListener(Callback<void(std::string)> listener) { listeners_.Add(std::move(listener)); }
  void RemoveListener(const Callback<void(std::string)>& listener) { listeners_.Remove(listener); }
  void RemoveAllListeners() { listeners_.Clear(); }
  int32_t ListenerCount() const override { return authored.Count() + listeners_.Count(); }
  void Invoke(const std::string& value);

 private:
  Event<void(std::string)> listeners_;
};

}  // namespace Engine
