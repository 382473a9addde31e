#pragma once
// Reserve data assets: HotfixScriptable1 to HotfixScriptable7, each with a fixed set of authored fields, and
// HotfixList<T>, a list of any object type. Content delivered later gives them behaviour through their hook slots.
// Without a stored function `Func1` gives 0, `Func2` and the load, unload and destroy operations do nothing, and
// `RoutineFunc` waits one frame.
//
//   Host.SetHook("Orrin.Hotfix.HotfixScriptable2", "Func1", function(self) return self.i1 + self.i2 end)
//
// The operations are written once, in `ReserveDataAsset`, which takes its fields from the plain struct it is
// instanced with. Each instance is a class of its own, so every reserve asset has hook slots of its own (HotfixList
// one set per element type), and scripts and content know it only by its name below.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/curve.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::Hotfix {

// The authored fields of each reserve data asset, in declaration order.
struct Scriptable1Fields {
  List<std::string> strList;
  List<Ref<Engine::EngineObject>> objectList;
  List<float> floatList;
  List<int32_t> intList;
};

struct Scriptable2Fields {
  int32_t i1 = 0;
  int32_t i2 = 0;
  int32_t i3 = 0;
  float f1 = 0.0f;
  float f2 = 0.0f;
  float f3 = 0.0f;
  Engine::Color color;
  Engine::Vector3 vector;
};

struct Scriptable3Fields {
  List<std::string> strList;
  List<float> floatList;
  List<int32_t> intList;
};

struct Scriptable4Fields {
  List<std::string> strList;
  List<double> floatList;
  List<int32_t> intList;
  List<Engine::Vector4> vecList;
  List<Engine::Color> colorList;
};

/// The fields of the last three, whose `vecList` holds components, curves or sprites rather than vectors.
template <class Item>
struct ScriptableItemFields {
  List<std::string> strList;
  List<double> floatList;
  List<int32_t> intList;
  List<Item> vecList;
};

template <class T>
struct ListFields {
  List<T> config;
};

/// A reserve data asset with the fields of `Fields`, all authored and reachable from scripts.
template <class Fields>
class ReserveDataAsset : public Engine::DataAsset, public Fields {
  ORRIN_CLASS(ReserveDataAsset, Engine::DataAsset);

 public:
  ReserveDataAsset() = default;

  /// A routine for `go` to run; by default it waits one frame and ends.
  Engine::Routine RoutineFunc(Ref<Engine::Component> go) {
    HOOK_ROUTINE(RoutineFunc, go);
    co_await Engine::NextFrame();
  }
  int32_t Func1() {
    HOOK(Func1);
    return 0;
  }
  void Func2() { HOOK(Func2); }
  /// The asset was loaded, its bundle is unloaded, it is destroyed: nothing by default.
  void OnLoad() override { HOOK(OnLoad); }
  void OnUnload() override { HOOK(OnUnload); }
  void OnDestroy() override { HOOK(OnDestroy); }
};

/// A data asset holding a list of `T`.
template <class T>
using HotfixList = ReserveDataAsset<ListFields<T>>;

ORRIN_INSTANCE(HotfixScriptable1, ReserveDataAsset<Scriptable1Fields>);
ORRIN_INSTANCE(HotfixScriptable2, ReserveDataAsset<Scriptable2Fields>);
ORRIN_INSTANCE(HotfixScriptable3, ReserveDataAsset<Scriptable3Fields>);
ORRIN_INSTANCE(HotfixScriptable4, ReserveDataAsset<Scriptable4Fields>);
ORRIN_INSTANCE(HotfixScriptable5, ReserveDataAsset<ScriptableItemFields<Ref<Engine::Component>>>);
ORRIN_INSTANCE(HotfixScriptable6, ReserveDataAsset<ScriptableItemFields<Engine::Curve>>);
ORRIN_INSTANCE(HotfixScriptable7, ReserveDataAsset<ScriptableItemFields<Ref<Engine::Sprite>>>);
ORRIN_INSTANCE(HotfixObjectList, HotfixList<Ref<Engine::EngineObject>>);

}  // namespace Orrin::Hotfix
