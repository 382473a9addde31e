#pragma once
// HotfixComponent1 to HotfixComponent20: reserve components on which content delivered after the application
// package stores authored data, and on which scripts register handlers. The host never reads their lists nor raises
// their callbacks; they have no hook slots, and what the engine calls does nothing beyond what is said here.
//
//   local reserve = node:GetComponent(Host.Orrin.Hotfix.HotfixComponent3)
//   reserve:RegisterIntFunc(function(n) ... end)
//   reserve.IntCallback(7)          -- every handler, in order of registration; nil when there are none
//
// The twenty differ only in the frame calls they declare: 1 and 2 per frame and after it, 3 to 6 per frame.

#include <cstdint>
#include <string>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/curve.h"
#include "engine/scene/component.h"

namespace Orrin::Hotfix {

/// What the twenty share: the authored lists and the two callbacks.
class NO_HOOKS HotfixComponentBase : public Engine::Component {
  ORRIN_CLASS(HotfixComponentBase, Engine::Component);

 public:
  List<int32_t> intList;
  List<float> floatList;
  List<Ref<Engine::EngineObject>> objList;
  List<Engine::Curve> curveList;
  List<Ref<Engine::Sprite>> spriteList;
  /// Every registered handler, called in order; scripts may assign either field, which replaces all of them.
  NOT_STORED Callback<void(int32_t)> IntCallback;
  NOT_STORED Callback<void(std::string)> StrCallback;

  /// Appends `func`; an empty one changes nothing.
  void RegisterIntFunc(Callback<void(int32_t)> func);
  /// Removes the most recent entry equal to `func`.
  void UnRegisterIntFunc(Callback<void(int32_t)> func);
  void RegisterStrFunc(Callback<void(std::string)> func);
  void UnRegisterStrFunc(Callback<void(std::string)> func);

  /// Leaves `IntCallback` with one handler that does nothing; handlers registered before are gone.
  void OnCreate() override;

 protected:
  HotfixComponentBase() = default;
};

class NO_HOOKS HotfixComponent1 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent1, HotfixComponentBase);

 public:
  HotfixComponent1() = default;
  void OnUpdate() override {}
  void OnLateUpdate() override {}
};

class NO_HOOKS HotfixComponent2 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent2, HotfixComponentBase);

 public:
  HotfixComponent2() = default;
  void OnUpdate() override {}
  void OnLateUpdate() override {}
};

class NO_HOOKS HotfixComponent3 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent3, HotfixComponentBase);

 public:
  HotfixComponent3() = default;
  void OnUpdate() override {}
};

class NO_HOOKS HotfixComponent4 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent4, HotfixComponentBase);

 public:
  HotfixComponent4() = default;
  void OnUpdate() override {}
};

class NO_HOOKS HotfixComponent5 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent5, HotfixComponentBase);

 public:
  HotfixComponent5() = default;
  void OnUpdate() override {}
};

class NO_HOOKS HotfixComponent6 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent6, HotfixComponentBase);

 public:
  HotfixComponent6() = default;
  void OnUpdate() override {}
};

class NO_HOOKS HotfixComponent7 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent7, HotfixComponentBase);

 public:
  HotfixComponent7() = default;
};

class NO_HOOKS HotfixComponent8 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent8, HotfixComponentBase);

 public:
  HotfixComponent8() = default;
};

class NO_HOOKS HotfixComponent9 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent9, HotfixComponentBase);

 public:
  HotfixComponent9() = default;
};

class NO_HOOKS HotfixComponent10 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent10, HotfixComponentBase);

 public:
  HotfixComponent10() = default;
};

class NO_HOOKS HotfixComponent11 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent11, HotfixComponentBase);

 public:
  HotfixComponent11() = default;
};

class NO_HOOKS HotfixComponent12 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent12, HotfixComponentBase);

 public:
  HotfixComponent12() = default;
};

class NO_HOOKS HotfixComponent13 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent13, HotfixComponentBase);

 public:
  HotfixComponent13() = default;
};

class NO_HOOKS HotfixComponent14 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent14, HotfixComponentBase);

 public:
  HotfixComponent14() = default;
};

class NO_HOOKS HotfixComponent15 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent15, HotfixComponentBase);

 public:
  HotfixComponent15() = default;
};

class NO_HOOKS HotfixComponent16 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent16, HotfixComponentBase);

 public:
  HotfixComponent16() = default;
};

class NO_HOOKS HotfixComponent17 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent17, HotfixComponentBase);

 public:
  HotfixComponent17() = default;
};

class NO_HOOKS HotfixComponent18 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent18, HotfixComponentBase);

 public:
  HotfixComponent18() = default;
};

class NO_HOOKS HotfixComponent19 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent19, HotfixComponentBase);

 public:
  HotfixComponent19() = default;
};

class NO_HOOKS HotfixComponent20 : public HotfixComponentBase {
  ORRIN_CLASS(HotfixComponent20, HotfixComponentBase);

 public:
  HotfixComponent20() = default;
};

}  // namespace Orrin::Hotfix
