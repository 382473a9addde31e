#pragma once
// BattleComponent: the base of every manager of a battle scene. A manager finds the scene's hub on its own object
// or above it when it is created and joins the hub's list; from then on the battle reaches it only through the
// hub, which calls each lifecycle operation on every manager in the order they joined.

#include "core/reflect.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

class BattleComponentHub;
class Role;

class BattleComponent : public Engine::Component {
  ORRIN_CLASS(BattleComponent, Component);

 public:
  BattleComponent();
  ~BattleComponent() override;

  /// The hub of the scene this manager belongs to; null when it was created outside one.
  Ref<BattleComponentHub> hub;

  /// Joins the nearest hub on this object or above it. A manager that overrides this calls it first, so that the
  /// hub's order is the order in which the managers were created.
  void OnCreate() override;

  /// Every loading task of the battle has loaded.
  virtual void InitializeAfterLoad();
  /// The battle is being cleared.
  virtual void Clear();
  /// Offered to scripts; the hub never calls it.
  virtual void UpdateScaler(Engine::ScreenMatchMode mode);
  /// The battle is about to be played again.
  virtual void Reset();
  /// The layout template is in place under the player.
  virtual void LayoutLoaded();
  /// A participant has died.
  virtual void NotifyDead(const Ref<Role>& role);
  virtual void NotifyBattleBegin();
  virtual void NotifyBattleEnd();
};

}  // namespace Orrin::Battle
