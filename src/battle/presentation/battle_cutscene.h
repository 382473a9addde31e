#pragma once
// BattleCutscene: the base of the players of in-battle cutscenes (picture sequence, speaker dialog, narration). The
// cutscene episode instantiates a cutscene template, hands its player the battle player, lets it take the battle
// input, calls `Play`, asks `IsPlaying` until it turns false (or calls `Stop`), gives the input back and destroys the
// instance.

#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

class BattleCutscene : public Engine::Component {
  ORRIN_CLASS(BattleCutscene, Component);

 public:
  BattleCutscene() = default;

  /// Set by the cutscene episode before `Play`; the battle input is its hub's.
  Ref<BattlePlayer> player;

  virtual void Play();
  virtual bool IsPlaying();
  virtual void Stop();
  /// Switches the battle input off, so that it dispatches no taps while the cutscene plays.
  virtual void CaptureInput(const Ref<BattleInput>& input);
  /// Switches it on again.
  virtual void ReleaseInput(const Ref<BattleInput>& input);

  /// The template's texts in the language in use, then its font sizes.
  void LocalizeText();

 protected:
  /// The battle input of the player's hub, or null.
  HOST_ONLY Ref<BattleInput> BattleTapInput() const;

  void OnCreate() override;
};

}  // namespace Orrin::Battle
