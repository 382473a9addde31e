#pragma once
// Small input and view components of the screens: a crosshair whose arms spread with firing, a compass strip that
// shows a wrapping window of its sprite, a swipe reader, a drag handle held within a radius, the gyroscope, the
// mouse wheel as zoom, and a camera mover with a timed glide.

#include <cstdint>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/ui_event.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {

/// A weapon crosshair: arms around a middle image that spread with each shot and close up over time.
class Crosshair : public Engine::Component {
  ORRIN_CLASS(Crosshair, Engine::Component);

 public:
  Crosshair() = default;

  /// The most recently created crosshair.
  PROPERTY SCRIPT_NAME(Instance) static Ref<Crosshair> GetInstance();

  Ref<Engine::Image> middleImage;
  /// The most the recovery rate may be.
  float maxSpace = 50.0f;
  /// The pivot of every arm.
  Engine::Vector2 pivot;
  float spaceMultiplierPerShot = 0.2f;
  float spaceDecreaseSpeedMultiplier = 0.3f;
  float fadeInSpeed = 0.5f;
  float fadeOutSpeed = 0.5f;
  float maxFadeInAlpha = 1.0f;
  float crosshairStartSpace = 5.0f;
  float crossHairChangeRate = 10.0f;
  /// Screen pixels per degree of the main camera's view; recomputed every frame.
  float immutedSpaceMultiplier = 1.0f;
  float crosshairScaleWidth = 15.0f;
  float crosshairScaleHeight = 4.0f;
  float targetCrosshairStartSpace = 0.0f;
  Ref<Engine::Sprite> m_CrosshairSprite;
  float m_AlphaTarget = 0.0f;
  float m_Alpha = 0.0f;
  bool m_bEnabled = false;
  List<Ref<Engine::Image>> images;
  int32_t m_CrosshairCount = 4;
  /// The spread that firing adds.
  float m_AdditionalFireSpace = 0.0f;
  /// The spread aimed at, and the spread shown.
  float m_ImmutedSpread = 0.5f;
  float m_NowSpead = 0.0f;
  float m_GunRecoverSpeed = 0.5f;
  bool isPistol = false;

  void Show();
  void Hide();
  void OnWeaponAim();
  void OnWeaponFire();
  void SpreadChange(float spread);
  void CreateImgs();
  void DestroyImgs();
  void SetPivot(Ref<Engine::SceneObject> go, int32_t i, bool isPistol);
  void SetPosOfImg(Ref<Engine::Transform> imgTransform, int32_t i);
  void SetPosOfAllImages();
  /// Every arm and the middle image take `alpha`, keeping their colour.
  void SetAlphaColor(float alpha);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
};

/// An image that shows a window of its sprite around `offset`, `range` wide, wrapping at the sprite's edges.
class CompassImage : public Engine::Image {
  ORRIN_CLASS(CompassImage, Image);

 public:
  CompassImage() = default;

  float m_Offset = 0.0f;
  float m_Range = 0.0f;

  PROPERTY SCRIPT_NAME(offset) float Getoffset();
  PROPERTY SCRIPT_NAME(offset) void Setoffset(float value);
  PROPERTY SCRIPT_NAME(range) float Getrange();
  PROPERTY SCRIPT_NAME(range) void Setrange(float value);

  void GenerateFilledSprite(Ref<Engine::MeshBuilder> toFill, bool preserveAspect);
  /// Left, bottom, right and top of the rectangle the sprite is drawn in.
  Engine::Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
  /// Four opaque white vertices and their two triangles.
  void AddQuad(Ref<Engine::MeshBuilder> vertexHelper, List<Engine::Vector3> quadPositions, Engine::Color8 color,
               List<Engine::Vector3> quadUVs);

  void OnUpdate() override;

 protected:
  HOST_ONLY void OnPopulateMesh(Engine::MeshBuilder& mesh) override;

 private:
  HOST_ONLY void Fill(Engine::MeshBuilder& mesh, bool preserveAspect);
};

/// Reads a one-finger swipe that does not start at the left edge of the screen or over the UI.
class SwipeOnScreen : public Engine::Component {
  ORRIN_CLASS(SwipeOnScreen, Engine::Component);

 public:
  class OnMoveHandler : public Engine::UiEventVector2 {
    ORRIN_CLASS(OnMoveHandler, Engine::UiEventVector2);

   public:
    OnMoveHandler() = default;
  };
  class OnMoveEndHandler : public Engine::UiEventVector2 {
    ORRIN_CLASS(OnMoveEndHandler, Engine::UiEventVector2);

   public:
    OnMoveEndHandler() = default;
  };

  static constexpr int32_t DefaultFingerId = -1;

  SwipeOnScreen();

  Ref<OnMoveHandler> onMove;
  Ref<OnMoveEndHandler> onMoveEnd;
  float sensitive = 10.0f;
  /// The left share of the screen's width where a swipe cannot start.
  float rangeForbidden = 0.3f;
  int32_t m_FingerId = DefaultFingerId;
  bool m_CanMove = false;

