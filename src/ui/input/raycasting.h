#pragma once
// What decides which parts of a screen take the pointer: a canvas raycaster with one switch that swallows every
// hit, an invisible graphic that only catches hits, a component that hands a click on to everything beneath it,
// and a holder of one script callback.

#include <cstdint>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/mesh_builder.h"

namespace Orrin::UI {

/// The canvas's graphic raycaster, with `BlockAll` to switch all of them off at once.
class GRaycaster : public Engine::GraphicRaycaster {
  ORRIN_CLASS(GRaycaster, Engine::GraphicRaycaster);

 public:
  enum class BlockingObjects : int32_t { None = 0, TwoD = 1, ThreeD = 2, All = 3 };

  GRaycaster() = default;

  /// While true, no `GRaycaster` reports a hit.
  static bool BlockAll;
  /// Kept for the content: no scene object blocks a hit, whatever it says.
  BlockingObjects m_BlockingObjects = BlockingObjects::None;
  /// Layers for the blocking test, which is not made; all by default.
  int32_t m_BlockingMask = -1;

  /// The canvas on this object, looked up on first use.
  PROPERTY Ref<Engine::Canvas> Getcanvas();
  PROPERTY bool GetignoreReversedGraphics();
  PROPERTY void SetignoreReversedGraphics(bool value);
  PROPERTY BlockingObjects GetblockingObjects();
  PROPERTY void SetblockingObjects(BlockingObjects value);

  void Raycast(const Ref<Engine::PointerEvent>& event, List<Engine::RaycastResult> results) override;

 private:
  Ref<Engine::Canvas> m_Canvas;
};

/// A graphic that draws nothing and is hit wherever its rectangle is.
class Empty4Raycast : public Engine::Graphic {
  ORRIN_CLASS(Empty4Raycast, Engine::Graphic);

 public:
  Empty4Raycast() = default;

 protected:
  NO_HOOK void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
};

/// Hands a click on it to every other object under the pointer that handles clicks itself.
class UIEventPass : public Engine::Component, public Engine::IPointerClickHandler {
  ORRIN_CLASS(UIEventPass, Engine::Component);

 public:
  UIEventPass() = default;

  /// True while this one hands a click on.
  bool hasPassedEvent = false;

  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;
  /// Sends the click to each other hit object, without bubbling to their parents. A click that some
  /// `UIEventPass` is already handing on is not handed on again, so stacked ones click what lies below once.
  void PassEvent(const Ref<Engine::PointerEvent>& event);
};

/// Holds one callback for the scripts; nothing here calls it.
class InputHandler : public Engine::Component {
  ORRIN_CLASS(InputHandler, Engine::Component);

 public:
  using OnHandler = Callback<void()>;

  InputHandler() = default;

  OnHandler onHandler;
};

}  // namespace Orrin::UI
