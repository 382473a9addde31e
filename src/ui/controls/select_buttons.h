#pragma once
// Two buttons that act on the press itself and show one of two sprites on their target image: `SelectButton`
// flips between selected and not with each press, `ClickButton` just clicks. Neither runs the base's press
// handling, so they take no pressed tint.

#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/image.h"
#include "engine/canvas/selectable.h"

namespace Orrin::UI {

class SelectButton : public Engine::Selectable {
  ORRIN_CLASS(SelectButton, Engine::Selectable);

 public:
  class SelectEvent : public Engine::UiEvent {
    ORRIN_CLASS(SelectEvent, Engine::UiEvent);

   public:
    SelectEvent() = default;
  };
  class UnSelectEvent : public Engine::UiEvent {
    ORRIN_CLASS(UnSelectEvent, Engine::UiEvent);

   public:
    UnSelectEvent() = default;
  };

  SelectButton();

  Ref<Engine::Sprite> selectedSprite;
  Ref<Engine::Sprite> unSelectedSprite;
  Ref<SelectEvent> m_OnSelect;
  Ref<UnSelectEvent> m_UnSelect;
  bool m_Selected = false;

  PROPERTY Ref<SelectEvent> GetonSelect();
  PROPERTY void SetonSelect(const Ref<SelectEvent>& value);
  PROPERTY Ref<UnSelectEvent> GetonUnSelect();
  PROPERTY void SetonUnSelect(const Ref<UnSelectEvent>& value);

  /// Marks it selected, shows `selectedSprite` as the target image's override sprite, then raises `onSelect`.
  /// It hides, and does not replace, the base's selection by the event system.
  void Select();
  void UnSelect();

  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
};

class ClickButton : public Engine::Selectable {
  ORRIN_CLASS(ClickButton, Engine::Selectable);

 public:
  class ClickEvent : public Engine::UiEvent {
    ORRIN_CLASS(ClickEvent, Engine::UiEvent);

   public:
    ClickEvent() = default;
  };

  ClickButton();

  Ref<Engine::Sprite> selectedSprite;
  Ref<Engine::Sprite> unSelectedSprite;
  Ref<ClickEvent> m_OnClick;

  PROPERTY Ref<ClickEvent> GetonClick();
  PROPERTY void SetonClick(const Ref<ClickEvent>& value);

  /// Only shows `selectedSprite` as the override sprite: no state, no event.
  void Select();
  void UnSelect();

  void OnPointerDown(const Ref<Engine::PointerEvent>& event) override;
};

}  // namespace Orrin::UI
