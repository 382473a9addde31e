/*
 * Implements the widgets that scripts drive: clip callbacks, a paged child list, a turning ring
 * and a radar chart. For clips, AddEvent plants a named event on the clip and keeps the callbacks
 * in a map under the same name, which OnAnimEvent looks up when the clip fires. The ring's
 * SetIndex only sets a target angle, and OnUpdate eases the shown angle towards it frame by frame.
 * The chart's EasyRadar computes points and indices and marks the graphic dirty; OnPopulateMesh
 * later turns them into vertices and triangles.
 */
#include "ui/controls/script_widgets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/scene_object_pool.h"
#include "core/format.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "core/text.h"
#include "engine/scene/time.h"

namespace Orrin::Script {

namespace {

/// The music service lives above the widgets, so the turn sound is asked for by name.
constexpr const char* kMusicControllerClass = "Orrin.Platform.MusicController";

// Does nothing when no class is registered under that name, so a turn also works without the music
// service.
void PlayTurnSound() {
  const ClassInfo* music = Registry::FindClass(kMusicControllerClass);
  if (!music) return;
  const Any args[] = {Any(CircleGroup::kTurnSound), Any(false), Any(false)};
  Reflect::CallStatic(*music, "PlayFxAudio", args);
}

std::atomic<int64_t> nextListenerId{1};

/// An angle brought within one turn, then into ±180.
float Fold(float angle) {
  // Whole turns are cut off first: 765 becomes 45. The next line then maps 270 to -90, while
  // exactly 180 or -180 stays as it is.
  if (std::fabs(angle) > 360.0f) angle -= 360.0f * std::trunc(angle / 360.0f);
  if (std::fabs(angle) > 180.0f) angle = angle > 0.0f ? angle - 360.0f : angle + 360.0f;
  return angle;
}

}  // namespace

// ---- AnimEventListener ----------------------------------------------------------------------------------------

AnimEventListener::AnimEvent::AnimEvent(Callback<void()> first) { m_voidEvent.Add(std::move(first)); }

void AnimEventListener::AnimEvent::AddListener(Callback<void()> callback) {
  HOOK(AddListener, callback);
  m_voidEvent.Add(std::move(callback));
}

void AnimEventListener::AnimEvent::RemoveListener(Callback<void()> callback) {
  HOOK(RemoveListener, callback);
  m_voidEvent.Remove(callback);
}

void AnimEventListener::AnimEvent::RemoveAllListeners() {
  HOOK(RemoveAllListeners);
  m_voidEvent.Clear();
}

void AnimEventListener::AnimEvent::Invoke() {
  HOOK(Invoke);
  if (m_voidEvent.Count() > 0) m_voidEvent.Raise();
}

Ref<AnimEventListener> AnimEventListener::Get(Ref<Engine::SceneObject> go) {
  HOOK_STATIC(Get, go);
  if (!go) return nullptr;
  Ref<AnimEventListener> listener = go->FindComponent<AnimEventListener>();
  // Reuses the component found on the object, so repeated calls share one events map.
  return listener ? listener : go->AddComponent<AnimEventListener>();
}

void AnimEventListener::OnCreate() {
  HOOK(OnCreate);
  // Must be set before any name is made, since GetAnimEventName ends each name with it.
  EMPTY_ARG = nextListenerId.fetch_add(1);
  animator = Owner()->FindComponent<Engine::Animator>();
  eventsMap = Map<std::string, Ref<AnimEvent>>();
}

// Joins clip, time and listener number: for "open", 0.5 and listener 7 the name is "open_0.5_7".
// AddEvent uses it both as the map key and as the string stored on the clip's event, so the two
// must stay identical for OnAnimEvent to find the callbacks.
std::string AnimEventListener::GetAnimEventName(const std::string& animName, float time) {
  HOOK(GetAnimEventName, animName, time);
  return Format("{0}_{1}", animName, time) + "_" + std::to_string(EMPTY_ARG);
}

bool AnimEventListener::AddEvent(const std::string& animName, float time, Callback<void()> callback) {
  HOOK(AddEvent, animName, time, callback);
  const std::string name = GetAnimEventName(animName, time);
  // A point that is already known only gains a callback; the clip is not touched again.
  if (Ref<AnimEvent>* existing = eventsMap.TryGet(name)) {
    (*existing)->AddListener(std::move(callback));
    return true;
  }
  auto event = New<AnimEvent>(std::move(callback));
  event->animName = animName;
  event->animEventname = name;
  return _AddEvent(animName, name, time, event);
}

bool AnimEventListener::_AddEvent(const std::string& animName, const std::string& animEventName, float time,
                                  Ref<AnimEvent> eventParam) {
  HOOK(_AddEvent, animName, animEventName, time, eventParam);
  Ref<Engine::AnimationClip> clip;
  if (animator && animator->controller) {
    // Takes the first clip with that name; later ones of the same name get no event.
    for (const Ref<Engine::AnimationClip>& candidate : animator->controller->AnimationClips()) {
      if (candidate && candidate->Name() == animName) {
        clip = candidate;
        break;
      }
    }
  }
  if (!clip) {
    LogWarning("not found animation clip #" + animName + "# on #" + Owner()->Name() + "#");
    return false;
  }
  // A name added before and removed since keeps its event on the clip; adding a second one would fire twice.
  bool onClip = false;
  for (const Ref<Engine::AnimationEvent>& existing : clip->events)
    onClip = onClip || (existing->functionName == kEventFunction && existing->stringParameter == animEventName);
  if (!onClip) {
    auto event = New<Engine::AnimationEvent>();
    event->time = time;
    event->functionName = kEventFunction;
    event->stringParameter = animEventName;
    clip->AddEvent(event);
  }
  // Stored only once a clip was found, so a failed add leaves no entry and a later try searches
  // again.
  eventsMap[animEventName] = eventParam;
  return true;
}

void AnimEventListener::RemoveEvent(const std::string& animName) {
  HOOK(RemoveEvent, animName);
  // Names are gathered first because removing entries while walking the map would disturb the
  // walk.
  std::vector<std::string> gone;
  for (const auto& entry : eventsMap)
    if (entry.value && entry.value->animName == animName) gone.push_back(entry.key);
  for (const std::string& name : gone) {
    eventsMap[name]->RemoveAllListeners();
    eventsMap.Remove(name);
  }
}

void AnimEventListener::RemoveEvent(const std::string& animName, float time) {
  HOOK(RemoveEvent, animName, time);
  const std::string prefix = Format("{0}_{1}", animName, time);
  std::vector<std::string> gone;
  for (const auto& entry : eventsMap)
    if (StartsWith(entry.key, prefix)) gone.push_back(entry.key);
  for (const std::string& name : gone) {
    if (Ref<AnimEvent> event = eventsMap[name]) event->RemoveAllListeners();
    eventsMap.Remove(name);
  }
}

// Because the entries stay, a later AddEvent for the same point finds its AnimEvent and just adds
// to it.
void AnimEventListener::ClearEventsMap() {
  HOOK(ClearEventsMap);
  for (const auto& entry : eventsMap)
    if (entry.value) entry.value->RemoveAllListeners();
}

void AnimEventListener::Print() {
  HOOK(Print);
  for (const auto& entry : eventsMap) LogInfo(Format("eventName:{0}", entry.key));
}

// The clip passes its event back here, and stringParameter selects the callbacks. A name missing
// from the map is ignored, as happens for a point dropped by RemoveEvent or one that another
// listener put on the same clip.
void AnimEventListener::OnAnimEvent(Ref<Engine::AnimationEvent> animEvent) {
  HOOK(OnAnimEvent, animEvent);
  if (!animEvent) return;
  if (Ref<AnimEvent>* event = eventsMap.TryGet(animEvent->stringParameter))
    if (*event) (*event)->Invoke();
}

void AnimEventListener::OnDestroy() {
  HOOK(OnDestroy);
  if (eventsMap) ClearEventsMap();
}

// ---- ChildrenManager ------------------------------------------------------------------------------------------

void ChildrenManager::OnCreate() {
  HOOK(OnCreate);
  Hide();
}

void ChildrenManager::Add(Ref<Engine::Transform> child) {
  HOOK(Add, child);
  if (!child) return;
  child->Owner()->SetParent(Owner(), false);
  m_ChildrenList.Add(child);
  Show();
}

// A null child skips the reparenting, but the list removal and the check in Hide still run.
void ChildrenManager::Remove(Ref<Engine::Transform> child) {
  HOOK(Remove, child);
  if (child) child->Owner()->SetParent(nullptr, true);
  m_ChildrenList.Remove(child);
  Hide();
}

// Empties only the list: the children keep their scene parent and their active state.
void ChildrenManager::Clear() {
  HOOK(Clear);
  m_ChildrenList.Clear();
  Hide();
}

// Counterpart of Show: a count of 0 or 1 hides the parent, 2 or more shows it. Both do nothing
// unless parentTrans is set and autoHide is on, so callers can run them after each change of the
// list.
void ChildrenManager::Hide() {
  HOOK(Hide);
  if (parentTrans && autoHide && m_ChildrenList.Count() < 2) parentTrans->Owner()->SetActive(false);
}

void ChildrenManager::Show() {
  HOOK(Show);
  if (parentTrans && autoHide && m_ChildrenList.Count() > 1) parentTrans->Owner()->SetActive(true);
}

void ChildrenManager::ShowPage(int32_t page) {
  HOOK(ShowPage, page);
  for (int32_t i = 0; i < m_ChildrenList.Count(); ++i) {
    // With 9 per page, indices 0 to 8 give page 1 and index 9 gives page 2. A PageItemCount of 0
    // puts all children on page 1 instead of dividing by zero.
    const int32_t childPage = PageItemCount != 0 ? i / PageItemCount + 1 : 1;
    if (const Ref<Engine::Transform>& child = m_ChildrenList[i]) child->Owner()->SetActive(page == childPage);
  }
}

// ---- CircleGroup ----------------------------------------------------------------------------------------------

void CircleGroup::OnStart() {
  HOOK(OnStart);
  objectCount = objectList.Count();
  // Eight items give 45 degrees; an empty list gives 0 and avoids the division.
  rotaAngle = objectCount > 0 ? static_cast<float>(360 / objectCount) : 0.0f;
  SetAngleMovement(tempAngle);
}

// True while the settled and the shown angle both lie on the same side of the target. Once the
// shown angle equals the target this turns false, and the next OnUpdate copies the target into
// globleAngle.
bool CircleGroup::Turning() const {
  const float t = nextAngle;
  return (globleAngle < t && tempAngle < t) || (globleAngle > t && tempAngle > t);
}

void CircleGroup::OnUpdate() {
  HOOK(OnUpdate);
  const float t = nextAngle;
  float shown = t;
  if (Turning()) {
    // A critically damped spring, stepped over the frame, with no speed limit.
    const float dt = Engine::Time::DeltaTime();
    // The floor keeps omega finite when smoothTime is 0.
    const float st = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / st;
    const float x = omega * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = tempAngle - t;
    const float tmp = (currentVelocity + omega * change) * dt;
    currentVelocity = (currentVelocity - omega * tmp) * k;
    shown = t + (change + tmp) * k;
    // True when the step passed the target: going from 80 to 90, a shown value of 90.5 makes both
    // sides true. The angle is then pinned to the target and the velocity cleared, so the ring
    // does not swing back.
    if ((t - tempAngle > 0.0f) == (shown > t)) {
      shown = t;
      currentVelocity = 0.0f;
    }
  } else {
    globleAngle = t;
  }
  tempAngle = shown;
  SetAngleMovement(shown);
}

void CircleGroup::SetAngleMovement(float angle) {
  HOOK(SetAngleMovement, angle);
  // Stops at the shorter of the two lists and skips pairs with a null on either side.
  for (int32_t i = 0; i < objectList.Count() && i < posGroup.Count(); ++i)
    if (objectList[i] && posGroup[i]) objectList[i]->GetTransform()->SetPosition(posGroup[i]->Position());
  GetTransform()->SetLocalEulerAngles({0.0f, 0.0f, angle});
}

void CircleGroup::OnSiteImmejiately() {
  HOOK(OnSiteImmejiately);
  globleAngle = tempAngle = nextAngle;
}

// Works out the turn from the settled angle and subtracts it from the target. With 90 degrees
// between items and the ring at 0, index 1 gives b = 90 and a target of -90; index 2 from there
// gives g = -90, r = 180, b = 90 and a target of -180. The index is not range-checked here;
// GodAhead and GoBack wrap it before calling.
void CircleGroup::SetIndex(int32_t index) {
  HOOK(SetIndex, index);
  // Finishing a running turn first makes globleAngle equal its target, so the new turn is measured
  // from there.
  if (Turning()) OnSiteImmejiately();
  const float g = Fold(globleAngle);
  float r = rotaAngle * static_cast<float>(index);
  // Takes the shorter way round: an item at 270 degrees is treated as -90.
  if (std::fabs(r) > 180.0f) r -= 360.0f;
  const float b = Fold(g + r);
  curIndex = index;
  nextAngle -= b;
  PlayTurnSound();
}

int32_t CircleGroup::GetCurIndex() {
  HOOK(GetCurIndex);
  return curIndex;
}

void CircleGroup::GodAhead() {
  HOOK(GodAhead);
  const int32_t count = objectList.Count();
  SetIndex(curIndex + 1 >= count ? 0 : curIndex + 1);
}

void CircleGroup::GoBack() {
  HOOK(GoBack);
  const int32_t count = objectList.Count();
  // From index 0 this wraps to the last item; max keeps the index at 0 when the list is empty.
  SetIndex(curIndex - 1 < 0 ? std::max(count - 1, 0) : curIndex - 1);
}

// ---- Radar ----------------------------------------------------------------------------------------------------

void Radar::EasyRadar(List<float> values) {
  HOOK(EasyRadar, values);
  // Too few values leave the previous chart in place, since nothing has been changed yet.
  if (!values || values.Count() < kMinValues) {
    Base::SceneObjectPool::PrintError("not less than 5 value!!!");
    return;
  }
  const int32_t n = values.Count();
  const Engine::Vector3 centre{0.0f, 0.0f, -1.0f};
  const double step = 2.0 * std::numbers::pi / n;
  _calcPos = List<Engine::Vector3>();
  _calcInnerPos = List<Engine::Vector3>();
  _calcPos.Add(centre);
  _calcInnerPos.Add(centre);
  for (int32_t i = 0; i < n; ++i) {
    // Sine goes to x and cosine to y, so value 0 points straight up. With five values the step is
    // 72 degrees, and a second value of 10 lands about 9.51 right of and 3.09 above the centre.
    const double a = step * i;
    const float sin = static_cast<float>(std::sin(a)), cos = static_cast<float>(std::cos(a));
    const float v = values[i];
    _calcInnerPos.Add(centre + Engine::Vector3{sin * v, cos * v, 0.0f});
    _calcPos.Add(centre + Engine::Vector3{sin * (v + _edgeWidth), cos * (v + _edgeWidth), 0.0f});
  }
  // SetTriangles reads only the number of points; the drawn positions come from _calcInnerPos.
  SetTriangles(n, _calcPos);
  SetVerticesDirty();
}

void Radar::SetTriangles(int32_t edges, List<Engine::Vector3> screenPos) {
  HOOK(SetTriangles, edges, screenPos);
  // Above four edges the list also holds the centre, so 5 edges need 6 points.
  const int32_t expected = edges > 4 ? edges + 1 : edges;
  if (!screenPos || screenPos.Count() != expected) {
    LogError("invalid arguments->edges != pos's length!!!");
    return;
  }
  _uv = List<Engine::Vector2>();
  for (int32_t i = 0; i < screenPos.Count(); ++i)
    _uv.Add(i == 0 ? Engine::Vector2{0.5f, 0.0f} : (i % 2 == 1 ? Engine::Vector2{1, 1} : Engine::Vector2{0, 1}));
  List<int32_t> index;
  InitUV_Index(edges, index);
  _triangleIndex = index;
}

// Each triangle runs from the centre, point 0, to two neighbouring points. Five triangles give 0 1
// 2, 0 2 3, 0 3 4, 0 4 5 and 0 5 6, and the final 6 is then replaced by 1.
void Radar::InitUV_Index(int32_t triangles, List<int32_t>& index) {
  HOOK(InitUV_Index, triangles, index);
  index = List<int32_t>();
  for (int32_t i = 0; i < triangles; ++i) {
    index.Add(0);
    index.Add(i + 1);
    index.Add(i + 2);
  }
  if (triangles > 4) index[index.Count() - 1] = 1;  // the fan closes on the first point
}

// Offsets both ends by half the width at right angles to the line. From (0,0) to (10,0) with width
// 1.6 the offset is (0,0.8), giving corners (0,0.8), (10,0.8), (10,-0.8) and (0,-0.8).
List<Engine::CanvasVertex> Radar::GenerateQuad(Engine::Vector3 pos1, Engine::Vector3 pos2) {
  HOOK(GenerateQuad, pos1, pos2);
  const float dx = pos2.x - pos1.x, dy = pos2.y - pos1.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float h = _edgeWidth / 2.0f;
  // Two equal points have no direction: their band has no width.
  Engine::Vector3 o = d > 0.0f ? Engine::Vector3{-dy * h / d, dx * h / d, 0.0f} : Engine::Vector3::Zero();
  // Keeps the first two corners on the upper side whichever way the line runs; a vertical line,
  // with o.y at 0, is flipped too.
  if (o.y <= 0.0f) o = Engine::Vector3::Zero() - o;
  const Engine::Color8 color = Engine::Color8(_edgeColor);
  List<Engine::CanvasVertex> quad;
  for (const Engine::Vector3& p : {pos1 + o, pos2 + o, pos2 - o, pos1 - o}) {
    Engine::CanvasVertex vertex;
    vertex.position = {p.x, p.y, 0.0f};
    vertex.color = color;
    vertex.normal = Engine::Vector3::Zero();
    vertex.tangent = Engine::Vector4::Zero();
    quad.Add(vertex);
  }
  return quad;
}

void Radar::TestFunc() { HOOK(TestFunc); }

void Radar::TestFunc2() {
  HOOK(TestFunc2);
  LogInfo("TestFunc2---------");
}

void Radar::OnPopulateMesh(Engine::MeshBuilder& mesh) {
  mesh.Clear();
  if (!_calcInnerPos || _calcInnerPos.Count() == 0) return;
  const Engine::Color8 color = Engine::Color8(VertexColor());
  const int32_t points = _calcInnerPos.Count();
  for (int32_t i = 0; i < points; ++i)
    mesh.AddVertex(_calcInnerPos[i], color, _uv && i < _uv.Count() ? _uv[i] : Engine::Vector2::Zero());
  // Scripts may set the indices: a triangle that names a missing vertex is left out.
  auto triangle = [&](int32_t a, int32_t b, int32_t c) {
    // Read on each call, because the border below keeps adding vertices after the fan is built.
    const int32_t count = mesh.VertexCount();
    if (a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count) mesh.AddTriangle(a, b, c);
  };
  if (_triangleIndex)
    for (int32_t i = 0; i + 2 < _triangleIndex.Count(); i += 3)
      triangle(_triangleIndex[i], _triangleIndex[i + 1], _triangleIndex[i + 2]);

  const int32_t n = points - 1;
  for (int32_t i = 1; i <= n; ++i) {
    // Taken before the four corners are added, so it is the index of the band's first one. In the
    // loop, i % n + 1 pairs the last point with point 1.
    const int32_t c = mesh.VertexCount();
    for (const Engine::CanvasVertex& vertex : GenerateQuad(_calcInnerPos[i], _calcInnerPos[i % n + 1]))
      mesh.AddVertex(vertex);
    triangle(c, c + 1, c + 2);
    triangle(c + 2, c + 3, c);
  }
  // Each band's far end joins the next band's near end.
  for (int32_t quad = 0; quad + 1 < n; ++quad) {
    // Relies on four vertices per band, stored right after the points. With 6 points, band 0
    // starts at 6: its far corners 7 and 8 are joined to 10 and 13, the near corners of band 1.
    const int32_t c = points + quad * 4;
    triangle(c + 1, c + 2, c + 4);
    triangle(c + 1, c + 2, c + 7);
  }
}

}  // namespace Orrin::Script
