#include "app/shared/java_side.h"

#include <cstdlib>

#include "core/log.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/scene/dispatcher.h"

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
constexpr const char* kUser = "com.tarn.sdk.TarnUser";
constexpr const char* kRuntime = "java.lang.Runtime";
constexpr const char* kProcess = "java.lang.Process";
constexpr const char* kStream = "java.io.InputStream";
constexpr const char* kStreamReader = "java.io.InputStreamReader";
constexpr const char* kLineReader = "java.io.BufferedReader";
// A desktop has no account or payment service; a run may arrange a success through these settings.
constexpr std::string_view kLoginSucceeds = "desktop.loginSucceeds";
constexpr std::string_view kPaySucceeds = "desktop.paySucceeds";
/// The error a login, a bind, a session query or a payment gets when no success is arranged.
constexpr int32_t kNoService = 2;
/// What the device's property store would answer: a plain Android 11 without a vendor's flavour.
constexpr std::pair<const char*, const char*> kProperties[] = {
    {"ro.build.version.release", "11"}, {"ro.build.version.sdk", "30"}, {"ro.product.brand", "orrin"}};
/// The code the SDK gives a login the user cancelled; no login happens here, so it is never given.
constexpr int32_t kLoginCancelled = 1;

JavaValue Nothing(const JavaArguments&) { return {}; }

/// How every answer says what this desktop lacks.
std::string Unavailable(std::string_view what) { return std::string(what) + " is not available on this desktop"; }

/// What a desktop cannot do for the game and its caller must hear of: answered as Java answers an operation it does
/// not support, so that the caller learns that nothing happened and says so in its log.
[[noreturn]] void NotOnTheDesktop(std::string_view what) {
  throw Engine::JavaException("java.lang.UnsupportedOperationException", Unavailable(what));
}

/// Calls a method of the game's callback at the next frame, as the device's Java side answers later, on its own turn.
void Answer(const JavaValue& callback, std::string method, JavaArguments arguments) {
  Ref<Engine::JavaProxy> proxy = Cast<Engine::JavaProxy>(callback.AsObject());
  if (!proxy) throw Engine::JavaException("java.lang.NullPointerException", "the callback is null");
  Engine::Dispatcher::Post([proxy, method = std::move(method), arguments = std::move(arguments)] {
    try {
      proxy->Invoke(method, arguments);
    } catch (const std::exception& error) {
      LogError("the SDK's callback failed: " + std::string(error.what()));
    }
  });
}

JavaValue NoService() { return JavaValue::String(Unavailable("an account or payment service")); }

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
  // A device's system installs a downloaded package and restarts the application; a desktop program does neither.
  activity.statics["installApk(String)"] = [](const JavaArguments& arguments) -> JavaValue {
    NotOnTheDesktop("installing the package " + arguments[0].AsString());
  };
  methods["reboot()"] = [](DesktopObject&, const JavaArguments&) -> JavaValue {
    NotOnTheDesktop("restarting the application");
  };
  activity.statics["gotoAppSetting(String)"] = [](const JavaArguments& arguments) {
    LogInfo(Unavailable("a settings page for \"" + arguments[0].AsString() + "\""));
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
  // Logins of every way ("guestLogin", "facebookLogin", ...), binds, the last session and payments answer with an
  // error, unless the run arranged a success.
  wrapper.fallbackStatic = [&java](const std::string& method,
                                   const JavaArguments& arguments) -> std::optional<JavaValue> {
    if (method == "pay" && !arguments.empty()) {
      if (Engine::Settings::GetBool(kPaySucceeds)) {
        Answer(arguments.back(), "onResponse", {JavaValue::Int(0), JavaValue::String("paid")});
      } else {
        Answer(arguments.back(), "onErrorResponse", {JavaValue::Int(kNoService), NoService()});
      }
      return JavaValue();
    }
    if (!EndsWith(method, "Login") || arguments.size() != 1) return std::nullopt;
    if (Engine::Settings::GetBool(kLoginSucceeds)) {
      Answer(arguments[0], "onLogin", {JavaValue::Object(java.MakeObject(kUser))});
    } else {
      Answer(arguments[0], "onError", {JavaValue::Int(kNoService), NoService()});
    }
    return JavaValue();
  };
  wrapper.statics["userBind(int, Object)"] = [](const JavaArguments& arguments) {
    Answer(arguments[1], "onError", {NoService()});
    return JavaValue();
  };
  wrapper.statics["getLatestSession(Object)"] = [](const JavaArguments& arguments) {
    if (Engine::Settings::GetBool(kLoginSucceeds)) {
      Answer(arguments[0], "success", {JavaValue::String("desktop-session")});
    } else {
      Answer(arguments[0], "failure", {JavaValue::Int(kNoService), NoService()});
    }
    return JavaValue();
  };
  java.Define(kSdkWrapper, std::move(wrapper));

  Definition user;
  user.methods["getSession()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::String("desktop-session");
  };
  user.methods["getUserId()"] = [](DesktopObject&, const JavaArguments&) { return JavaValue::Int(1); };
  user.methods["getOpenInfo()"] = [](DesktopObject&, const JavaArguments&) { return JavaValue::String("{}"); };
  java.Define(kUser, std::move(user));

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

/// The property store, read as `getprop NAME` reads it through a process's first output line, without a process:
/// an unknown name gives an empty line, as on a device.
void DefineProperties(DesktopJava& java) {
  Definition runtime;
  runtime.statics["getRuntime()"] = [&java](const JavaArguments&) {
    return JavaValue::Object(java.MakeObject(kRuntime));
  };
  runtime.methods["exec(String)"] = [&java](DesktopObject&, const JavaArguments& arguments) {
    const std::string command = arguments[0].AsString();
    if (!StartsWith(command, "getprop "))
      throw Engine::JavaException("java.io.IOException", "no program runs here: " + command);
    std::string value;
    for (const auto& [name, answer] : kProperties)
      if (command.substr(8) == name) value = answer;
    Ref<DesktopObject> process = java.MakeObject(kProcess);
    process->SetField("output", JavaValue::String(value));
    return JavaValue::Object(process);
  };
  java.Define(kRuntime, std::move(runtime));
  Definition process;
  process.methods["getInputStream()"] = [&java](DesktopObject& self, const JavaArguments&) {
    Ref<DesktopObject> stream = java.MakeObject(kStream);
    stream->SetField("output", self.Field("output"));
    return JavaValue::Object(stream);
  };
  java.Define(kProcess, std::move(process));
  java.Define(kStream, {});
  // Each reader takes the text of what it reads from.
  auto takesText = [](DesktopObject& self, const JavaArguments& arguments) {
    auto* from = dynamic_cast<DesktopObject*>(arguments.at(0).AsObject().Get());
    self.SetField("output", from ? from->Field("output") : JavaValue::String(""));
  };
  Definition streamReader;
  streamReader.constructor = takesText;
  java.Define(kStreamReader, std::move(streamReader));
  Definition lineReader;
  lineReader.constructor = takesText;
  lineReader.methods["readLine()"] = [](DesktopObject& self, const JavaArguments&) { return self.Field("output"); };
  lineReader.methods["close()"] = [](DesktopObject&, const JavaArguments&) { return JavaValue(); };
  java.Define(kLineReader, std::move(lineReader));
}

void DefineGameJavaSide(DesktopJava& java) {
  DefineActivity(java);
  DefineSdk(java);
  DefineProperties(java);
}

}  // namespace Orrin::App
