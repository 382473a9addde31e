#pragma once
// The card's way to the skeletal sprite pieces and combiners that actor artwork is built with. Cards do not depend
// on those component types: the classes are found once by name and their members read and written by name.

#include <cstdint>

#include "core/reflect.h"
#include "engine/math/color.h"

namespace Engine {
class Component;
class Material;
}  // namespace Engine

namespace Orrin {
struct ClassInfo;
struct FieldInfo;
}  // namespace Orrin

namespace Orrin::Battle {

/// A skeletal sprite piece: one skinned sprite of a figure.
class SpriteMeshInstanceReflection : public Object {
  ORRIN_CLASS(SpriteMeshInstanceReflection, Object);
  SpriteMeshInstanceReflection() = delete;

 public:
  static constexpr const char* kTypeName = "Engine.SkinnedSprite";

  /// True when `obj` is exactly a piece (not a subclass).
  static bool IsInstance(const Ref<Engine::Component>& obj);
  /// The "sharedMaterial" property; null when it is no material.
  static Ref<Engine::Material> GetSharedMaterial(const Ref<Engine::Component>& obj);
  static void SetSharedMaterial(const Ref<Engine::Component>& obj, const Ref<Engine::Material>& material);
  static int32_t GetSortingOrder(const Ref<Engine::Component>& obj);
  static void SetSortingOrder(const Ref<Engine::Component>& obj, int32_t order);
  static int32_t GetSortingLayerID(const Ref<Engine::Component>& obj);
  static void SetSortingLayerID(const Ref<Engine::Component>& obj, int32_t layerID);
  static Engine::Color GetColor(const Ref<Engine::Component>& obj);
  static void SetColor(const Ref<Engine::Component>& obj, Engine::Color color);
  /// True while a combiner draws the piece.
  static bool GetCombined(const Ref<Engine::Component>& obj);
  static void SetCombined(const Ref<Engine::Component>& obj, bool combined);

  HOST_ONLY static const ClassInfo* type();
};

/// A skeletal combiner: draws the pieces below it as one.
class SkinnedMeshCombinerReflection : public Object {
  ORRIN_CLASS(SkinnedMeshCombinerReflection, Object);
  SkinnedMeshCombinerReflection() = delete;

 public:
  static constexpr const char* kTypeName = "Engine.SpriteCombiner";

  static bool IsInstance(const Ref<Engine::Component>& obj);
  static int32_t GetSortingOrder(const Ref<Engine::Component>& obj);
  static void SetSortingOrder(const Ref<Engine::Component>& obj, int32_t order);
  static int32_t GetSortingLayerID(const Ref<Engine::Component>& obj);
  static void SetSortingLayerID(const Ref<Engine::Component>& obj, int32_t layerID);

  HOST_ONLY static const ClassInfo* type();
};

}  // namespace Orrin::Battle
