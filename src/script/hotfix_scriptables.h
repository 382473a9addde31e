#pragma once
// Reserve data assets: HotfixScriptable1 to HotfixScriptable7, each with a fixed set of authored fields, and
// HotfixList<T>, a list of any object type. Content delivered later gives them behaviour through their hook slots;
// every class has slots of its own (HotfixList<T> one set per element type), which is why each declares the
// operations itself. Without a stored function `Func1`
// gives 0, `Func2` and the load, unload and destroy operations do nothing, and `RoutineFunc` waits one frame.
//
//   Host.SetHook("Orrin.Hotfix.HotfixScriptable2", "Func1", function(self) return self.i1 + self.i2 end)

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

class HotfixScriptable1 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable1, Engine::DataAsset);

 public:
  HotfixScriptable1() = default;
  List<std::string> strList;
  List<Ref<Engine::EngineObject>> objectList;
  List<float> floatList;
  List<int32_t> intList;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

class HotfixScriptable2 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable2, Engine::DataAsset);

 public:
  HotfixScriptable2() = default;
  int32_t i1 = 0;
  int32_t i2 = 0;
  int32_t i3 = 0;
  float f1 = 0.0f;
  float f2 = 0.0f;
  float f3 = 0.0f;
  Engine::Color color;
  Engine::Vector3 vector;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

class HotfixScriptable3 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable3, Engine::DataAsset);

 public:
  HotfixScriptable3() = default;
  List<std::string> strList;
  List<float> floatList;
  List<int32_t> intList;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

class HotfixScriptable4 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable4, Engine::DataAsset);

 public:
  HotfixScriptable4() = default;
  List<std::string> strList;
  List<double> floatList;
  List<int32_t> intList;
  List<Engine::Vector4> vecList;
  List<Engine::Color> colorList;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

class HotfixScriptable5 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable5, Engine::DataAsset);

 public:
  HotfixScriptable5() = default;
  List<std::string> strList;
  List<double> floatList;
  List<int32_t> intList;
  List<Ref<Engine::Component>> vecList;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

class HotfixScriptable6 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable6, Engine::DataAsset);

 public:
  HotfixScriptable6() = default;
  List<std::string> strList;
  List<double> floatList;
  List<int32_t> intList;
  List<Engine::Curve> vecList;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

class HotfixScriptable7 : public Engine::DataAsset {
  ORRIN_CLASS(HotfixScriptable7, Engine::DataAsset);

 public:
  HotfixScriptable7() = default;
  List<std::string> strList;
  List<double> floatList;
  List<int32_t> intList;
  List<Ref<Engine::Sprite>> vecList;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

/// A data asset holding a list of `T`.
template <class T>
class HotfixList : public Engine::DataAsset {
  ORRIN_CLASS(HotfixList, Engine::DataAsset);

 public:
  HotfixList() = default;
  List<T> config;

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
  /// The asset was loaded or made, is unloaded, is destroyed: nothing by default.
  void OnLoad() { HOOK(OnLoad); }
  void OnUnload() { HOOK(OnUnload); }
  void OnDestroy() { HOOK(OnDestroy); }
};

ORRIN_INSTANCE(HotfixObjectList, HotfixList<Ref<Engine::EngineObject>>);

}  // namespace Orrin::Hotfix
