#pragma once
// Small components for the screens that scripts build: callbacks at points of an animator's clips, a list of
// children shown page by page, a carousel that turns a ring of items, and a radar chart.
//
//   Host.Orrin.Script.AnimEventListener.Get(go):AddEvent("open", 0.5, function() ... end)

#include <cstdint>
#include <string>

#include "core/callback.h"
#include "core/event.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/canvas/graphic.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Script {

/// Calls script callbacks when the clips of its object's animator pass given times.
class AnimEventListener : public Engine::Component {
  ORRIN_CLASS(AnimEventListener, Engine::Component);

 public:
  /// The callbacks of one point of one clip.
  class AnimEvent : public Object {
    ORRIN_CLASS(AnimEvent, Object);

   public:
    AnimEvent() = default;
    explicit AnimEvent(Callback<void()> first);

    Event<void()> m_voidEvent;
    std::string animName;
    std::string animEventname;

    void AddListener(Callback<void()> callback);
    void RemoveListener(Callback<void()> callback);
    void RemoveAllListeners();
    void Invoke();
  };

  /// The method that the clips' events call.
  static constexpr const char* kEventFunction = "OnAnimEvent";

  AnimEventListener() = default;

  Ref<Engine::Animator> animator;
  Map<std::string, Ref<AnimEvent>> eventsMap;

  /// The listener on `go`, added when missing; null for no object.
  static Ref<AnimEventListener> Get(Ref<Engine::SceneObject> go);
  /// Calls `callback` when the clip passes `time`; false when the animator has no such clip.
  bool AddEvent(const std::string& animName, float time, Callback<void()> callback);
  bool _AddEvent(const std::string& animName, const std::string& animEventName, float time, Ref<AnimEvent> eventParam);
  /// Forgets every callback of the clip; the clip's events stay and find nothing.
  void RemoveEvent(const std::string& animName);
  /// Forgets the callbacks whose name begins with the clip's and the time's (0.5 also takes those of 0.55).
  void RemoveEvent(const std::string& animName, float time);
  /// The name of a clip's point, unique to this listener.
  std::string GetAnimEventName(const std::string& animName, float time);
  /// Drops every callback; the names stay.
  void ClearEventsMap();
  void Print();
  void OnAnimEvent(Ref<Engine::AnimationEvent> animEvent);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  /// Part of every name this listener makes; a counter, so two listeners never share one.
  int64_t EMPTY_ARG = 0;
};

/// A list of children that hides its parent while it holds fewer than two and shows them a page at a time.
class ChildrenManager : public Engine::Component {
  ORRIN_CLASS(ChildrenManager, Engine::Component);

 public:
  ChildrenManager() = default;

  Ref<Engine::Transform> parentTrans;
  bool autoHide = false;
  int32_t PageItemCount = 9;
  List<Ref<Engine::Transform>> m_ChildrenList;

  void Add(Ref<Engine::Transform> child);
  void Remove(Ref<Engine::Transform> child);
  void Clear();
  void Show();
  void Hide();
  /// Activates exactly the children of `page`, counted from 1.
  void ShowPage(int32_t page);

  void OnCreate() override;
};

/// A carousel: turns the ring so that the chosen item comes to the front, easing the turn.
class CircleGroup : public Engine::Component {
  ORRIN_CLASS(CircleGroup, Engine::Component);

 public:
  /// The sound of a turn.
  static constexpr int32_t kTurnSound = 300042;

  CircleGroup() = default;

  /// Anchors and the items on them, index-aligned.
  List<Ref<Engine::Transform>> posGroup;
  List<Ref<Engine::SceneObject>> objectList;
  int32_t curIndex = 0;
  int32_t objectCount = 0;
  /// Degrees between two items.
  float rotaAngle = 0.0f;
  /// The settled angle, the target, and the angle shown this frame, in degrees.
  float globleAngle = 0.0f;
  float nextAngle = 0.0f;
  float tempAngle = 0.0f;
  float smoothTime = 0.2f;
  float currentVelocity = 0.0f;

  void GodAhead();
  void GoBack();
  void SetIndex(int32_t index);
  int32_t GetCurIndex();
  /// Ends the running turn at its target.
  void OnSiteImmejiately();
  /// Puts the items on their anchors and turns the ring to `angle` about z.
  void SetAngleMovement(float angle);

  void OnStart() override;
  void OnUpdate() override;

 private:
  HOST_ONLY bool Turning() const;
};

/// A radar chart of five or more values with a border band.
class Radar : public Engine::MaskableGraphic {
  ORRIN_CLASS(Radar, MaskableGraphic);

 public:
  /// The fewest values a chart has.
  static constexpr int32_t kMinValues = 5;

  Radar() = default;

  Engine::Color _edgeColor = Engine::Color::White();
  float _edgeWidth = 1.6f;
  /// The centre, then each value's point pushed out by the border width.
  List<Engine::Vector3> _calcPos;
  /// The centre, then each value's point.
  List<Engine::Vector3> _calcInnerPos;
  List<int32_t> _triangleIndex;
  List<Engine::Vector2> _uv;

  /// Lays the chart out for `values`, clockwise from straight up.
  void EasyRadar(List<float> values);
  void SetTriangles(int32_t edges, List<Engine::Vector3> screenPos);
  /// The fan of triangles over `triangles` edges.
  void InitUV_Index(int32_t triangles, OUT List<int32_t>& index);
  /// The border band from `pos1` to `pos2`: four vertices, `_edgeWidth` across.
  List<Engine::CanvasVertex> GenerateQuad(Engine::Vector3 pos1, Engine::Vector3 pos2);
  void TestFunc();
  void TestFunc2();

 protected:
  HOST_ONLY void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
};

}  // namespace Orrin::Script
