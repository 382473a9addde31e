#pragma once
// BattleInput: turns a finished single touch on the battle scene into a tap, handed to a stack of tap handlers.
// The handler registered last sees the tap first, and one that reports the tap handled ends the walk.

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

class BattleComponentHub;

class BattleInput : public Engine::Component {
  ORRIN_CLASS(BattleInput, Component);

 public:
  /// Takes a tap's screen position in pixels; true means handled, stop here.
  using ClickHandler = Callback<bool(Engine::Vector2)>;

  BattleInput();
  ~BattleInput() override;

  /// Tap input of every battle scene; the scripts switch it.
  static inline bool s_EnableInput = true;

  /// Set in the template; tap handling does not read it.
  Ref<BattleComponentHub> hub;
  NOT_STORED List<ClickHandler> clickHandlers;

  void OnUpdate() override;
  /// A tap is the one active touch ending; a second finger, or any other phase, is no tap.
  void UpdateTouch();
  /// Pushes a handler; the same one may be pushed more than once.
  void RegisterOnClickHandler(ClickHandler handler);
  /// Removes the first entry equal to `handler`, if any.
  void DeregisterOnClickHandler(ClickHandler handler);
  /// Offers `pos` to the handlers from the newest to the oldest, until one takes it. A handler pushed during the
  /// walk waits for the next tap; one removed during it does not keep the older ones from their turn.
  void ExcuteOnClick(Engine::Vector2 pos);
};

}  // namespace Orrin::Battle
