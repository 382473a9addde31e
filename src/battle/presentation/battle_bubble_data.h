#pragma once

#include <cstdint>
#include <string>

#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Battle {

/// What the introduction bubble of one participant shows; the scripts fill it through the participant.
class BattleBubbleData : public Object {
  ORRIN_CLASS(BattleBubbleData, Object);

 public:
  BattleBubbleData() = default;

  /// False until the scripts fill it and again once the participant is cleared: no introduction opens for it.
  bool valid = false;
  std::string heroName;
  /// Levels 2 to 15 have a star label.
  int32_t starLv = 0;
  /// The two introduction lines.
  std::string info1;
  std::string info2;
  /// The spoken words of the second face.
  std::string words;
  /// 1-based index of the camp emblem in the bubble collection.
  int32_t campID = 0;
};

}  // namespace Orrin::Battle
