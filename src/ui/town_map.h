#pragma once
// The town map's objects: buildings and entry points that pulse and blink, level markers, touchable objects with a
// press animation, a parallax background, and the ray casts with which scripts find what a touch hits. The scripts
// decide what a touch means; these only animate, recolour and report the touched object's identifier.

#include <cstdint>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace Orrin::Game {

/// A building or entry point of the town.
class GameItem : public Engine::Component {
  ORRIN_CLASS(GameItem, Engine::Component);

 public:
  enum class ItemType : int32_t {
    MainBattle = 1,
    TowerBattle = 2,
    BravePractice = 3,
    XianzhiTree = 4,
    CallFazheng = 5,
    CreateFazheng = 6,
    DimondFazheng = 7,
    SkillZhenfa = 8,
    ActivityCopy = 9,
    TimeLimitActivity = 10,
    RewardPool = 11,
    MarketHouse = 12,
    DrinkHouse = 13,
    MatchPlace = 14,
    SuspendedIsland = 15,
    Dungeon = 16,
    Decompose = 17,
    MAX = 18,
    MatchPlaceReward = 19,
  };
  using OnTouchHander = Callback<void(int32_t)>;

  GameItem() = default;

  ItemType mType = ItemType::MainBattle;
  OnTouchHander onTouchItem;
  /// Scaled by the pulse, and recoloured by its sprite renderer.
  Ref<Engine::Transform> m_ScaleTransform;
  Ref<Engine::SpriteRenderer> m_Renderer;
  /// A selection marker from the scene-object pool, given back when the item is disabled.
  Ref<Engine::Transform> m_Selected;
  /// The pulse's step, peak and step interval in seconds.
  float m_ScaleFactor = 0.0f;
  float m_ScaleMax = 0.0f;
  float m_ScaleDelay = 0.0f;
  /// The blink's step, lowest level and step interval in seconds.
  float m_ColorFactor = 0.0f;
  float m_ColorMin = 0.0f;
  float m_ColorDelay = 0.0f;
  Ref<Engine::RoutineHandle> m_ScaleRoutine;
  Ref<Engine::RoutineHandle> m_BlinkRoutine;

  PROPERTY SCRIPT_NAME(iType) int32_t GetiType();
  PROPERTY SCRIPT_NAME(iType) void SetiType(int32_t value);

  void OnTouched();
  void SetColor(Engine::Color color);
  /// One pulse: from the creation scale up to `max` times it and back, a step of `factor` every `delay` seconds.
  void StartScaleEffect(float factor, float max, float delay);
  /// Starts or stops blinking the sprite's alpha; stopped, it is opaque white.
  void SetSelected(bool sel, float factor, float min, float delay);
  NO_HOOK Engine::Routine ScaleEffect();
  NO_HOOK Engine::Routine ColorEffect();

  void OnCreate() override;
  void OnDisable() override;

 private:
  Engine::Vector3 m_LocalScale = Engine::Vector3::One();
};

/// A level marker of the town.
class HookLevel : public Engine::Component {
  ORRIN_CLASS(HookLevel, Engine::Component);

 public:
  using OnTouchHander = Callback<void(int32_t)>;

  HookLevel() = default;

  int32_t mLevel = 0;
  OnTouchHander onTouchLevel;
  Ref<Engine::Transform> m_ScaleTransform;
  Ref<Engine::SpriteRenderer> m_Renderer;
  Ref<Engine::Transform> m_Selected;

  PROPERTY SCRIPT_NAME(level) int32_t Getlevel();
  PROPERTY SCRIPT_NAME(level) void Setlevel(int32_t value);

  void OnTouched();
  void SetColor(Engine::Color color);

  void OnCreate() override;
  void OnDisable() override;
};

/// Ray casts for the scripts.
class PhysicsUtility : public Object {
  ORRIN_CLASS(PhysicsUtility, Object);
  PhysicsUtility() = delete;

 public:
  /// How far a screen point is cast into the scene.
  static constexpr float kGroundDistance = 100000.0f;

  static bool Raycast(Engine::Vector3 origin, Engine::Vector3 direction, float maxDistance, int32_t layerMask,
                      OUT Engine::RaycastHit& hitInfo);
  /// The distance to the hit, or -1.
  static double RaycastDist(Engine::Vector3 origin, Engine::Vector3 direction, float maxDistance, int32_t layerMask);
  static bool Linecast(Engine::Vector3 start, Engine::Vector3 end, int32_t layerMask);
  /// Where the main camera's ray through the screen point meets the layer ("Terrain" for -1); zero for no hit.
  static Engine::Vector3 ScreenPosToWorldPos(float screenPosX, float screenPosY, int32_t layer);
};

}  // namespace Orrin::Game

namespace Orrin::Common {

/// A touchable object that grows and shrinks when pressed, then reports the touch.
class SelectableObjectBase : public Engine::Component {
  ORRIN_CLASS(SelectableObjectBase, Engine::Component);

 public:
  using OnTouchHander = Callback<void(int32_t)>;

  /// The press: its length, and how much it grows.
  static constexpr float kPressSeconds = 0.2f;
  static constexpr float kPressScale = 1.2f;

  SelectableObjectBase() = default;

  OnTouchHander onTouch;
  OnTouchHander onTouchedDown;
  int32_t _objectId = 0;
  Engine::Vector3 _originScale = Engine::Vector3::One();
  Ref<Engine::RoutineHandle> _currentRoutine;

  PROPERTY SCRIPT_NAME(ObjectId) int32_t GetObjectId();
  PROPERTY SCRIPT_NAME(ObjectId) void SetObjectId(int32_t value);

  void OnTouched();
  NO_HOOK Engine::Routine ObjectTouched(float fTime, float scale);

  void OnCreate() override;
  void OnDisable() override;
};

}  // namespace Orrin::Common

/// Layers that follow the camera sideways, each further one a little more.
class BackgroundParallax : public Engine::Component {
  ORRIN_CLASS(BackgroundParallax, Engine::Component);

 public:
  BackgroundParallax() = default;

  Orrin::List<Orrin::Ref<Engine::Transform>> backgrounds;
  float parallaxScale = 0.0f;
  float parallaxReductionFactor = 0.0f;
  float smoothing = 0.0f;
  Orrin::Ref<Engine::Transform> cam;

  void OnStart() override;
  void OnUpdate() override;

 private:
  Engine::Vector3 previousCamPos;
};
