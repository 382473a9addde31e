// The SDK's set-up, account operations, device identifiers and the generic static call.
#include "platform/tarn_sdk_android.h"

#include <cmath>

#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "platform/game_config.h"
#include "platform/tarn_helper.h"

namespace Orrin::Platform {
namespace {

using Engine::JavaArguments;
using Engine::JavaClass;
using Engine::JavaObject;
using Engine::JavaType;
using Engine::JavaValue;

std::string TextOf(const JavaValue& value) { return value.IsNull() ? std::string() : value.AsString(); }

void Queue(std::function<void()> task) { TarnHelper::RunOnGameThread(Callback<void()>(std::move(task))); }

// General value conversion for `CallStatic`: a text converts by parsing it, a bool to 1 or 0, a number to the
// wanted width (a float rounds to the nearest integer); anything else, or a value beyond the type, is an error.
double ToDouble(const Any& value) {
  switch (value.Kind()) {
    case AnyKind::Bool: return value.AsBool() ? 1 : 0;
    case AnyKind::Integer: return static_cast<double>(value.AsInteger());
    case AnyKind::Float: return value.AsFloat();
    case AnyKind::Text: return Parse<double>(Trim(value.AsText()));
    default: throw ArgumentError("cannot convert " + value.Describe() + " to a number");
  }
}

int64_t ToInteger(const Any& value, int64_t min, int64_t max) {
  int64_t result = 0;
  switch (value.Kind()) {
    case AnyKind::Bool: result = value.AsBool() ? 1 : 0; break;
    case AnyKind::Integer: result = value.AsInteger(); break;
    case AnyKind::Float: {
      const double rounded = std::nearbyint(value.AsFloat());
      if (!(rounded >= static_cast<double>(min) && rounded <= static_cast<double>(max)))
        throw ArgumentError(value.Describe() + " is outside the integer's range");
      return static_cast<int64_t>(rounded);
    }
    case AnyKind::Text: result = Parse<int64_t>(Trim(value.AsText())); break;
    default: throw ArgumentError("cannot convert " + value.Describe() + " to an integer");
  }
  if (result < min || result > max) throw ArgumentError(value.Describe() + " is outside the integer's range");
  return result;
}

bool ToBool(const Any& value) {
  if (value.Kind() == AnyKind::Text) {
    std::string text = Trim(value.AsText());
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (text == "true") return true;
    if (text == "false") return false;
    throw FormatError("\"" + value.AsText() + "\" is no bool");
  }
  if (value.Kind() == AnyKind::Bool) return value.AsBool();
  return ToDouble(value) != 0;
}

/// The value a type letter asks for; nullopt for a letter that names no type.
std::optional<JavaValue> ConvertByLetter(const std::string& letter, const Any& value) {
  if (letter == "D") return JavaValue::Double(ToDouble(value));
  if (letter == "F") return JavaValue::Float(static_cast<float>(ToDouble(value)));
  if (letter == "C") {
    if (value.Kind() == AnyKind::Text) {
      const std::u16string units = ToUtf16(value.AsText());
      if (units.size() != 1) throw FormatError("\"" + value.AsText() + "\" is not one character");
      return JavaValue::Char(units[0]);
    }
    return JavaValue::Char(static_cast<char16_t>(ToInteger(value, 0, UINT16_MAX)));
  }
  if (letter == "B") return JavaValue::Byte(static_cast<int8_t>(ToInteger(value, 0, UINT8_MAX)));
  if (letter == "I") return JavaValue::Int(static_cast<int32_t>(ToInteger(value, INT32_MIN, INT32_MAX)));
  if (letter == "J") return JavaValue::Long(ToInteger(value, INT64_MIN, INT64_MAX));
  if (letter == "S") return JavaValue::Short(static_cast<int16_t>(ToInteger(value, INT16_MIN, INT16_MAX)));
  if (letter == "Z") return JavaValue::Boolean(ToBool(value));
  return std::nullopt;
}

/// A value that no letter converted: integers go as longs, floats as doubles.
JavaValue Unconverted(const Any& value) {
  switch (value.Kind()) {
    case AnyKind::Null: return JavaValue::Object(nullptr);
    case AnyKind::Bool: return JavaValue::Boolean(value.AsBool());
    case AnyKind::Integer: return JavaValue::Long(value.AsInteger());
    case AnyKind::Float: return JavaValue::Double(value.AsFloat());
    case AnyKind::Text: return JavaValue::String(value.AsText());
    default:
      if (auto object = Cast<JavaObject>(value.AsObject())) return JavaValue::Object(object);
      throw ArgumentError("cannot pass " + value.Describe() + " to Java");
  }
}

}  // namespace

Ref<JavaClass> TarnSDK_Android::FindCachedClass(const std::string& classPath) {
  if (classPath.empty()) {
    LogError("pachagePath 不能为空");
    return nullptr;
  }
  try {
    Ref<JavaClass> found = JavaClass::Find(classPath);
    pluginClassSet[classPath] = found;
    return found;
  } catch (const std::exception& error) {
    LogError(error.what());
    return nullptr;
  }
}

TarnSDK_Android::TarnSDK_Android()
    : tarncallback(New<TarnSDKLoginCallback>()),
      paycallback(New<TarnSdkPayCallback>()),
      sessionCallback(New<TarnSdkLastSessionCallback>()),
      shareCallback(New<TarnSDKShareCallback>()),
      detailCallback(New<QueryDetailCallback>()),
      deepLinkCallback(New<DeepLinkCallback>()) {
  try {
    Tarn_LOGIN_CANCEL = JavaClass::Find(kCallbackCodeClass)->GetStatic("Tarn_LOGIN_CANCEL", JavaType::Int).AsInt();
  } catch (const std::exception& error) {
    LogError(std::string("the SDK gives no login-cancel code: ") + error.what());
  }
}

// Class handles and the activity.

Ref<JavaClass> TarnSDK_Android::ClassHandle(Ref<JavaClass>& slot, const char* className) {
  Mutex::Guard hold(lock_);
  if (!slot) slot = JavaClass::Find(className);
  if (!activityRead) {
    activity = Engine::Java::CurrentActivity();
    activityRead = true;
  }
  return slot;
}

Ref<JavaClass> TarnSDK_Android::GetPluginInstance() { return ClassHandle(pluginClass, kWrapperClass); }
Ref<JavaClass> TarnSDK_Android::GetPluginLogInstance() { return ClassHandle(pluginClass2, kEventsLoggerClass); }
Ref<JavaClass> TarnSDK_Android::GetPluginOpenApiInstance() { return ClassHandle(pluginOpenApiClass, kOpenApiClass); }

Ref<JavaObject> TarnSDK_Android::GetCurrrentActivity() {
  Mutex::Guard hold(lock_);
  if (!activityRead) {
    activity = Engine::Java::CurrentActivity();
    activityRead = true;
  }
  return activity;
}

JavaValue TarnSDK_Android::CallWrapper(const std::string& method, const JavaArguments& args, JavaType result) {
  return GetPluginInstance()->CallStatic(method, args, result);
}

void TarnSDK_Android::ReportFailure(const std::string& name, const std::string& message) {
  ReportSdkFailure(name, message);
}

void TarnSDK_Android::PluginInstCallStatic(const std::string& methodName, const JavaArguments& args) {
  try {
    CallWrapper(methodName, args);
  } catch (const std::exception& error) {
    ReportFailure("PluginInstCallStatic", error.what());
  }
}

void TarnSDK_Android::PluginLogInstCallStatic(const std::string& methodName, const JavaArguments& args) {
  try {
    GetPluginLogInstance()->CallStatic(methodName, args);
  } catch (const std::exception& error) {
    ReportFailure("PluginLogInstCallStatic", error.what());
  }
}

void TarnSDK_Android::RunOnUIThread(Ref<JavaObject> runnable) {
  GetCurrrentActivity()->Call("runOnUiThread", {JavaValue::Object(std::move(runnable))});
}

// Set-up.

bool TarnSDK_Android::Init() {
  const Json config = Json::Parse(GameConfig::ReadResource("game_config"));
  const Json channels = Json::Parse(GameConfig::ReadResource("distrib_channels"));
  const int64_t channel = config.At("CHANNEL_ID").AsInteger();
  {
    Mutex::Guard hold(lock_);
    isMajia = channels.Contains(std::to_string(channel));
  }
  RegisterAndroidDeepLink();
  return true;
}

void TarnSDK_Android::RegisterAndroidDeepLink() {
  GetCurrrentActivity()->Call("RegisterDeepLink", {JavaValue::Object(deepLinkCallback)});
}

void TarnSDK_Android::RegisterOnUserActivity(Callback<void()> action) {
  Mutex::Guard hold(lock_);
  onUserActivity = std::move(action);
}

void TarnSDK_Android::OnUserActivity(const std::string& msg) {
  DeepLink::AddDeepLink(msg);
  Callback<void()> action;
  {
    Mutex::Guard hold(lock_);
    action = onUserActivity;
  }
  if (action) action();
}

void TarnSDK_Android::SetDebug(bool on) {
  CallWrapper("setLogcat", {JavaValue::Boolean(on)});
  LogWarning(Format("Tarn SDK set Logcat: {0}", on));
}

void TarnSDK_Android::CallSDKInit() {
  CallWrapper("init", {JavaValue::Object(GetCurrrentActivity())}, JavaType::Boolean);
}

void TarnSDK_Android::CallSDKonPauseonResume(const std::string& onPauseonResume) { CallWrapper(onPauseonResume, {}); }

void TarnSDK_Android::SetRegion(int32_t regionCode) {
  if (IsMajiaLocked()) return;
  LogWarning(Format("setRegion: {0}", regionCode));
  CallWrapper("setRegion", {JavaValue::Int(regionCode)});
}

void TarnSDK_Android::SetContext(const std::string& key, const std::string& value) {
  Mutex::Guard hold(lock_);
  userContextData[key] = value;
}

void TarnSDK_Android::OpenUrl(const std::string& url) {
  // The SDK hands the address to the device's opener, which must see web addresses alone.
  if (!Engine::Application::MayOpen(url)) return;
  CallWrapper("openUrl", {JavaValue::String(url)});
}

bool TarnSDK_Android::CheckDevicePermission(const std::string& permissionStr) {
  Ref<JavaObject> current;
  {
    Mutex::Guard hold(lock_);
    if (!activityRead) return false;
    current = activity;
  }
  if (!current) return false;
  return current->Call("checkDevicePermission", {JavaValue::String(permissionStr)}, JavaType::Boolean).AsBoolean();
}

// Account.

void TarnSDK_Android::Login(LoginAction callback, const std::string& ways) {
  tarncallback->SetCallback(
      SdkInfoResult([this, callback, ways](bool success, int32_t code, OptionalText msg, Ref<JavaObject> info) {
        LoginAnswered(callback, ways, success, code, msg, info);
      }));
  PluginInstCallStatic(ways, {JavaValue::Object(tarncallback)});
}

void TarnSDK_Android::LoginAnswered(const LoginAction& callback, const std::string& ways, bool success, int32_t code,
                                    const OptionalText& msg, const Ref<JavaObject>& info) {
  LogInfo(Format("Tarn Login: {0} - {1}", success, code));
  if (!success) {
    const int32_t errorCode = code == Tarn_LOGIN_CANCEL ? 1 : 2;
    Queue([callback, errorCode, msg] { callback(errorCode, msg, std::nullopt, std::nullopt, std::nullopt); });
    return;
  }
  const JavaValue token = info->Call("getSession", {}, JavaType::String);
  const std::string userID = std::to_string(info->Call("getUserId", {}, JavaType::Int).AsInt());
  const JavaValue openInfo = info->Call("getOpenInfo", {}, JavaType::String);
  if (ways == "guestLogin") {
    Mutex::Guard hold(lock_);
    userIDStr = userID;
  }
  if (token.IsNull() || token.AsString().empty()) {
    Queue([callback] { callback(2, std::string("Failed to get token"), std::nullopt, std::nullopt, std::nullopt); });
    return;
  }
  OptionalText open = openInfo.IsNull() ? OptionalText() : OptionalText(openInfo.AsString());
  Queue([callback, token = token.AsString(), userID, open] { callback(0, std::nullopt, token, userID, open); });
}

void TarnSDK_Android::Logout() { CallWrapper("logout", {}); }

void TarnSDK_Android::ClearPlatformAccountCache() { CallWrapper("clearCache", {}); }

void TarnSDK_Android::UserBind(int32_t platform, BindAction callback) {
  auto proxy = New<TarnBindingCallback>();
  proxy->SetCallback(
      SdkInfoResult([this, callback, platform](bool success, int32_t code, OptionalText, Ref<JavaObject>) {
        BindAnswered(callback, platform, success, code);
      }));
  // The SDK counts platforms from 0, the game from 1.
  const int32_t sdkPlatform = static_cast<int32_t>(static_cast<uint32_t>(platform) - 1u);
  CallWrapper("userBind", {JavaValue::Int(sdkPlatform), JavaValue::Object(proxy)});
}

void TarnSDK_Android::BindAnswered(const BindAction& callback, int32_t platform, bool success, int32_t code) {
  LogInfo(Format("Tarn Login: {0} - {1}", success, code));
  if (success) {
    // The user id is the decimal text of an integer, so it stands in the object unquoted.
    std::string userInfo = "{\"user\":" + GetUserIDStr() + ",\"partner_id\":" + std::to_string(platform) + "}";
    Queue([callback, userInfo] { callback(true, 0, std::string(), userInfo); });
    return;
  }
  const int32_t errorCode = code == 0 ? 1 : 2;  // 0: the account is bound already
  Queue([callback, errorCode] { callback(false, errorCode, std::nullopt, std::nullopt); });
}

std::string TarnSDK_Android::GetUserIDStr() const {
  Mutex::Guard hold(lock_);
  return userIDStr;
}

bool TarnSDK_Android::IsMajiaLocked() const {
  Mutex::Guard hold(lock_);
  return isMajia;
}

bool TarnSDK_Android::Visitor() { return CallWrapper("visitor", {}, JavaType::Boolean).AsBoolean(); }

bool TarnSDK_Android::SessionValid() {
  LogError("overseas 不支持 SessionValid");
  return false;
}

void TarnSDK_Android::getLatestSession(SdkResult callback) {
  sessionCallback->SetCallback(std::move(callback));
  try {
    CallWrapper("getLatestSession", {JavaValue::Object(sessionCallback)});
  } catch (const std::exception& error) {
    ReportFailure("getLatestSession", error.what());
  }
}

std::string TarnSDK_Android::GetCurrentUser() {
  try {
    Ref<JavaObject> user = GetPluginOpenApiInstance()->CallStatic("currentUser", {}, JavaType::Object).AsObject();
    if (!user) return "";
    return TextOf(user->Call("getOpenInfo", {}, JavaType::String));
  } catch (const std::exception& error) {
    LogWarning(std::string("currentUser:") + error.what());
    return "";
  }
}

// Device identifiers.

std::string TarnSDK_Android::GetUUID() { return TextOf(CallWrapper("uuid", {}, JavaType::String)); }
std::string TarnSDK_Android::GetImeiMD5() { return TextOf(CallWrapper("imeiMD5", {}, JavaType::String)); }
std::string TarnSDK_Android::GetRadid() { return TextOf(CallWrapper("radid", {}, JavaType::String)); }
std::string TarnSDK_Android::GetRsid() { return TextOf(CallWrapper("rsid", {}, JavaType::String)); }

// What this build does not offer.

void TarnSDK_Android::OneKeyLogin(const std::string&, const std::string&, LoginAction) {
  LogWarning("overseas 不支持 OneKeyLogin");
}
void TarnSDK_Android::CheckRetrieveAccount(const std::string&, Callback<void(int32_t)>) {
  LogWarning("overseas 不支持 CheckRetrieveAccount");
}
void TarnSDK_Android::CheckRetrieveCaptcha(const std::string&, const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 CheckRetrieveCaptcha");
}
void TarnSDK_Android::RetrievePwd(const std::string&, const std::string&, const std::string&,
                                  Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 RetrievePwd");
}
void TarnSDK_Android::RequestRegisterCaptcha(const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 RequestRegisterCaptcha");
}
void TarnSDK_Android::CheckRegisterCaptcha(const std::string&, const std::string&, int32_t,
                                           Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 CheckRegisterCaptcha");
}
void TarnSDK_Android::RegisterByPhone(const std::string&, const std::string&, const std::string&, int32_t,
                                      Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 RegisterByPhone");
}
void TarnSDK_Android::CheckUsernameExists(const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 CheckUsernameExists");
}
void TarnSDK_Android::RegisterByUsername(const std::string&, const std::string&, int32_t,
                                         Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 RegisterByUsername");
}
void TarnSDK_Android::IdAuth(const std::string&, const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 IdAuth");
}
void TarnSDK_Android::SessionLogin(LoginAction) { LogWarning("overseas 不支持 SessionLogin"); }
void TarnSDK_Android::LoginWithBind(const std::string&, const std::string&, int32_t, LoginAction) {
  LogWarning("overseas 不支持 LoginWithBind");
}
void TarnSDK_Android::BindPhone(const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 BindPhone");
}
void TarnSDK_Android::BindPhoneConfirm(const std::string&, const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 BindPhoneConfirm");
}
void TarnSDK_Android::PrepareBind(const std::string&, Callback<void(bool, int32_t, int32_t, OptionalText)>) {
  LogWarning("overseas 不支持 PrepareBind");
}
void TarnSDK_Android::BindCheck(const std::string&, const std::string&, Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 BindCheck");
}
void TarnSDK_Android::BindConfirm(const std::string&, const std::string&, const std::string&,
                                  Callback<void(bool, OptionalText)>) {
  LogWarning("overseas 不支持 BindConfirm");
}
int32_t TarnSDK_Android::GetIdAuth() {
  LogWarning("nothing to do");
  return 0;
}
void TarnSDK_Android::IdAuth(bool, Callback<void(bool)>) { LogWarning("nothing to do"); }

// The generic static call.

void TarnSDK_Android::CallStatic(const std::string& classPath, const std::string& methodName,
                                 List<std::string> argTypes, List<Any> arg) {
  if (classPath.empty()) {
    LogError("CallStatic classPath is null, name:" + classPath);
    return;
  }
  Ref<JavaClass> javaClass;
  {
    Mutex::Guard hold(lock_);
    auto found = pluginClassSet.find(classPath);
    if (found != pluginClassSet.end()) {
      javaClass = found->second;
    } else {
      javaClass = FindCachedClass(classPath);
    }
  }
  if (!javaClass) {
    LogError("CallStatic javaClass is null, name:" + classPath);
    return;
  }
  try {
    const int count = arg ? arg.Count() : 0;
    std::vector<std::optional<JavaValue>> converted(static_cast<size_t>(count));
    const int letters = argTypes ? argTypes.Count() : 0;
    for (int i = 0; i < letters; ++i) {
      const std::string letter = argTypes[i];
      if (letter.empty()) continue;
      std::optional<JavaValue> value = ConvertByLetter(letter, arg[i]);
      if (value)
        converted[static_cast<size_t>(i)] = std::move(*value);
      else
        LogError("不支持的格式");
    }
    JavaArguments arguments;
    for (int i = 0; i < count; ++i) {
      auto& value = converted[static_cast<size_t>(i)];
      arguments.push_back(value ? std::move(*value) : Unconverted(arg[i]));
    }
    javaClass->CallStatic(methodName, arguments);
  } catch (const std::exception& error) {
    LogError(methodName + " exception:" + error.what());
  }
}

}  // namespace Orrin::Platform
