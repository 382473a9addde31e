// Utility: device and platform queries.

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstring>
#include <limits>
#include <memory>

#include "core/errors.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/java/java.h"
#include "engine/scene/runtime.h"
#include "script/setting_keys.h"
#include "script/utility.h"

namespace Orrin::Script {

namespace {

constexpr const char* kNoMacAddress = "nomacaddress";
// The game's own Java side: the publisher's SDK class and the tools class.
constexpr const char* kSdkClass = "com.tarn.sdk.TarnPlatformSDK";
constexpr const char* kToolsClass = "com.tarn.androidtools.AndroidUtils";
constexpr const char* kFacebookPackage = "com.facebook.katana";
constexpr const char* kUnsupportedType = "不支持获取此数据类型";

using Engine::JavaType;
using Engine::JavaValue;

/// The activity, for one call; `JavaException` when the Java side has none.
Ref<Engine::JavaObject> CurrentActivity() {
  // The activity is asked for afresh on each call, not taken from the `activity` field that
  // `GetActivity` keeps. Turning null into an exception here lets the callers chain `->Call`
  // without a test of their own.
  Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity();
  if (!activity) throw Engine::JavaException("java.lang.NullPointerException", "there is no current activity");
  return activity;
}

/// A script value as the Java bridge passes it.
JavaValue ToJava(const Any& value) {
  switch (value.Kind()) {
    case AnyKind::Bool: return JavaValue::Boolean(value.As<bool>());
    // An integer travels as a Java int when it fits in 32 bits and as a long otherwise: 2147483647
    // goes as an int, 2147483648 as a long. The type picks the Java overload, and `GetAppProperty`
    // reads it back to choose between `getInt` and `getLong`.
    case AnyKind::Integer: {
      const int64_t number = value.As<int64_t>();
      if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())
        return JavaValue::Int(static_cast<int32_t>(number));
      return JavaValue::Long(number);
    }
    case AnyKind::Float: return JavaValue::Double(value.As<double>());
    case AnyKind::Text: return JavaValue::String(value.As<std::string>());
    case AnyKind::Null: return JavaValue::Object(nullptr);
    case AnyKind::Object:
      // An object that is not a Java object fails the cast and leaves the switch for the throw
      // below, as does any kind without a case.
      if (Ref<Engine::JavaObject> object = Cast<Engine::JavaObject>(value.AsObject())) return JavaValue::Object(object);
      break;
    default: break;
  }
  // `GetAppProperty` sorts out the kinds before it converts its default, so only arguments of
  // `CallSDKFunc` can end here.
  throw ArgumentError("CallSDKFunc: a value of this kind cannot go to the Java side");
}
constexpr size_t kApiDigits = 2;

/// The first address of `host` as text; `IoError` when the look-up fails or finds nothing.
std::string FirstAddress(const std::string& host) {
  addrinfo hints{};
  // Either address family will do. The stream type below keeps the resolver from listing the same
  // address once for each socket type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0) throw IoError(host + ": " + gai_strerror(result));
  // Ownership is taken only after the result check, because a failed look-up leaves no list to
  // free. From here on both throws and the normal return release the list.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> answer(found, &freeaddrinfo);
  if (!found) throw IoError(host + ": no address");
  char text[NI_MAXHOST] = {};
  // `NI_NUMERICHOST` asks for the address in figures, with no reverse look-up of a name.
  // `GetAreaScope` compares this text character by character, so the configured addresses must be
  // spelt the same way.
  if (getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    throw IoError(host + ": the address cannot be written");
  return text;
}

}  // namespace

List<List<std::string>> Utility::GetIPLIST() {
  HOOK_STATIC(GetIPLIST);
  List<List<std::string>> groups;
  // Semicolons part the groups and spaces the addresses within one: "a b;c" gives the groups {a,
  // b} and {c}.
  for (const std::string& group : Split(Engine::Settings::GetString(SettingKeys::kLoginAddresses), ";")) {
    List<std::string> addresses;
    for (const std::string& address : Split(group, " "))
      if (!address.empty()) addresses.Add(address);
    // A group that yields no address is still added. Dropping it would shift the later groups, and
    // `GetAreaScope` returns their index to its callers.
    groups.Add(addresses);
  }
  return groups;
}

int32_t Utility::GetCPUCount() {
  HOOK_STATIC(GetCPUCount);
  return Engine::Device::ProcessorCount();
}

std::string Utility::GetCPUType() {
  HOOK_STATIC(GetCPUType);
  return Engine::Device::ProcessorType();
}

int32_t Utility::GetSystemMemory() {
  HOOK_STATIC(GetSystemMemory);
  return Engine::Device::SystemMemoryMegabytes();
}

std::string Utility::GetDeviceModel() {
  HOOK_STATIC(GetDeviceModel);
  return Engine::Device::Model();
}

std::string Utility::GetOperatingSystem() {
  HOOK_STATIC(GetOperatingSystem);
  return Engine::Device::OperatingSystem();
}

double Utility::GetBatteryLevel() {
  HOOK_STATIC(GetBatteryLevel);
  return Engine::Device::BatteryLevel();
}

double Utility::GetBatteryStatus() {
  HOOK_STATIC(GetBatteryStatus);
  return static_cast<double>(Engine::Device::GetBatteryStatus());
}

// Reads the API level out of the system's description: "Android OS 10 / API-29" gives 29. A text
// without "Android" or without "API-" gives 0, and so do two characters that do not parse as a
// number.
int32_t Utility::getSystemVersion() {
  HOOK_STATIC(getSystemVersion);
  const std::string system = GetOperatingSystem();
  if (!Contains(system, "Android")) return 0;
  const size_t found = system.find("API-");
  if (found == std::string::npos) return 0;
  const size_t start = found + 4;
  // A text that breaks off after the marker, such as "Android API-9", throws instead of giving 0.
  // The subtraction cannot wrap, since `start` is at most the length once the marker has been
  // found.
  if (system.size() - start < kApiDigits)
    throw RangeError("getSystemVersion: fewer than two characters after \"API-\" in \"" + system + "\"");
  const std::optional<int32_t> level = TryParse<int32_t>(system.substr(start, kApiDigits));
  return level.value_or(0);
}

// No hardware address is read; the same placeholder word is the answer on each device, so it
// cannot tell two devices apart.
std::string Utility::GetMacAddress() {
  HOOK_STATIC(GetMacAddress);
  return kNoMacAddress;
}

bool Utility::IsInEditor() {
  HOOK_STATIC(IsInEditor);
  return false;
}

int32_t Utility::GetKeyboardHeight() {
  HOOK_STATIC(GetKeyboardHeight);
  // The part of the window that stays visible above the keyboard, as the player's view reports it.
  Ref<Engine::JavaObject> player = CurrentActivity()->Get("player", JavaType::Object).AsObject();
  if (!player) throw Engine::JavaException("java.lang.NullPointerException", "the activity holds no player");
  Ref<Engine::JavaObject> view = player->Call("getView", {}, JavaType::Object).AsObject();
  if (!view) throw Engine::JavaException("java.lang.NullPointerException", "the player has no view");
  // The rectangle is an output argument: the view fills it in, so it must be made first and its
  // height read only after the call.
  Ref<Engine::JavaObject> frame = Engine::JavaClass::Find("android.graphics.Rect")->New();
  view->Call("getWindowVisibleDisplayFrame", {JavaValue::Object(frame)});
  // With a screen 1920 high and a visible frame 1200 high the result is 720. Both heights must be
  // in the same pixels for the difference to mean anything.
  return Engine::Input::ScreenHeight() - frame->Call("height", {}, JavaType::Int).AsInt();
}

bool Utility::IsSystemLanguage(int32_t language) {
  HOOK_STATIC(IsSystemLanguage, language);
  return language == static_cast<int32_t>(Engine::Device::Language());
}

std::string Utility::GetTimezoneStr() {
  HOOK_STATIC(GetTimezoneStr);
  return CurrentActivity()->Call("getTimezoneStr", {}, JavaType::String).AsString();
}

int32_t Utility::GetRegion() {
  HOOK_STATIC(GetRegion);
  const std::string code = CurrentActivity()->Call("getCountryZipCode", {}, JavaType::String).AsString();
  // The first entry that contains the code wins, so the order of the table matters. The result
  // counts from 1: a match at index 2 gives 3. A code found nowhere gives 1, which callers cannot
  // tell from a match on the first entry.
  for (int32_t i = 0; i < NationZipCodes.Count(); ++i)
    if (Contains(NationZipCodes[i], code)) return i + 1;
  return 1;
}

// Only the scheme is taken off, so the rest must be a bare host name; a port or path would be
// looked up as part of it. A failed look-up throws `IoError` to the caller, unlike in
// `GetHostAddresses`.
std::string Utility::getIP(const std::string& host) {
  HOOK_STATIC(getIP, host);
  return FirstAddress(Replace(Replace(host, "http://", ""), "https://", ""));
}

std::string Utility::GetHostAddresses(const std::string& host) {
  HOOK_STATIC(GetHostAddresses, host);
  try {
    // The host goes to the look-up as given, with no scheme removed. A failure is logged and
    // becomes an empty string, so scripts test for that and need no error handling.
    return FirstAddress(host);
  } catch (const std::exception& failure) {
    LogWarning(failure.what());
    return {};
  }
}

// Finds which configured group holds the login host's address, by index from 0, or -1 when none
// does. Only the first address of the host is compared, and an address listed in two groups counts
// for the earlier one. A failed look-up leaves through `getIP` as an exception, not as -1.
int32_t Utility::GetAreaScope() {
  HOOK_STATIC(GetAreaScope);
  const std::string address = getIP(Engine::Settings::GetString(SettingKeys::kLoginHost));
  const List<List<std::string>> groups = GetIPLIST();
  for (int32_t group = 0; group < groups.Count(); ++group)
    for (const std::string& listed : groups[group])
      if (listed == address) return group;
  return -1;
}

void Utility::CopyTextToClipboard(const std::string& text) {
  HOOK_STATIC(CopyTextToClipboard, text);
  Ref<Engine::JavaObject> tools, current;
  try {
    tools = Engine::JavaClass::Find(kToolsClass)->New();
    // This asks the engine directly, not through the throwing helper above, so that a missing
    // activity ends the copy quietly at the test below.
    current = Engine::Java::CurrentActivity();
  } catch (const Engine::JavaException& missing) {
    LogWarning(std::string("CopyTextToClipboard: ") + missing.what());
    return;
  }
  if (!tools || !current) return;
  // The call stands outside the `try`: a missing tools class is only logged, but an exception
  // raised by the copy itself reaches the caller.
  tools->Call("copyTextToClipboard", {JavaValue::Object(current), JavaValue::String(text)});
}

std::string Utility::GetTextFromClipboard() {
  HOOK_STATIC(GetTextFromClipboard);
  Ref<Engine::JavaObject> tools;
  try {
    tools = Engine::JavaClass::Find(kToolsClass)->New();
  } catch (const Engine::JavaException& missing) {
    LogWarning(std::string("GetTextFromClipboard: ") + missing.what());
    return {};
  }
  // The activity is only tested here, not handed over as it is for copying. Without one the result
  // is empty, the same as when the tools class is missing.
  if (!tools || !Engine::Java::CurrentActivity()) return {};
  return tools->Call("getTextFromClipboard", {}, JavaType::String).AsString();
}

void Utility::QuitGame() {
  HOOK_STATIC(QuitGame);
  Engine::Runtime::Quit();
}

std::string Utility::GetSystemLanguage_Android() {
  HOOK_STATIC(GetSystemLanguage_Android);
  return CurrentActivity()->Call("getLocalLanguage", {}, JavaType::String).AsString();
}

void Utility::Toast(const std::string& text) {
  HOOK_STATIC(Toast, text);
  CurrentActivity()->Call("toastMessage", {JavaValue::String(text)});
}

void Utility::GotoAppSetting(const std::string& packageName) {
  HOOK_STATIC(GotoAppSetting, packageName);
  // `gotoAppSetting` is a static method, so it needs the class and not the object. The class is
  // found by the running activity's own name, which spares a fixed name here.
  Engine::JavaClass::Find(CurrentActivity()->ClassName())
      ->CallStatic("gotoAppSetting", {JavaValue::String(packageName)});
}

Any Utility::GetAppProperty(const std::string& key, const Any& defaultValue, const std::string& fieldName,
                            int32_t flags) {
  HOOK_STATIC(GetAppProperty, key, defaultValue, fieldName, flags);
  Ref<Engine::JavaObject> current = CurrentActivity();
  Ref<Engine::JavaObject> packages = current->Call("getPackageManager", {}, JavaType::Object).AsObject();
  JavaValue component = current->Call("getComponentName", {}, JavaType::Object);
  // `flags` decides which fields the package manager fills in. The `metaData` field, for example,
  // stays null unless `GET_META_DATA` is among them, and the check on `values` below then throws.
  Ref<Engine::JavaObject> info =
      packages->Call("getActivityInfo", {component, JavaValue::Int(flags)}, JavaType::Object).AsObject();
  Ref<Engine::JavaObject> values = info->Get(fieldName, JavaType::Object).AsObject();
  if (!values) throw Engine::JavaException("java.lang.NullPointerException", "the activity declares no " + fieldName);
  const JavaValue name = JavaValue::String(key);
  // The kind of the default picks the getter, so a caller states the type it wants by the default
  // it passes.
  switch (defaultValue.Kind()) {
    case AnyKind::Integer: {
      const JavaValue fallback = ToJava(defaultValue);
      // The size of an integer default matters too: 0 reads with `getInt`, while 3000000000 does
      // not fit an int and reads with `getLong`.
      if (fallback.Type() == JavaType::Int) return Any(values->Call("getInt", {name, fallback}, JavaType::Int).AsInt());
      return Any(values->Call("getLong", {name, fallback}, JavaType::Long).AsLong());
    }
    case AnyKind::Bool:
      return Any(values->Call("getBoolean", {name, ToJava(defaultValue)}, JavaType::Boolean).AsBoolean());
    case AnyKind::Text:
      return Any(values->Call("getString", {name, ToJava(defaultValue)}, JavaType::String).AsString());
    case AnyKind::Float:
      return Any(values->Call("getDouble", {name, ToJava(defaultValue)}, JavaType::Double).AsDouble());
    // Null, objects and other kinds get their own default back. The Java look-ups above have
    // already run by then, so even such a call can throw.
    default: LogError(kUnsupportedType); return defaultValue;
  }
}

int32_t Utility::GetAppIntProperty(const std::string& key, int32_t defaultValue, const std::string& fieldName,
                                   int32_t flags) {
  HOOK_STATIC(GetAppIntProperty, key, defaultValue, fieldName, flags);
  // A 32-bit default always converts to a Java int, so the value is read with `getInt` and fits
  // the return type.
  return GetAppProperty(key, Any(defaultValue), fieldName, flags).As<int32_t>();
}

// Works for any package name, which must match exactly. It walks the whole list of installed
// packages, with a Java call for each step, so it is too costly to run every frame.
bool Utility::checkFacebookExist(const std::string& packageName) {
  HOOK_STATIC(checkFacebookExist, packageName);
  Ref<Engine::JavaObject> packages = CurrentActivity()->Call("getPackageManager", {}, JavaType::Object).AsObject();
  Ref<Engine::JavaObject> installed =
      packages->Call("getInstalledPackages", {JavaValue::Int(0)}, JavaType::Object).AsObject();
  const int32_t count = installed->Call("size", {}, JavaType::Int).AsInt();
  for (int32_t index = 0; index < count; ++index) {
    Ref<Engine::JavaObject> package = installed->Call("get", {JavaValue::Int(index)}, JavaType::Object).AsObject();
    if (package && package->Get("packageName", JavaType::String).AsString() == packageName) return true;
  }
  return false;
}

void Utility::OpenFacebook(const std::string& url1, const std::string& url2) {
  HOOK(OpenFacebook, url1, url2);
  // `url1` is for a device with the app installed and `url2` is the fallback for one without it.
  Engine::Application::OpenUrl(checkFacebookExist(kFacebookPackage) ? url1 : url2);
}

Ref<Engine::JavaClass> Utility::GetPluginInstance() {
  HOOK_STATIC(GetPluginInstance);
  // The class is looked up on first use and kept. If the look-up throws, nothing is stored and the
  // next call tries again.
  if (!pluginClass) pluginClass = Engine::JavaClass::Find(kSdkClass);
  return pluginClass;
}

Ref<Engine::JavaObject> Utility::GetActivity() {
  HOOK_STATIC(GetActivity);
  // Once found, the activity is kept for later calls; a null answer is not, so asking too early
  // does no lasting harm.
  if (!activity) activity = Engine::Java::CurrentActivity();
  return activity;
}

void Utility::CallSDKFunc_void(const std::string& methodName, List<Any> args) {
  HOOK_STATIC(CallSDKFunc_void, methodName, args);
  CallSDKFunc(methodName, args, JavaType::Void);
}

Engine::JavaValue Utility::CallSDKFunc(const std::string& methodName, const List<Any>& args, Engine::JavaType result) {
  Engine::JavaArguments arguments;
  // All arguments are converted before the class is looked up, so one of an unsupported kind
  // throws before anything runs on the Java side.
  for (const Any& arg : args) arguments.push_back(ToJava(arg));
  return GetPluginInstance()->CallStatic(methodName, arguments, result);
}

}  // namespace Orrin::Script
