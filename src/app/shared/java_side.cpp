#include "app/shared/java_side.h"

#include <cstdlib>

#include "core/log.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "engine/device/device.h"
#include "engine/input/input.h"

namespace Orrin::App {
namespace {

using Engine::DesktopJava;
using Engine::DesktopObject;
using Engine::JavaArguments;
using Engine::JavaValue;
using Definition = DesktopJava::ClassDefinition;

constexpr const char* kSdkWrapper = "com.tarn.support.TarnSDKWrapper";
constexpr const char* kEventsLogger = "com.tarn.sdk.FbEventsLogger";
constexpr const char* kOpenApi = "com.tarn.sdk.TarnSdkOpenApi";
constexpr const char* kCallbackCodes = "com.tarn.sdk.callback.TarnCallBackCode";
constexpr const char* kAndroidTools = "com.tarn.androidtools.AndroidUtils";
constexpr const char* kPushProxy = "com.tarn.push.PushProxy";
/// The code the SDK gives a login the user cancelled; no login happens here, so it is never given.
constexpr int32_t kLoginCancelled = 1;

JavaValue Nothing(const JavaArguments&) { return {}; }

/// The locale's language and region, as the activity reports it ("en_US"); "en" when the locale says nothing.
std::string LocalLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string locale = value;
    if (const size_t cut = locale.find_first_of(".@"); cut != std::string::npos) locale.resize(cut);
    if (locale == "C" || locale == "POSIX" || locale.empty()) break;
    return locale;
  }
  return "en";
}

void DefineActivity(DesktopJava& java) {
  Definition activity = java.ActivityClass();
  auto& methods = activity.methods;
  methods["getCountryZipCode()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::String(Engine::Device::RegionCode());
  };
  methods["getTimezoneStr()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::String(Engine::Device::TimeZone());
  };
  methods["getLocalLanguage()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::String(LocalLanguage());
  };
  methods["toastMessage(String)"] = [](DesktopObject&, const JavaArguments& arguments) {
    LogInfo("toast: " + arguments[0].AsString());
    return JavaValue();
  };
  // Deep links reach a desktop program from nowhere; the callback is kept all the same.
  methods["RegisterDeepLink(Object)"] = [](DesktopObject& self, const JavaArguments& arguments) {
    self.SetField("deepLinkCallback", arguments[0]);
    return JavaValue();
  };
  // A desktop has no permissions to grant: everything the program may do, it may do.
  methods["checkDevicePermission(String)"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::Boolean(true);
  };
  auto screen = [](int32_t (*measure)()) {
    return [measure](DesktopObject&, const JavaArguments&) { return JavaValue::Int(measure()); };
  };
  methods["getScreenHeight()"] = screen(&Engine::Input::ScreenHeight);
  methods["getScreenWidth()"] = screen(&Engine::Input::ScreenWidth);
  methods["getDisplayHeight()"] = screen(&Engine::Input::ScreenHeight);
  methods["getDisplayWidth()"] = screen(&Engine::Input::ScreenWidth);
  methods["GetWindowVisibleBottom()"] = screen(&Engine::Input::ScreenHeight);
  methods["getStatusbarHeight()"] = [](DesktopObject&, const JavaArguments&) { return JavaValue::Int(0); };
  methods["GetKeyboardHeight()"] = [](DesktopObject&, const JavaArguments&) { return JavaValue::Int(0); };
  activity.statics["gotoAppSetting(String)"] = [](const JavaArguments& arguments) {
    LogInfo("no settings page for \"" + arguments[0].AsString() + "\" on this desktop");
    return JavaValue();
  };
  java.Define(DesktopJava::kActivityClass, std::move(activity));
}

void DefineSdk(DesktopJava& java) {
  Definition wrapper;
  wrapper.statics["init(Object)"] = [](const JavaArguments&) { return JavaValue::Boolean(true); };
  wrapper.statics["uuid()"] = [](const JavaArguments&) {
    return JavaValue::String(Engine::Device::UniqueIdentifier());
  };
  // A desktop has no telephone identity and no advertising ids.
  for (const char* none : {"imeiMD5()", "radid()", "rsid()"})
    wrapper.statics[none] = [](const JavaArguments&) { return JavaValue::String(""); };
  wrapper.statics["visitor()"] = [](const JavaArguments&) { return JavaValue::Boolean(false); };
  wrapper.statics["openUrl(String)"] = [](const JavaArguments& arguments) {
    Engine::Application::OpenUrl(arguments[0].AsString());
    return JavaValue();
  };
  // Settings and analytics go nowhere from a desktop: the calls succeed and send nothing.
  for (const char* quiet : {"setLogcat",
                            "logout",
                            "clearCache",
                            "setRegion",
                            "onPause",
                            "onResume",
                            "startEvent",
                            "userEvent",
                            "roleCreate",
                            "roleLogin",
                            "initAnalyticsService",
                            "trackCreateRole",
                            "startTrack",
                            "endTrack",
                            "endTrackWithoutEvent",
                            "trackUpdateTotalRevenue",
                            "trackUpdateName",
                            "trackLevelUp",
                            "levelUp",
                            "trackVipLevelUp",
                            "trackEvent",
                            "userSetOnce",
                            "setSuperProperties",
                            "userSet",
                            "userAdd"})
    wrapper.statics[quiet] = Nothing;
  java.Define(kSdkWrapper, std::move(wrapper));

  Definition logger;
  logger.fallbackStatic = [](const std::string& method, const JavaArguments&) -> std::optional<JavaValue> {
    if (StartsWith(method, "log")) return JavaValue();
    return std::nullopt;
  };
  java.Define(kEventsLogger, std::move(logger));

  Definition openApi;
  openApi.statics["currentUser()"] = [](const JavaArguments&) { return JavaValue::Object(nullptr); };
  java.Define(kOpenApi, std::move(openApi));

  Definition codes;
  codes.staticFields["Tarn_LOGIN_CANCEL"] = JavaValue::Int(kLoginCancelled);
  java.Define(kCallbackCodes, std::move(codes));

  Definition tools;
  tools.constructor = [](DesktopObject&, const JavaArguments&) {};
  tools.methods["copyTextToClipboard(Object, String)"] = [](DesktopObject&, const JavaArguments& arguments) {
    Engine::Device::SetClipboard(arguments[1].AsString());
    return JavaValue();
  };
  tools.methods["getTextFromClipboard()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::String(Engine::Device::GetClipboard());
  };
  java.Define(kAndroidTools, std::move(tools));

  Definition push;
  push.statics["InitSdk()"] = Nothing;
  push.statics["LogEvent(String, String)"] = Nothing;
  // No push service delivers to a desktop, so there is no token.
  push.statics["GetToken()"] = [](const JavaArguments&) { return JavaValue::String(""); };
  java.Define(kPushProxy, std::move(push));
}

}  // namespace

void DefineGameJavaSide(DesktopJava& java) {
  DefineActivity(java);
  DefineSdk(java);
}

}  // namespace Orrin::App
