#pragma once
// BattleCutsceneDialog: a cutscene of shots of spoken lines. Each line is typed out on its label, then waits for a
// tap, a timed advance or a choice on the panel shown after it; shots may open and close with an animation clip.
// While it plays it takes the battle taps for itself, and each line it starts reports its text key to the scripts
// through `BattleEvent.OnBattleDialog`.

#include <cstdint>

#include "battle/battle_input.h"
#include "battle/presentation/battle_cutscene.h"
#include "core/list.h"
#include "engine/animation/animation_clip.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/math/vector.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattleCutsceneDialog : public BattleCutscene {
  ORRIN_CLASS(BattleCutsceneDialog, BattleCutscene);

 public:
  struct Shot {
    ORRIN_VALUE(Shot);
    /// Opening and closing animations, sampled onto the cutscene's root.
    Ref<Engine::AnimationClip> fadeIn;
    Ref<Engine::AnimationClip> fadeOut;
    /// The lines in order; a line's label is shown while its line plays.
    List<Ref<Engine::Text>> scripts;
    /// Entry i, when present, is the choice panel shown after line i; may be shorter than `scripts`.
    List<Ref<Engine::SceneObject>> selection;
  };

  BattleCutsceneDialog() = default;

  /// Raise `OnBattleDialog` for every line.
  bool report = true;
  /// Seconds per typed character, and the pause after a line.
  float textSpeed = 0.05f;
  /// Seconds after which a line without a panel advances by itself.
  float autoNext = 3.0f;
  /// The continue marker, shown once a line is complete.
  Ref<Engine::Image> nextButton;
  List<Shot> shotList;
  /// A tap or a choice is pending.
  NOT_STORED bool signaled = false;
  NOT_STORED bool isPlaying = false;

  void Play() override;
  bool IsPlaying() override;
  /// Ends everything at once and withdraws the tap handler that playing added; labels and panels stay as they are.
  void Stop() override;
  /// Registers `OnClick` with the input.
  void CaptureInput(const Ref<BattleInput>& input) override;
  /// Removes one such registration.
  void ReleaseInput(const Ref<BattleInput>& input) override;
  /// A battle tap: the dialog's, and no other handler's.
  bool OnClick(Engine::Vector2 position);
  /// A choice button of a selection panel.
  void OnSelect();
  void Signal();
  /// A tap is pending; `reset` consumes it.
  bool CheckInput(bool reset);

  Engine::Routine PlayWork();
  Engine::Routine PlayShot(Shot shot);
  /// The typewriter: one character per `textSpeed`, the whole line on a tap.
  Engine::Routine ShowTextOneByOne(Ref<Engine::Text> text);
  Engine::Routine WaitForAutoNext();
  Engine::Routine WaitForSelection(Ref<Engine::SceneObject> panel);
  Engine::Routine PlayAnimation(Ref<Engine::AnimationClip> clip);

 private:
  HOST_ONLY BattleInput::ClickHandler Handler();

  /// The input that playing registered with, while the registration stands.
  NOT_STORED Ref<BattleInput> registered_;
};

}  // namespace Orrin::Battle
