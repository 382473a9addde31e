// Utility: UI and scene helpers.

#include <cmath>

#include "core/dynamic_array.h"
#include "core/errors.h"
#include "core/number.h"
#include "core/registry.h"
#include "core/text.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/selectable.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/timeline.h"
#include "script/utility.h"

namespace Orrin::Script {

namespace {

constexpr float kByteScale = 255.0f;
constexpr size_t kColorDigits = 8;
constexpr const char* kUnknownSample = "Unknown";
// The widgets of the UI that taps are sent to, found by name: the UI sits above the script host.
constexpr const char* kPressButton = "Orrin.UI.PressButton";
constexpr const char* kStateButton = "Orrin.UI.StateButton";

/// Event types of `ExecuteUIEvents`.
enum : int32_t { kTap = -1, kPress = 2, kRelease = 3, kReleaseState = 4 };
// The value kinds of `SetMaterialBlockProperty`; any other number there means a vector.
enum : int32_t { kBlockFloat = 1, kBlockColor = 2 };
/// The size of a temporary texture while no screen is known, as the client's window opens by default.
constexpr int32_t kFallbackWidth = 1280;
constexpr int32_t kFallbackHeight = 720;

// A class that is not registered counts as a widget the object lacks, so callers need not know
// whether the UI is present. `go` must not be null.
bool HasWidget(const Ref<Engine::SceneObject>& go, const char* className) {
  const ClassInfo* cls = Registry::FindClass(className);
  return cls && go->FindComponent(cls);
}

// The handler interface is deduced from the method pointer, so passing `OnPointerUp` also selects
// the up handlers as receivers. Each call sends a fresh event with no position or button filled in
// here.
template <class Handler>
void Send(const Ref<Engine::SceneObject>& go, void (Handler::*method)(const Ref<Engine::PointerEvent>&)) {
  Ref<Engine::PointerEvent> event = New<Engine::PointerEvent>();
  Engine::EventRouting::Execute<Handler>(go, [&](Handler& handler) { (handler.*method)(event); });
}

/// Places `target` at the screen point `screen` of its parent's rectangle, plus `offset`; the place, or nothing.
std::optional<Engine::Vector2> PlaceOnScreen(Engine::Vector3 screen, const Ref<Engine::Canvas>& canvas,
                                             const Ref<Engine::Transform>& target, Engine::Vector2 offset) {
  Ref<Engine::RectTransform> rect = Cast<Engine::RectTransform>(target);
  Ref<Engine::SceneObject> parentObject = target->Owner() ? target->Owner()->GetParent() : nullptr;
  Ref<Engine::RectTransform> parent =
      parentObject ? Cast<Engine::RectTransform>(parentObject->GetTransform()) : nullptr;
  // Without a canvas the conversion is given no camera.
  Ref<Engine::Camera> camera = canvas ? canvas->worldCamera : nullptr;
  Engine::Vector2 local;
  // This comes before the check of `rect`, so a point that cannot be converted gives nothing even
  // when the target is no rectangle transform; the exception needs a successful conversion.
  if (!Engine::RectUtility::ScreenPointToLocal(parent, {screen.x, screen.y}, camera, local)) return std::nullopt;
  if (!rect) throw ArgumentError("the UI transform is no rectangle transform");
  const Engine::Vector2 placed{local.x + offset.x, local.y + offset.y};
  // The place is an anchored position, so where it ends up on screen also depends on the target's
  // anchors.
  rect->SetAnchoredPosition(placed);
  return placed;
}

}  // namespace

// Moves the UI element `tT` to where `goCam` sees `go`. The result tells only that the three
// required arguments were there: it is true even if the owner is inactive or the point could not
// be converted, and `tT` then stays where it was.
bool Utility::SyncPosUI(const Ref<Engine::Transform>& go, const Ref<Engine::Camera>& goCam,
                        const Ref<Engine::Canvas>& cv, const Ref<Engine::Transform>& tT, Engine::Vector2 offset) {
  HOOK_STATIC(SyncPosUI, go, goCam, cv, tT, offset);
  if (!go || !goCam || !tT) return false;
  Ref<Engine::SceneObject> owner = go->Owner();
  if (owner && owner->IsActiveInHierarchy()) PlaceOnScreen(goCam->WorldToScreenPoint(go->Position()), cv, tT, offset);
  return true;
}

// Does the same for a bare world position, with no check for an active object. It returns the
// anchored position that was set, with z 0, or just `offset` if nothing was placed, so the result
// alone does not tell the two cases apart.
Engine::Vector3 Utility::SyncW2UI(Engine::Vector3 position, const Ref<Engine::Camera>& goCam,
                                  const Ref<Engine::Canvas>& cv, const Ref<Engine::Transform>& tT,
                                  Engine::Vector2 offset) {
  HOOK_STATIC(SyncW2UI, position, goCam, cv, tT, offset);
  Engine::Vector2 result = offset;
  if (goCam && tT) {
    if (std::optional<Engine::Vector2> placed = PlaceOnScreen(goCam->WorldToScreenPoint(position), cv, tT, offset))
      result = *placed;
  }
  return {result.x, result.y, 0.0f};
}

void Utility::SyncPos(const Ref<Engine::Transform>& go, const Ref<Engine::Camera>& goCam,
                      const Ref<Engine::Camera>& tCam, const Ref<Engine::Transform>& tT, Engine::Vector3 offset) {
  HOOK_STATIC(SyncPos, go, goCam, tCam, tT, offset);
  if (!go || !goCam || !tCam || !tT) return;
  // The viewport is the common ground of the two cameras: a point in the middle of `goCam`'s view
  // lands in the middle of `tCam`'s, whatever their positions. The offset is added afterwards, in
  // world units.
  const Engine::Vector3 world = tCam->ViewportToWorldPoint(goCam->WorldToViewportPoint(go->Position()));
  tT->SetPosition({world.x + offset.x, world.y + offset.y, world.z + offset.z});
}

// Copies position and rotation but not scale. Both transforms must be present; neither is checked.
void Utility::SyncPositionAndRotate(const Ref<Engine::Transform>& src, const Ref<Engine::Transform>& dst) {
  HOOK_STATIC(SyncPositionAndRotate, src, dst);
  dst->SetPosition(src->Position());
  dst->SetRotation(src->Rotation());
}

// Corner 0 gives the origin, corner 3 the width and corner 1 the height. Screen corners (100, 50),
// (300, 50) and (100, 90) for 0, 3 and 1 give x 100, y 50, width 200 and height 40. The
// differences run along the screen axes, so for a rotated rectangle they are not its side lengths.
Engine::Rect Utility::RectTransform2ScreenSpace(const Ref<Engine::Camera>& camera,
                                                const Ref<Engine::RectTransform>& rect) {
  HOOK_STATIC(RectTransform2ScreenSpace, camera, rect);
  worldCorners = Engine::RectUtility::WorldCorners(rect);
  List<Engine::Vector3> screen;
  for (const Engine::Vector3& corner : worldCorners) screen.Add(camera->WorldToScreenPoint(corner));
  // The shared `worldCorners` ends up holding screen points, not world ones. They are gathered in
  // a list of their own first, because the loop is still reading the old corners.
  worldCorners = screen;
  Engine::Rect result;
  result.x = screen[0].x;
  result.y = screen[0].y;
  // Sizes are made positive, but the origin stays at corner 0 even when corner 3 lies to its left.
  result.width = std::fabs(screen[3].x - screen[0].x);
  result.height = std::fabs(screen[1].y - screen[0].y);
  return result;
}

Engine::Vector2 Utility::GetTouchPosition() {
  HOOK_STATIC(GetTouchPosition);
  return Engine::Input::MousePosition();
}

// Sets the layer on the object and, by recursion, on its whole subtree, inactive children included
// as far as `GetChild` lists them. The null check also covers each child.
void Utility::SetLayer(const Ref<Engine::SceneObject>& go, int32_t layer) {
  HOOK_STATIC(SetLayer, go, layer);
  if (!go) return;
  go->SetLayer(layer);
  for (int32_t i = 0; i < go->ChildCount(); ++i) SetLayer(go->GetChild(i), layer);
}

bool Utility::IsObjNull(const Ref<Engine::EngineObject>& obj) {
  HOOK_STATIC(IsObjNull, obj);
  return !obj;
}

// Reads four pairs of digits, one per channel in order: "FF8000FF" gives 1, 128 / 255 (about
// 0.502), 0 and 1. A leading "#" is refused as part of the first pair, and text after the eighth
// digit is ignored.
Engine::Color Utility::HexToColor(const std::string& hex) {
  HOOK_STATIC(HexToColor, hex);
  if (hex.size() < kColorDigits) throw FormatError("HexToColor: \"" + hex + "\" has fewer than 8 digits");
  float channels[4];
  for (size_t i = 0; i < 4; ++i) {
    const std::optional<uint8_t> byte = TryParse<uint8_t>(std::string_view(hex).substr(2 * i, 2), NumberBase::Hex);
    if (!byte) throw FormatError("HexToColor: \"" + hex.substr(2 * i, 2) + "\" is no hexadecimal byte");
    channels[i] = static_cast<float>(*byte) / kByteScale;
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

// Counts bytes, not characters: a letter such as "é" takes two in UTF-8. `LimitString` measures in
// the same unit.
int32_t Utility::GetStringByteLen(const std::string& text) {
  HOOK_STATIC(GetStringByteLen, text);
  return static_cast<int32_t>(text.size());
}

std::string Utility::LimitString(int32_t max, const std::string& text) {
  HOOK_STATIC(LimitString, max, text);
  // The size is compared as a signed number, so a negative maximum is not turned into a huge
  // unsigned one; it leads to the empty text.
  if (static_cast<int64_t>(text.size()) <= max) return text;
  // Whole characters go from the end, so no half of one is left, and the empty text ends it whatever the maximum:
  // what stays is the longest run of whole characters from the start that fits.
  std::string limited;
  for (char32_t c : ToUtf32(text)) {
    // The length before the character is kept so that one that does not fit can be taken off
    // whole. With a maximum of 4, "aé€" grows to 1, 3 and 6 bytes, and the result is "aé".
    const size_t before = limited.size();
    AppendUtf8(limited, c);
    if (static_cast<int64_t>(limited.size()) > max) {
      limited.resize(before);
      break;
    }
  }
  return limited;
}

// Compares part by part as numbers, so "1.10" is higher than "1.9". Empty parts are dropped first,
// which makes "1..2" equal to "1.2". Equal versions give false.
bool Utility::VersionIsHigher(const std::string& left, const std::string& right) {
  HOOK_STATIC(VersionIsHigher, left, right);
  auto parts = [](const std::string& version) {
    std::vector<std::string> kept;
    for (std::string& part : Split(version, "."))
      if (!part.empty()) kept.push_back(std::move(part));
    return kept;
  };
  const std::vector<std::string> a = parts(left);
  const std::vector<std::string> b = parts(right);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int32_t x = Parse<int32_t>(a[i]);
    const int32_t y = Parse<int32_t>(b[i]);
    if (x != y) return x > y;
  }
  // With all common parts equal, the version with more parts is higher, even if the extra ones are
  // zero: "1.2.0" is higher than "1.2".
  return a.size() > b.size();
}

// The returned index is the handle that `BeginSample` takes. Repeated texts are not merged; each
// call adds an entry, so register a name once and keep its index.
int32_t Utility::AppendProfilerString(const std::string& text) {
  HOOK_STATIC(AppendProfilerString, text);
  listProfilerString.Add(text);
  return listProfilerString.Count() - 1;
}

void Utility::BeginSample(int32_t index) {
  HOOK_STATIC(BeginSample, index);
  if (index < 0) throw RangeError("BeginSample: index " + std::to_string(index));
  // An index past the end is tolerated and gets the fallback name, while a negative one throws.
  const std::string name = index < listProfilerString.Count() ? listProfilerString[index] : kUnknownSample;
  if (OnBeginSample) OnBeginSample(name);
}

void Utility::EndSample() {
  HOOK_STATIC(EndSample);
  // Carries no name or index: matching an end to its begin is left to the order of the calls.
  if (OnEndSample) OnEndSample();
}

void Utility::CallLowMemory() {
  HOOK_STATIC(CallLowMemory);
  Engine::Runtime::NotifyLowMemory();
}

// Sends pointer events to a widget as if it had been touched. A null object, an unknown type or an
// object without the fitting widget is passed over silently.
void Utility::ExecuteUIEvents(const Ref<Engine::SceneObject>& go, int32_t type) {
  HOOK_STATIC(ExecuteUIEvents, go, type);
  if (!go) return;
  const auto click = &Engine::IPointerClickHandler::OnPointerClick;
  const auto down = &Engine::IPointerDownHandler::OnPointerDown;
  const auto up = &Engine::IPointerUpHandler::OnPointerUp;
  switch (type) {
    case kTap:
      // For a tap the first match wins, so an object with several of these widgets gets one event.
      // The event differs by widget: the engine's button and toggle take a click, the press button
      // a down and the state button an up.
      if (go->FindComponent<Engine::Button>()) return Send(go, click);
      if (HasWidget(go, kPressButton)) return Send(go, down);
      if (go->FindComponent<Engine::Toggle>()) return Send(go, click);
      if (HasWidget(go, kStateButton)) return Send(go, up);
      return;
    case kPress:
      if (HasWidget(go, kPressButton)) Send(go, down);
      return;
    case kRelease:
      if (HasWidget(go, kPressButton)) Send(go, up);
      return;
    case kReleaseState:
      if (HasWidget(go, kStateButton)) Send(go, up);
      return;
    default: return;
  }
}

void Utility::SetMaterialBlockProperty(int32_t type, const Ref<Engine::Renderer>& renderer, const std::string& name,
                                       Engine::Vector4 v) {
  HOOK_STATIC(SetMaterialBlockProperty, type, renderer, name, v);
  // The renderer's block is fetched, changed in one property and handed back, instead of starting
  // from a new one, so the other values it holds are carried along.
  Ref<Engine::PropertyBlock> block = renderer->GetPropertyBlock();
  if (type == kBlockColor) {
    block->SetColor(name, Engine::Color(v.x, v.y, v.z, v.w));
  } else if (type == kBlockFloat) {
    // Only `x` is used for a float; the other components are ignored.
    block->SetFloat(name, v.x);
  } else {
    block->SetVector(name, v);
  }
  renderer->SetPropertyBlock(block);
}

Ref<Engine::RenderTexture> Utility::GetTemporaryRT() {
  HOOK_STATIC(GetTemporaryRT);
  const int32_t width = Engine::Input::ScreenWidth(), height = Engine::Input::ScreenHeight();
  // If either side is unusable, both are replaced, so the fallback keeps its own proportions: a
  // 1920 by 0 screen gives 1280 by 720.
  if (width <= 0 || height <= 0) return Engine::RenderTexture::GetTemporary(kFallbackWidth, kFallbackHeight);
  return Engine::RenderTexture::GetTemporary(width, height);
}

// Counterpart of `GetTemporaryRT`; a texture obtained there goes back to the engine's pool through
// this call.
void Utility::ReleaseTemporaryRT(const Ref<Engine::RenderTexture>& texture) {
  HOOK_STATIC(ReleaseTemporaryRT, texture);
  Engine::RenderTexture::ReleaseTemporary(texture);
}

// Copies the tracks into a list of its own, in the asset's order, so adding to or removing from
// the result leaves the asset alone. `asset` must not be null.
List<Ref<Engine::TrackAsset>> Utility::TimelineAssetOutputs(const Ref<Engine::TimelineAsset>& asset) {
  HOOK_STATIC(TimelineAssetOutputs, asset);
  List<Ref<Engine::TrackAsset>> outputs;
  for (const Ref<Engine::TrackAsset>& track : asset->Outputs()) outputs.Add(track);
  return outputs;
}

Any Utility::CreateInstance(const std::string& elementType, int32_t length) {
  HOOK_STATIC(CreateInstance, elementType, length);
  // The search by name relies on the kinds being numbered from 0 without gaps and on `Object`
  // being the last; a kind added after it would not be found.
  for (int kind = 0; kind <= static_cast<int>(ElementKind::Object); ++kind) {
    if (ElementKindName(static_cast<ElementKind>(kind)) == elementType)
      return Any(Ref<DynamicArray>(New<DynamicArray>(static_cast<ElementKind>(kind), length)));
  }
  throw ArgumentError("CreateInstance: no element type \"" + elementType + "\"");
}

// An array made from a class has the kind `Object` and carries the class as its element type.
// Value types are refused because they fit none of the array's element kinds.
Any Utility::CreateInstance(const ClassInfo* elementType, int32_t length) {
  HOOK_STATIC(CreateInstance, elementType, length);
  if (!elementType) throw ArgumentError("CreateInstance: no element type");
  if (elementType->IsValueType())
    throw ArgumentError(std::string("CreateInstance: ") + elementType->fullName +
                        " is a value type; arrays hold numbers, texts or objects");
  return Any(Ref<DynamicArray>(New<DynamicArray>(ElementKind::Object, length, elementType)));
}

}  // namespace Orrin::Script
