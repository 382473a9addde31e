#pragma once
// Small utilities used across the client and by the scripts: a millisecond tick counter, the differing middle of
// texts (how the bundle manager splices mirror URLs), the path of a scene node, the Linux memory summary, 2D convex
// polygon tests, the binder of marked fields to child objects, and the component that turns animation events into
// a text event.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/date_time.h"
#include "core/event.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::Base {

class UtilityTool : public Object {
  ORRIN_CLASS(UtilityTool, Object);

 public:
  /// At most this many steps up the tree in `CopyPathTo`.
  static constexpr int32_t kMaxPathSteps = 20000;

  /// Whole milliseconds since the class was first used; any thread.
  static int32_t GetTickCount();
  /// Cuts the common beginning and end off two texts: -1 (and empty parts) for equal texts, otherwise the index at
  /// which the parts begin. The common end never overlaps the beginning.
  static int32_t GetDiffStr(const std::string& v1, const std::string& v2, OUT std::string& o1, OUT std::string& o2);
  /// The same cut for a whole list, which must not be empty.
  static void GetDiffStrs(const List<std::string>& l2, OUT List<std::string>& ol2);
  /// The names from `root` (or the topmost ancestor) down to `sel`, joined by "/".
  static std::string CopyPathTo(const Ref<Engine::SceneObject>& sel, const Ref<Engine::SceneObject>& root);

  /// The localised text of a language id; set by the scripts, null until then.
  static inline Callback<std::optional<std::string>(int32_t)> GetLanguage;
  /// Whether the screen has a notch; set by the scripts, null until then.
  static inline Callback<bool()> HasNotchScreen;
};

/// The Linux memory summary. Main thread.
class meminfo : public Object {
  ORRIN_CLASS(meminfo, Object);

 public:
  /// The figures in kB, each named after its key.
  struct meminf {
    ORRIN_VALUE(meminf);
    int32_t memtotal = 0;
    int32_t memfree = 0;
    int32_t active = 0;
    int32_t inactive = 0;
    int32_t cached = 0;
    int32_t swapcached = 0;
    int32_t swaptotal = 0;
    int32_t swapfree = 0;
    int32_t memavailable = 0;
  };

  static meminf minf;

  /// Reads the summary into `minf`; false when it does not exist. Keys it lacks keep their values.
  static bool getMemInfoAndroid();
  /// The first run of digits in `s`; 0 when there is none.
  static int32_t mVal(const std::string& s);
  /// Available memory in MiB, from the last read.
  static int32_t getAvailableMem();
  /// With `useCache`, true when a read gave an available figure; else a fresh read.
  static bool getMemInfo(bool useCache);

  /// Where the summary is read from; tests point it elsewhere.
  HOST_ONLY static inline std::string path = "/proc/meminfo";
};

}  // namespace Orrin::Base

// Outside Orrin's namespaces, where the game's scripts name them: Common.MathUtil and Common.Vector2Extension, and
// EmbbedUI at the top.
namespace Common {

/// Orientation and containment tests on 2D points.
class MathUtil : public Orrin::Object {
  ORRIN_CLASS(MathUtil, Orrin::Object);

 public:
  /// True when the polygon's vertices run counter-clockwise (y up); false for fewer than three.
  static bool IsConvexCCW(const Orrin::List<Engine::Vector2>& convex);
  /// Whether `point` lies inside the convex polygon, in either vertex order, in O(log n); `ArgumentError` for fewer
  /// than three vertices.
  static bool IsInConvex(Engine::Vector2 point, const Orrin::List<Engine::Vector2>& convex);
};

/// The 2D cross product as an extension of vectors.
class Vector2Extension : public Orrin::Object {
  ORRIN_CLASS(Vector2Extension, Orrin::Object);

 public:
  EXTENSION static float Cross(Engine::Vector2 self, Engine::Vector2 other);
};

}  // namespace Common

/// The mark of a field that `MakeEmbbedUI` fills: `MARK(EmbbedUI, "Panel/Ok")`, or `MARK(EmbbedUI, "")` to take
/// the path from the field's name.
class EmbbedUI : public Orrin::Object {
  ORRIN_CLASS(EmbbedUI, Orrin::Object);

 public:
  EmbbedUI() = default;
  explicit EmbbedUI(std::string key);

  /// Fills every marked field of `c` with the scene object, or the component of the field's class, found at the
  /// field's path under `parent`; a path that is not found is logged and its field left as it was.
  static void MakeEmbbedUI(const Orrin::Any& c, const Orrin::Ref<Engine::SceneObject>& parent);
  /// The path a field's name stands for: "Panel_Ok_Button" is "Panel/Ok", "Title" stays "Title".
  static std::string EscapePath(const std::string& name);
  /// The first non-null result of `predicate(parameter, node)` over `nodes` in order, or null.
  template <class P, class F>
  HOST_ONLY NO_HOOK static Orrin::Ref<Engine::SceneObject> TrackTransform(
      const std::vector<Orrin::Ref<Engine::SceneObject>>& nodes, const P& parameter, F&& predicate) {
    for (const Orrin::Ref<Engine::SceneObject>& node : nodes) {
      if (Orrin::Ref<Engine::SceneObject> found = predicate(parameter, node)) return found;
    }
    return nullptr;
  }

  std::string key;
};

namespace Orrin::Common {

/// Forwards animation events with a text parameter, which the engine's clips send by the method name
/// `SenAnimEvent`, to `animEvent`. Scripts subscribe under the script lock, host code on the main thread.
class AnimEvent : public Engine::Component {
  ORRIN_CLASS(AnimEvent, Component);

 public:
  /// Raises `animEvent` with `msg`, over its listeners as they are now.
  void SenAnimEvent(const std::string& msg);

  Event<void(std::string)> animEvent;
};

/// Marks an enumeration field as bit flags for the content tools; nothing at run time.
class EnumFlagAttribute : public Object {
  ORRIN_CLASS(EnumFlagAttribute, Object);
};

}  // namespace Orrin::Common
