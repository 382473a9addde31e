#pragma once
// Speech and static bubbles: the authored curves and templates, the speech bubble that sizes its frame to its text
// and plays its curves before destroying itself, and the static label of one slot.

#include <cstdint>
#include <optional>
#include <string>

#include "battle/battle_random.h"
#include "battle/presentation/battle_introduction_bubble.h"
#include "battle/presentation/bubble_style.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::Battle {

class BattleTalkingBubbleManager;
class BattleTalkingBubble;

/// How a speech bubble grows and fades over its life.
class BattleTalkingBubbleStyle : public Engine::DataAsset {
  ORRIN_CLASS(BattleTalkingBubbleStyle, Engine::DataAsset);

 public:
  BattleTalkingBubbleStyle() = default;

  /// Scale factor over time.
  Engine::Curve scale;
  /// Alpha over time.
  Engine::Curve alpha;
};

/// The bubble templates of a battle scene and the camp emblems of introduction bubbles.
class BattleTalkingBubbleCollection : public Engine::DataAsset {
  ORRIN_CLASS(BattleTalkingBubbleCollection, Engine::DataAsset);

 public:
  BattleTalkingBubbleCollection() = default;

  List<Ref<BattleTalkingBubble>> bubbles;
  List<Ref<BattleIntroductionBubble>> introductionBubbles;
  /// Camp id n (from 1) uses entry n - 1.
  List<Ref<Engine::Sprite>> camps;
  /// Scratch space of the speech template choice.
  NOT_STORED List<Ref<BattleTalkingBubble>> temp;

  void OnEnable();
  /// One of the speech templates whose style fits, drawn from the battle's seeded source (also when only one
  /// fits, so that a replay draws the same numbers); null when none fits.
  Ref<BattleTalkingBubble> SelectTalkingBubble(int32_t style, const Ref<BattleRandom>& random);
  /// The first introduction template whose style fits, or null.
  Ref<BattleIntroductionBubble> SelectIntroductionBubble(int32_t style);
  /// Null for an id outside 1 to the number of camps.
  Ref<Engine::Sprite> GetSpriteByCampID(int32_t id);
};

/// A speech bubble: a copy of its template that lives as long as its style's curves.
class BattleTalkingBubble : public Engine::Component {
  ORRIN_CLASS(BattleTalkingBubble, Engine::Component);

 public:
  BattleTalkingBubble() = default;

  Ref<BattleTalkingBubbleManager> manager;
  /// The widest text line, in canvas units, before it wraps.
  float maxWidth = 200.0f;
  BubbleStyle style = BubbleStyle::TopLeft;
  /// The frame: its own image, and the first text label under it.
  NOT_STORED Ref<Engine::Image> image;
  NOT_STORED Ref<Engine::Text> text;

  /// Starts `Play`.
  void Show(const std::string& content);
  /// Asks the font for the glyphs, sizes the frame to the text a frame later, plays the curves, then destroys
  /// the bubble.
  Engine::Routine Play(std::string content);
  /// The text's size when wrapped at `maxWidth`, from the glyphs' advances.
  Engine::Vector2 DeterminSize(const std::string& content);
  static Engine::Color SetAlpha(Engine::Color color, float alpha);
  /// The alpha of the frame and of the text.
  void SetAlpha(float alpha);
  void SetScale(float factor, Engine::Vector3 snapshot);

  void OnCreate() override;
};

/// A fixed label of one slot whose text the scripts supply when the layout is loaded.
class BattleStaticBubble : public Engine::Component {
  ORRIN_CLASS(BattleStaticBubble, Engine::Component);

 public:
  BattleStaticBubble() = default;

  Ref<BattleTalkingBubbleManager> manager;
  /// What the scripts are asked about.
  int32_t bubbleId = 0;
  NOT_STORED Ref<Engine::Image> image;
  NOT_STORED Ref<Engine::Text> text;

  /// A text shows the bubble with it, even an empty one; none hides it.
  void Show(const std::optional<std::string>& content);

  void OnCreate() override;
};

}  // namespace Orrin::Battle