  void MobileInput();
  /// Follows the tracked finger; true when some touch was handled.
  bool ProcessFingers();
  /// The same for the mouse's main button; only scripts call it.
  void DeskopInput();

  void OnUpdate() override;

 private:
  HOST_ONLY bool OverUi(Engine::Vector2 position) const;
};

/// A handle that follows a drag within `radius` screen widths of its rest position and springs back after.
class DragOnScreen : public Engine::Component,
                     public Engine::IDragBeginHandler,
                     public Engine::IDragHandler,
                     public Engine::IDragEndHandler,
                     public Engine::IPointerUpHandler,
                     public Engine::IPointerExitHandler {
  ORRIN_CLASS(DragOnScreen, Engine::Component);

 public:
  class DragEvent : public Engine::UiEventVector2 {
    ORRIN_CLASS(DragEvent, Engine::UiEventVector2);

   public:
    DragEvent() = default;
  };
  class BeginDragEvent : public Engine::UiEvent {
    ORRIN_CLASS(BeginDragEvent, Engine::UiEvent);

   public:
    BeginDragEvent() = default;
  };
  class EndDragEvent : public Engine::UiEvent {
    ORRIN_CLASS(EndDragEvent, Engine::UiEvent);

   public:
    EndDragEvent() = default;
  };

  DragOnScreen();

  Ref<DragEvent> m_OnDrag;
  Ref<BeginDragEvent> m_OnBeginDrag;
  Ref<EndDragEvent> m_OnEndDrag;
  Ref<Engine::Transform> parentToReturnTo;
  bool hideParentImage = false;
  Ref<Engine::Image> parentImage;
  /// How far the handle may go, in screen widths.
  float radius = 0.5f;
  float sensitive = 1.0f;
  Ref<Engine::CanvasGroup> m_CanvasGroup;
  int32_t m_PointerID = -1;
  Engine::Vector2 originalPos;
  Ref<Engine::RectTransform> rectTransform;

  PROPERTY SCRIPT_NAME(onDrag) Ref<DragEvent> GetonDrag();
  PROPERTY SCRIPT_NAME(onDrag) void SetonDrag(Ref<DragEvent> value);
  PROPERTY SCRIPT_NAME(onBeginDrag) Ref<BeginDragEvent> GetonBeginDrag();
  PROPERTY SCRIPT_NAME(onBeginDrag) void SetonBeginDrag(Ref<BeginDragEvent> value);
  PROPERTY SCRIPT_NAME(onEndDrag) Ref<EndDragEvent> GetonEndDrag();
  PROPERTY SCRIPT_NAME(onEndDrag) void SetonEndDrag(Ref<EndDragEvent> value);

  /// Back to rest.
  void ReturnOrignalPos();

  void OnDragBegin(const Ref<Engine::PointerEvent>& event) override;
  void OnDrag(const Ref<Engine::PointerEvent>& event) override;
  void OnDragEnd(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerUp(const Ref<Engine::PointerEvent>& event) override;
  void OnPointerExit(const Ref<Engine::PointerEvent>& event) override;
  void OnCreate() override;
  void OnDisable() override;
};

/// Hands the gyroscope's rotation over each frame to a script while enabled.
class GyroscopeInput : public Engine::Component {
  ORRIN_CLASS(GyroscopeInput, Engine::Component);

 public:
  using GetGyroscopeInput = Callback<void(float, float, float)>;

  GyroscopeInput() = default;

  bool m_IsEnable = false;
  GetGyroscopeInput onGetGyroscopeInput;

  /// The device attitude in the scene's left-handed frame.
  Engine::Quaternion GyroToEngine(Engine::Quaternion q);

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
};

/// Reports the mouse wheel as a zoom about the pointer, in its own rectangle's space.
class Zoomer : public Engine::Component {
  ORRIN_CLASS(Zoomer, Engine::Component);

 public:
  using OnZoomEventHandler = Callback<void(Engine::Vector2, double)>;

  Zoomer() = default;

  OnZoomEventHandler onZoom;

  void OnUpdate() override;
};

}  // namespace Orrin::UI

namespace Controller {

using namespace Orrin;

/// Moves its camera, at once or in a timed glide on real time.
class CameraController : public Engine::Component {
  ORRIN_CLASS(CameraController, Engine::Component);

 public:
  CameraController() = default;

  Ref<Engine::Camera> m_Camera;
  Ref<Engine::RoutineHandle> m_MoveRoutine;

  /// A `z` of exactly 0 keeps the current z.
  void SetPosition(float x, float y, float z);
  Engine::Vector2 GetPosition();
  void SetRotate(float x, float y, float z);
  /// Glides to (x, y) in `fTime` real seconds, then calls `callBack`; replaces a glide that is running.
  void MoveTo(float x, float y, float fTime, Callback<void()> callBack);
  NO_HOOK Engine::Routine Move(Engine::Vector3 target, float fTime, Callback<void()> callBack);

  void OnCreate() override;
};

}  // namespace Controller
