#pragma once
// BattleLayoutDescriptor: what one layout template offers, on the object of its actor manager. Its descriptor text
// is a sequence of pairs, a row letter and a digit: `F` the front row, `B` the back row, `S` a row that serves a side
// only while just one of its rows is occupied (either case); pairs with another letter are skipped. A character
// other than a decimal digit reads as -1.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

class BattleLayoutDescriptor : public Engine::Component {
  ORRIN_CLASS(BattleLayoutDescriptor, Component);

 public:
  BattleLayoutDescriptor() = default;

  /// Entry i: the index in the actor manager's node list of the node serving slot i; outside 0 to 11, none.
  List<int32_t> nodeMap;
  std::string descriptor;

  /// The sum of the digits that follow a row letter; 1 for a descriptor of odd length.
  int32_t GetMaxSlot();
};

}  // namespace Orrin::Battle
