#pragma once

#include <cstdint>

#include "core/reflect.h"
#include "engine/math/curve.h"

namespace Orrin::Battle {

/// The authored curves with which a move attack animates a slot's display plane, each over the clip's normalised
/// time.
class MoveAttackConfig : public Object {
  ORRIN_CLASS(MoveAttackConfig, Object);

 public:
  MoveAttackConfig() = default;

  /// Where the plane stands between the caster slot and the target slot (the factor is not clamped).
  Engine::Curve moveCurve;
  /// Alpha of the caster card's parts on `cardAlphaLayer`.
  Engine::Curve innerAlphaCurve;
  /// Factor on the plane's recorded local scale.
  Engine::Curve scaleCurve;
  /// "_LightIntensity" of the plane's materials.
  Engine::Curve lightFrameIntensityCurve;
  /// How far the plane turns from the caster's facing towards the target, 0 to 1.
  Engine::Curve rotateTargetCurve;
  /// Relative widths of the plane's top and bottom edges, and its relative height.
  Engine::Curve topWidthCurve;
  Engine::Curve bottomWidthCurve;
  Engine::Curve heightCurve;
  /// "_BlurFactor" of the plane's materials.
  Engine::Curve blurCurve;
  /// Layers of the caster's card that `innerAlphaCurve` fades (back to alpha 1 at the end).
  int32_t cardAlphaLayer = 0;
  /// Kept in authored data; nothing reads them.
  float MaxTime = 1.0f;
  float MinTime = 0.0f;
};

}  // namespace Orrin::Battle
