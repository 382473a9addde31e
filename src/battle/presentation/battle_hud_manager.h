#pragma once

#include <cstdint>

#include "battle/battle_component.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_style.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

/// Which half of the HUD canvas a HUD sits in, by its local y.
enum class AreaType : int32_t { Area_Up = 0, Area_Down = 1 };

/// The HUD canvas's manager: the list of HUDs, which register themselves when they are created, their fitting to
/// screens taller than the reference layout, and the colour, alpha, clear and reset calls fanned out to them.
class BattleHudManager : public BattleComponent {
  ORRIN_CLASS(BattleHudManager, BattleComponent);

 public:
  BattleHudManager() = default;

  Ref<BattleHudStyle> style;
  NOT_STORED List<Ref<BattleHud>> huds;
  /// The fade-in level; the manager only ever raises it.
  float alpha = 0.0f;

  /// Appends, without a duplicate check.
  void RegisterHud(const Ref<BattleHud>& hud);
  void SetBarColor(Engine::Color color);
  void SetAlpha(float alpha);
  /// Fades the bars in from `alpha` to 1.
  void FadeInBar();
  Engine::Routine FadeInBarWork();

  void InitializeAfterLoad() override;
  void Clear() override;
  /// Shows the HUDs that have a record at alpha 1 and redraws them; hides the others.
  void Reset() override;
  /// Hides the dead participant's HUD.
  void NotifyDead(const Ref<Role>& role) override;
  AreaType GetAreaType(const Ref<Engine::Transform>& hud);
  /// Moves the upper HUDs up and the lower ones down by half the height the canvas has over its reference
  /// resolution (less a notch on top), and returns that offset. Called once by the scene hub when it starts.
  float MatchingScreen();

  /// Joins the hub and hands it the canvas scaler.
  void OnCreate() override;
};

}  // namespace Orrin::Battle
