#pragma once
// The bubble that a tap on an actor opens: name, star label, camp emblem and two introduction lines; a further
// tap turns it into the actor's words, and the next closes it. A third face shows only a tip inviting a tap.

#include <cstdint>
#include <string>

#include "battle/presentation/battle_bubble_data.h"
#include "battle/presentation/bubble_style.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class BattleTalkingBubbleManager;

/// The wording and colour of one star level's label.
struct BubbleStarInfo {
  ORRIN_VALUE(BubbleStarInfo);

  /// Text id, looked up through the scripts' language callback.
  int32_t langKey = 0;
  Engine::Color color;
};

/// The authored size and position of one frame, restored when the bubble closes.
class BubbleInfo : public Object {
  ORRIN_CLASS(BubbleInfo, Object);

 public:
  BubbleInfo() = default;
  BubbleInfo(Engine::Vector2 size, Engine::Vector3 position) : sizeDelta(size), localPosition(position) {}

  Engine::Vector2 sizeDelta;
  Engine::Vector3 localPosition;
};

class BattleIntroductionBubble : public Engine::Component {
  ORRIN_CLASS(BattleIntroductionBubble, Engine::Component);

 public:
  /// The bubble's faces.
  enum class BubbleState : int32_t {
    STATE_UNKNOWN = 0,
    STATE_INTRADUCTION = 1,
    STATE_TALKING = 2,
    STATE_TIPS_CLICK = 3,
  };

  BattleIntroductionBubble();

  /// Set by the bubble manager while shown.
  Ref<BattleTalkingBubbleManager> manager;
  BubbleStyle style = BubbleStyle::TopLeft;
  /// The height of one introduction line; taller lines grow the frames.
  float defaultHeight = 30.667f;
  NOT_STORED Ref<Engine::RectTransform> bubbleFrame;
  NOT_STORED Ref<Engine::RectTransform> textFrame1;
  NOT_STORED Ref<Engine::Text> info1;
  NOT_STORED Ref<Engine::Text> _info1;
  NOT_STORED Ref<Engine::RectTransform> textFrame2;
  NOT_STORED Ref<Engine::Text> info2;
  NOT_STORED Ref<Engine::Text> _info2;
  NOT_STORED Ref<Engine::Image> camp;
  NOT_STORED Ref<Engine::Text> heroName;
  /// Its own text label shows the star text.
  NOT_STORED Ref<Engine::RectTransform> stars;
  NOT_STORED Ref<Engine::Text> words;
  NOT_STORED Ref<Engine::Text> tipsWord;
  NOT_STORED Ref<Engine::RectTransform> superStar;
  /// Label colours by name.
  static inline Map<std::string, Engine::Color> bubbleColor = {
      {"white", Engine::Color(225 / 255.0f, 223 / 255.0f, 246 / 255.0f)},
      {"red", Engine::Color(255 / 255.0f, 100 / 255.0f, 100 / 255.0f)},
      {"yellow", Engine::Color(255 / 255.0f, 220 / 255.0f, 44 / 255.0f)},
      {"purple", Engine::Color(243 / 255.0f, 141 / 255.0f, 255 / 255.0f)},
      {"blue", Engine::Color(91 / 255.0f, 180 / 255.0f, 255 / 255.0f)},
      {"green", Engine::Color(111 / 255.0f, 238 / 255.0f, 101 / 255.0f)},
  };
  /// Star label by star level.
  NOT_STORED Map<int32_t, BubbleStarInfo> starDesc;
  /// The authored frames, recorded once per instance.
  NOT_STORED Map<Ref<Engine::RectTransform>, Ref<BubbleInfo>> defaultBubbleInfo;
  NOT_STORED BubbleState curState = BubbleState::STATE_UNKNOWN;

  void InitBubbleDefaultInfo();
  /// Fills every face and shows `state`.
  void SetData(const Ref<BattleBubbleData>& data, int32_t state, const std::string& tip);
  void SetName(const std::string& name);
  /// A level without a label, or no language callback, leaves the label as it is.
  void SetStar(int32_t starLv);
  void SetCamp(const Ref<Engine::Sprite>& sprite);
  void SetIntroduction1(const std::string& text);
  void SetIntroduction2(const std::string& text);
  void SetWords(const std::string& text);
  void SetTipWords(const std::string& text);
  /// Shows a face; a request for the face shown does nothing.
  void SwitchState(int32_t state);
  /// Advances: introduction to words, words to closed, tip to introduction.
  void SwitchState();
  /// The bubble's own tap target.
  void onClick();
  /// Waits one frame for the labels' layout, then grows the frames for lines taller than one.
  Engine::Routine DetermineFrameSize(float wait);
  /// Back to the authored frames; the manager then returns the bubble to its pool.
  void Reset();
  static float Clamp1(float value, float max);

  void OnCreate() override;
};

}  // namespace Orrin::Battle
