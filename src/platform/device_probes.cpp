#include "platform/device_probes.h"

#include <cmath>

#include "core/errors.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/scene/time.h"

namespace Utility {
namespace {

using Engine::JavaClass;
using Engine::JavaObject;
using Engine::JavaType;
using Engine::JavaValue;

constexpr const char* kHuaweiNotch = "com.huawei.android.util.HwNotchSizeUtil";
constexpr int32_t kPropLineBuffer = 1024;

/// An object the Java side must hand over; `JavaException` when it gave null.
Ref<JavaObject> Required(const JavaValue& value, const char* what) {
  Ref<JavaObject> object = value.AsObject();
  if (!object) throw Engine::JavaException("java.lang.NullPointerException", std::string(what) + " is null");
  return object;
}

Ref<JavaObject> Window() {
  return Required(NotchHelper::activity.Get() ? JavaValue::Object(NotchHelper::activity) : JavaValue::Object(nullptr),
                  "activity")
      ->Call("getWindow", {}, JavaType::Object)
      .AsObject();
}

int32_t ActivityInt(const char* method) {
  try {
    return Required(JavaValue::Object(NotchHelper::activity), "activity")->Call(method, {}, JavaType::Int).AsInt();
  } catch (const std::exception& error) {
    Orrin::LogError(error.what());
    return 0;
  }
}

}  // namespace

// Notch.

void NotchHelper::Log(const std::string& str) { HOOK_STATIC(Log, str); }

void NotchHelper::Init() {
  HOOK_STATIC(Init);
  try {
    activity = Engine::Java::CurrentActivity();
  } catch (const std::exception& error) {
    Log(error.what());
  }
}

Engine::Rect NotchHelper::GetSafeArea() {
  HOOK_STATIC(GetSafeArea);
  Init();
  safeArea = Engine::Device::SafeArea();
  isNotch = hasNotchScreen();
  SetOffset(OFFSET);
  return safeArea;
}

bool NotchHelper::hasNotchScreen() {
  HOOK_STATIC(hasNotchScreen);
  if (hasNotch) return *hasNotch;
  const bool notched =
      isAndroidP() || getInt("ro.miui.notch") == 1 || hasNotchAtHuawei() || hasNotchAtOPPO() || hasNotchAtVivo();
  bool result = false;
  if (notched) {
    ForceFullScreen();
    result = !IsNotchSwitchOpen();
  }
  hasNotch = result;
  return result;
}

void NotchHelper::SetOffset(int32_t offset) {
  HOOK_STATIC(SetOffset, offset);
  if (!isNotch) {
    safeArea = Engine::Device::SafeArea();
    return;
  }
  float x = 0;
  switch (Engine::Device::Orientation()) {
    case Engine::ScreenOrientation::LandscapeLeft: x = static_cast<float>(offset); break;
    case Engine::ScreenOrientation::LandscapeRight: x = 0; break;
    default: return;
  }
  // Inset by the offset, not by the cutout's size: the layouts were made for it.
  safeArea = Engine::Rect(x, 0, static_cast<float>(Engine::Input::ScreenWidth() - offset),
                          static_cast<float>(Engine::Input::ScreenHeight()));
}

Ref<JavaObject> NotchHelper::isAndroidP() {
  HOOK_STATIC(isAndroidP);
  try {
    Ref<JavaObject> window = Window();
    Ref<JavaObject> view = window ? window->Call("getDecorView", {}, JavaType::Object).AsObject() : nullptr;
    if (!view || getSystemVersion() < kAndroidP) return nullptr;
    Ref<JavaObject> insets = view->Call("getRootWindowInsets", {}, JavaType::Object).AsObject();
    Ref<JavaObject> cutout = insets ? insets->Call("getDisplayCutout", {}, JavaType::Object).AsObject() : nullptr;
    if (insets && cutout) {
      ForceAndroidPFullScreen();
      SetOffset(cutout->Call("getSafeInsetTop", {}, JavaType::Int).AsInt());
    }
    return cutout;
  } catch (const std::exception& error) {
    Log(error.what());
    return nullptr;
  }
}

int32_t NotchHelper::getSystemVersion() {
  HOOK_STATIC(getSystemVersion);
  const std::string system = Engine::Device::OperatingSystem();
  if (!Orrin::Contains(system, "Android")) return 0;
  const size_t at = system.find("API-");
  if (at == std::string::npos || at + 6 > system.size()) return 0;
  return Orrin::TryParse<int32_t>(system.substr(at + 4, 2)).value_or(0);
}

int32_t NotchHelper::getInt(const std::string& key) {
  HOOK_STATIC(getInt, key);
  if (!isXiaomi()) return 0;
  try {
    return JavaClass::Find("android.os.SystemProperties")
        ->CallStatic("getInt", {JavaValue::String(key), JavaValue::Int(0)}, JavaType::Int)
        .AsInt();
  } catch (const std::exception& error) {
    Log(error.what());
    return 0;
  }
}

bool NotchHelper::hasNotchAtHuawei() {
  HOOK_STATIC(hasNotchAtHuawei);
  try {
    if (!JavaClass::Find(kHuaweiNotch)->CallStatic("hasNotchInScreen", {}, JavaType::Boolean).AsBoolean()) return false;
    SetOffset(OFFSET);
    return true;
  } catch (const std::exception& error) {
    Log(std::string("hasNotchAtHuawei ClassNotFoundException ") + error.what());
    return false;
  }
}

bool NotchHelper::hasNotchAtOPPO() {
  HOOK_STATIC(hasNotchAtOPPO);
  try {
    Ref<JavaObject> manager =
        Required(JavaValue::Object(activity), "activity")->Call("getPackageManager", {}, JavaType::Object).AsObject();
    if (!Required(JavaValue::Object(manager), "package manager")
             ->Call("hasSystemFeature", {JavaValue::String("com.oppo.feature.screen.heteromorphism")},
                    JavaType::Boolean)
             .AsBoolean())
      return false;
    SetOffset(OFFSET);
    return true;
  } catch (const std::exception& error) {
    Log(error.what());
    return false;
  }
}

bool NotchHelper::hasNotchAtVivo() {
  HOOK_STATIC(hasNotchAtVivo);
  try {
    if (!JavaClass::Find("android.util.FtFeature")
             ->CallStatic("isFeatureSupport", {JavaValue::Int(VIVO_NOTCH)}, JavaType::Boolean)
             .AsBoolean())
      return false;
    SetOffset(OFFSET);
    return true;
  } catch (const std::exception& error) {
    Log(std::string("hasNotchAtVivo ClassNotFoundException:") + error.what());
    return false;
  }
}

bool NotchHelper::isXiaomi() {
  HOOK_STATIC(isXiaomi);
  return Rom::isMiui();
}

List<int32_t> NotchHelper::getNotchSize_huawei() {
  HOOK_STATIC(getNotchSize_huawei);
  try {
    JavaValue size = JavaClass::Find(kHuaweiNotch)->CallStatic("getNotchSize", {}, JavaType::Array);
    List<int32_t> result;
    for (const JavaValue& item : size.Items()) result.Add(item.AsInt());
    return result;
  } catch (const std::exception& error) {
    Log(std::string("error getNotchSize ClassNotFoundException ") + error.what());
    return List<int32_t>{Engine::Input::ScreenWidth(), Engine::Input::ScreenHeight()};
  }
}

void NotchHelper::ForceFullScreen() {
  HOOK_STATIC(ForceFullScreen);
  try {
    Required(JavaValue::Object(Window()), "window")
        ->Call("setFlags", {JavaValue::Int(FLAG_FULLSCREEN), JavaValue::Int(FLAG_FULLSCREEN)});
  } catch (const std::exception&) {
    // Full screen is a nicety: a phone that refuses it keeps its bars.
  }
}

void NotchHelper::ForceAndroidPFullScreen() {
  HOOK_STATIC(ForceAndroidPFullScreen);
  try {
    Ref<JavaObject> window = Required(JavaValue::Object(Window()), "window");
    Ref<JavaObject> attributes = Required(window->Call("getAttributes", {}, JavaType::Object), "attributes");
    attributes->Set("layoutInDisplayCutoutMode", JavaValue::Int(LAYOUT_IN_DISPLAY_CUTOUT_MODE_SHORT_EDGES));
    window->Call("setAttributes", {JavaValue::Object(attributes)});
  } catch (const std::exception& error) {
    Orrin::LogInfo(std::string("AndroidP Full screen failed: ") + error.what());
  }
}

bool NotchHelper::IsNotchSwitchOpen() {
  HOOK_STATIC(IsNotchSwitchOpen);
  int32_t measured = 0, real = 0;
  try {
    measured = Required(JavaValue::Object(activity), "activity")->Call("getDisplayHeight", {}, JavaType::Int).AsInt();
  } catch (const std::exception& error) {
    Orrin::LogInfo(std::string("===measuredHeight:") + error.what());
  }
  try {
    real = Required(JavaValue::Object(activity), "activity")->Call("getScreenHeight", {}, JavaType::Int).AsInt();
  } catch (const std::exception& error) {
    Orrin::LogInfo(std::string("===realHeight:") + error.what());
  }
  return measured != 0 && real != 0 && measured != real;
}

int32_t NotchHelper::GetScreenHeight() {
  HOOK_STATIC(GetScreenHeight);
  return ActivityInt("getScreenHeight");
}
int32_t NotchHelper::GetScreenWidth() {
  HOOK_STATIC(GetScreenWidth);
  return ActivityInt("getScreenWidth");
}
int32_t NotchHelper::GetDisplayHeight() {
  HOOK_STATIC(GetDisplayHeight);
  return ActivityInt("getDisplayHeight");
}
int32_t NotchHelper::GetDisplayWidth() {
  HOOK_STATIC(GetDisplayWidth);
  return ActivityInt("getDisplayWidth");
}
int32_t NotchHelper::GetStatusbarHeight() {
  HOOK_STATIC(GetStatusbarHeight);
  return ActivityInt("getStatusbarHeight");
}
int32_t NotchHelper::GetKeyboardHeight() {
  HOOK_STATIC(GetKeyboardHeight);
  return ActivityInt("GetKeyboardHeight");
}
int32_t NotchHelper::GetWindowVisibleBottom() {
  HOOK_STATIC(GetWindowVisibleBottom);
  return ActivityInt("GetWindowVisibleBottom");
}

// Android flavour.

void Rom::Log(const std::string& str) { HOOK_STATIC(Log, str); }

bool Rom::check(const std::string& rom) {
  HOOK_STATIC(check, rom);
  if (!sName) {
    static constexpr std::pair<const char*, const char*> kProbes[] = {{KEY_VERSION_MIUI, ROM_MIUI},
                                                                      {KEY_VERSION_EMUI, ROM_EMUI},
                                                                      {KEY_VERSION_OPPO, ROM_OPPO},
                                                                      {KEY_VERSION_VIVO, ROM_VIVO},
                                                                      {KEY_VERSION_SMARTISAN, ROM_SMARTISAN}};
    sName = "";
    for (const auto& [key, name] : kProbes) {
      sVersion = getProp(key);
      if (sVersion && !sVersion->empty()) {
        sName = name;
        break;
      }
    }
  }
  return *sName == rom;
}

bool Rom::isMiui() {
  HOOK_STATIC(isMiui);
  return check(ROM_MIUI);
}
bool Rom::isEmui() {
  HOOK_STATIC(isEmui);
  return check(ROM_EMUI);
}
bool Rom::isOppo() {
  HOOK_STATIC(isOppo);
  return check(ROM_OPPO);
}
bool Rom::isVivo() {
  HOOK_STATIC(isVivo);
  return check(ROM_VIVO);
}
bool Rom::isSmartisan() {
  HOOK_STATIC(isSmartisan);
  return check(ROM_SMARTISAN);
}
bool Rom::isFlyme() {
  HOOK_STATIC(isFlyme);
  return check(ROM_FLYME);
}
bool Rom::is360() {
  HOOK_STATIC(is360);
  return check(ROM_QIKU) || check("360");
}

std::optional<std::string> Rom::getName() {
  HOOK_STATIC(getName);
  if (sName) return sName;
  check("");
  return sName;
}

std::optional<std::string> Rom::getVersion() {
  HOOK_STATIC(getVersion);
  if (sVersion) return sVersion;
  check("");
  return sVersion;
}

std::optional<std::string> Rom::getProp(const std::string& name) {
  HOOK_STATIC(getProp, name);
  Ref<JavaObject> reader;
  std::optional<std::string> line;
  try {
    Ref<JavaObject> runtime =
        Required(JavaClass::Find("java.lang.Runtime")->CallStatic("getRuntime", {}, JavaType::Object), "runtime");
    Ref<JavaObject> process =
        Required(runtime->Call("exec", {JavaValue::String("getprop " + name)}, JavaType::Object), "process");
    Ref<JavaObject> stream = Required(process->Call("getInputStream", {}, JavaType::Object), "input stream");
    Ref<JavaObject> streamReader = JavaClass::Find("java.io.InputStreamReader")->New({JavaValue::Object(stream)});
    reader = JavaClass::Find("java.io.BufferedReader")
                 ->New({JavaValue::Object(streamReader), JavaValue::Int(kPropLineBuffer)});
    JavaValue read = reader->Call("readLine", {}, JavaType::String);
    if (!read.IsNull()) line = read.AsString();
  } catch (const std::exception& error) {
    Log("Unable to read prop " + name + error.what());
    line.reset();
  }
  if (reader) {
    try {
      reader->Call("close");
    } catch (const std::exception& error) {
      Log(error.what());
    }
  }
  return line;
}

// Frame rate.

FPSCounter::FPSCounter() : fpsUtility(Orrin::New<FPSUtility>()) {}

void FPSCounter::OnStart() {
  HOOK(OnStart);
  fpsUtility->Start();
}
void FPSCounter::OnUpdate() {
  HOOK(OnUpdate);
  fpsUtility->Update();
}
void FPSCounter::Clean() {
  HOOK(Clean);
  fpsUtility->Clean();
}
uint32_t FPSCounter::GetcurrentFps() {
  HOOK(GetcurrentFps);
  return fpsUtility->currentFps;
}
uint32_t FPSCounter::GetMinFps() {
  HOOK(GetMinFps);
  return fpsUtility->GetMinFps();
}
uint32_t FPSCounter::GetMaxFps() {
  HOOK(GetMaxFps);
  return fpsUtility->GetMaxFps();
}
uint32_t FPSCounter::GetFpsCount() {
  HOOK(GetFpsCount);
  return fpsUtility->GetFpsCount();
}
uint32_t FPSCounter::GetTotalFps() {
  HOOK(GetTotalFps);
  return fpsUtility->GetTotalFps();
}

// Keyboard.

int32_t VirtualKeyboard::GetHeight(KeyboardInfo& keyboardInfo, bool includeInput, const std::string& inputDlgFiledName,
                                   float screenResolutionFactor) {
  HOOK_STATIC(GetHeight, keyboardInfo, includeInput, inputDlgFiledName, screenResolutionFactor);
  keyboardInfo = KeyboardInfo{};
  keyboardInfo.error = KeyboardError::OK;
  Ref<JavaObject> activity = Engine::Java::CurrentActivity();
  Ref<JavaObject> player = activity ? activity->Get("player", JavaType::Object).AsObject() : nullptr;
  Ref<JavaObject> view = player ? player->Call("getView", {}, JavaType::Object).AsObject() : nullptr;
  if (!view) {
    keyboardInfo.error = KeyboardError::NoEngineView;
    return 0;
  }
  Ref<JavaObject> rect = JavaClass::Find("android.graphics.Rect")->New();
  view->Call("getWindowVisibleDisplayFrame", {JavaValue::Object(rect)});
  keyboardInfo.visibleDisplayHeight = rect->Call("height", {}, JavaType::Int).AsInt();
  const float scaled = static_cast<float>(Engine::Input::ScreenHeight()) / screenResolutionFactor;
  keyboardInfo.screenHeight = std::isfinite(scaled) ? static_cast<int32_t>(std::trunc(scaled)) : 0;
  keyboardInfo.graphicHeight = keyboardInfo.screenHeight - keyboardInfo.visibleDisplayHeight;
  int32_t result = keyboardInfo.graphicHeight;
  if (includeInput) {
    Ref<JavaObject> dialog = player->Get(inputDlgFiledName, JavaType::Object).AsObject();
    Ref<JavaObject> window = dialog ? dialog->Call("getWindow", {}, JavaType::Object).AsObject() : nullptr;
    Ref<JavaObject> decor = window ? window->Call("getDecorView", {}, JavaType::Object).AsObject() : nullptr;
    if (decor) {
      keyboardInfo.decorHeight = decor->Call("getHeight", {}, JavaType::Int).AsInt();
      result += keyboardInfo.decorHeight;
    } else {
      keyboardInfo.error = KeyboardError::NoDecor;
    }
  }
  return result;
}

}  // namespace Utility
