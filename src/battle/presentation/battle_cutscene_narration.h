#pragma once
// BattleCutsceneNarration: a cutscene of shots of text lines that appear one after another and stay, each fading
// in, floating in or typed out, some waiting for a tap or a time-out. Each line it starts reports its text key to
// the scripts through `BattleEvent.OnBattleDialog`. Its `Stop` is the base's, which does nothing; `Skip` ends it.

#include <cstdint>

#include "battle/battle_input.h"
#include "battle/presentation/battle_cutscene.h"
#include "core/list.h"
#include "engine/animation/animation_clip.h"
#include "engine/canvas/text.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/scene/routine.h"

namespace Orrin::Battle {

class BattleCutsceneNarration : public BattleCutscene {
  ORRIN_CLASS(BattleCutsceneNarration, BattleCutscene);

 public:
  /// How a line appears; the first flag set wins, in this order.
  enum class AnimationStyle : int32_t {
    FadeIn = 1,
    Flow = 2,
    Type = 4,
  };

  struct Script {
    ORRIN_VALUE(Script);
    AnimationStyle style = AnimationStyle::FadeIn;
    Ref<Engine::Text> txt;
    /// After its animation the line waits for a tap or `autoNext`.
    bool needClick = false;
  };

  struct Shot {
    ORRIN_VALUE(Shot);
    List<Script> scripts;
  };

  BattleCutsceneNarration() = default;

  /// Raise `OnBattleDialog` for every line.
  bool report = true;
  /// The vertical anchored position of a Flow line over time.
  Engine::Curve posy;
  /// The opacity of a FadeIn or Flow line over time.
  Engine::Curve alpha;
  /// Seconds per typed character.
  float textSpeed = 0.05f;
  /// The longest pause of a line that waits for a tap.
  float autoNext = 3.0f;
  /// The pause after the last shot.
  float waitTime = 0.0f;
  List<Shot> shotList;
  NOT_STORED bool signaled = false;
  /// The clock shared by the animations, the pauses and the final wait.
  NOT_STORED float timeElapsed = 0.0f;
  NOT_STORED bool isPlaying = false;

  void Play() override;
  bool IsPlaying() override;
  /// Ends the narration at once.
  void Skip();
  void CaptureInput(const Ref<BattleInput>& input) override;
  void ReleaseInput(const Ref<BattleInput>& input) override;
  /// A battle tap: the narration's, and no other handler's.
  bool OnClick(Engine::Vector2 position);
  void Signal();
  /// A tap is pending; `reset` consumes it.
  bool CheckInput(bool reset);

  Engine::Routine PlayWork();
  Engine::Routine PlayShot(Shot shot);
  Engine::Routine ShowTextOneByOne(Script script);
  /// Samples a clip onto the narration's root from time 0 to its length, a frame at a time.
  Engine::Routine PlayAnimation(Ref<Engine::AnimationClip> clip);

 private:
  /// The end of a FadeIn or Flow animation: the later of the two curves' last keys.
  HOST_ONLY float AnimationEnd() const;
  HOST_ONLY BattleInput::ClickHandler Handler();
};

}  // namespace Orrin::Battle
