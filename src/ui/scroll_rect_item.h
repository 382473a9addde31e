#pragma once
// ScrollRectItem: a view with named object slots. Scripts look its slots up by name or by 1-based position; it
// serves as the row of a scrolling table and as the named-asset table of a script component.
//
//   local icon = item:Get("icon")     -- or item:Get(1)

#include <cstdint>
#include <string>

#include "core/any.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace UI::CanvasExtend {

using namespace Orrin;

class ScrollRectItem : public Engine::Component {
  ORRIN_CLASS(ScrollRectItem, Engine::Component);

 public:
  ScrollRectItem() = default;

  /// The slot names, in slot order, parallel to `monos`.
  List<std::string> names;
  /// The slot contents, authored on the template.
  List<Ref<Engine::EngineObject>> monos;
  /// The view's rectangle; its own when unset at start.
  Ref<Engine::RectTransform> rectTransform;
  /// Free slots for the scripts.
  List<Ref<Engine::SceneObject>> refers;
  Any data;
  float fdata = 0.0f;
  /// Called by `Deliver` with an event name and this view; cleared when the view is destroyed.
  Callback<void(std::string, Ref<ScrollRectItem>)> InvokeFunc;

  /// The slot of that name, or null with a warning.
  Ref<Engine::EngineObject> Get(const std::string& name);
  /// The slot at the 1-based `index`, or null with a warning.
  Ref<Engine::EngineObject> Get(int32_t index);
  void Deliver(const std::string& eName);
  /// The number of slots.
  PROPERTY int32_t GetLength();

  void OnStart() override;
  void OnDestroy() override;

 private:
  /// Logs that `key` names no slot.
  HOST_ONLY void NotFound(const std::string& key);
};

}  // namespace UI::CanvasExtend
