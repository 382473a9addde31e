#pragma once

#include <cstdint>

#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

/// The authored layout of an actor's artwork: its rectangle, head, cast and hit points, and how it fits a slot. All
/// points are in the card object's own 2D space.
class CardConfig : public Engine::Component {
  ORRIN_CLASS(CardConfig, Component);

 public:
  /// How `Card::SetupTransform` fits the artwork into a box: which side gives the scale, and which point of the
  /// artwork meets which point of the box.
  enum class Alignment : int32_t {
    Auto = 0,
    UpperFit = 1,
    MiddleFit = 2,
    LowerFit = 3,
    FitLeft = 4,
    FitCenter = 5,
    FitRight = 6,
    HeadFit = 7,
    FitHead = 8,
  };

  CardConfig() = default;

  /// The head of the artwork: what the head alignments centre and where bubbles stand.
  Engine::Vector2 anchor;
  Engine::Vector2 center;
  Engine::Vector2 size{5.82f, 8.9f};
  /// Where skill effects leave the actor.
  Engine::Vector2 shifaPoint;
  /// Where skill effects strike the actor.
  Engine::Vector2 shoujiPoint;
  Alignment aligment = Alignment::Auto;

  /// A layout needs a card to lay out: one is added when the object has none.
  void OnCreate() override;
};

}  // namespace Orrin::Battle
