#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "battle/battle_component.h"
#include "battle/presentation/battle_float_text.h"
#include "battle/role.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

/// The float-text canvas's manager: shortens large numbers to "k" and "m" units, picks a scale from the numbers,
/// makes text objects from its "FloatText" child and plays each style's clip on them over their node, and pools
/// objects and records once their clips end. A multi-hit skill reuses one live text through its id.
class BattleFloatTextManager : public BattleComponent {
  ORRIN_CLASS(BattleFloatTextManager, BattleComponent);

 public:
  BattleFloatTextManager() = default;

  /// The child named "FloatText", found and hidden when the manager is created.
  SCRIPT_NAME(template) NOT_STORED Ref<Engine::SceneObject> template_;
  Ref<BattleFloatTextStyleCollection> styles;
  Ref<BattleAssetIdentifyCollection> identifySet;
  /// Free text objects and records.
  NOT_STORED List<Ref<Engine::SceneObject>> goPools;
  NOT_STORED List<Ref<BattleFloatText>> textPools;
  /// Scratch space of one call: the signed numbers found in a text.
  NOT_STORED List<double> numberSet;
  /// Ids of texts, unique for the life of the process.
  static inline int32_t floatTextId = 0;

  int32_t FloatText(const std::string& style, const std::string& text, const Ref<Engine::Transform>& space, float delay,
                    bool revert, Engine::Vector2 offset, const Ref<Role>& caster);
  /// With `floatText`, re-binds that live text (a later hit of a multi-hit skill) and keeps its id.
  int32_t FloatText(const std::string& style, const std::string& text, const Ref<Engine::Transform>& space, float delay,
                    bool revert, Engine::Vector2 offset, const Ref<Role>& caster, const Ref<BattleFloatText>& floatText,
                    const std::string& multiSegmentStyle, int32_t segment);
  /// The first live text with that id, or null.
  Ref<BattleFloatText> FindFloatText(int32_t uuid);
  /// 100000 to "100k", 1000001 to "1m"; up to 99999 unchanged.
  static std::string Number2UnitsFormat(int32_t number);
  /// Shortens each signed number of the text in its place, and collects them (negated unless "+") into `numbers`
  /// when given.
  std::string FormatByUnits(const std::string& text, List<double> numbers);
  /// Writes the chosen scale into the style.
  void CalculateTextScale(const Ref<BattleFloatTextStyle>& style, List<double> numbers, const Ref<Role>& caster,
                          int32_t segment);
  Ref<BattleFloatText> CreateFloatText();
  Ref<Engine::SceneObject> CreateTextGO();
  void DestryFloatText(const Ref<BattleFloatText>& floatText);
  void DestryTextGO(const Ref<Engine::SceneObject>& go);

  void OnCreate() override;
  void OnStart() override;
  /// Advances the live texts and retires those that are finished.
  void OnUpdate() override;

 private:
  /// Live texts in creation order.
  HOST_ONLY std::list<Ref<BattleFloatText>> textList;
};

}  // namespace Orrin::Battle
