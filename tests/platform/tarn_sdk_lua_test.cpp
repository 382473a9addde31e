// The SDK bridge as the scripts use it, against a recording Java side that calls back from a thread of its own.
#include <cstdio>
#include <fstream>

#include "bridge/lua_machine.h"
#include "core/format.h"
#include "platform/tarn_sdk.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

using Engine::JavaArguments;
using Engine::JavaObject;
using Engine::JavaProxy;
using Engine::JavaValue;

constexpr const char* kWrapper = "com.tarn.support.TarnSDKWrapper";
constexpr const char* kInfoClass = "com.tarn.sdk.LoginInfo";

// Each test plays three parts in turn: a script calls the SDK, Answer replies as the Java side
// would, and Frames lets the main thread deliver the reply to the Lua table `got`. One proxy is
// kept for the four answering methods, so a reply has to be given before the next such call
// replaces it.
class TarnSdkLuaThreaded : public PlatformTest {
 protected:
  TarnSdkLuaThreaded() {
    lua.Run("P = Host.Orrin.Platform; got = {}");
    // What the SDK hands its callbacks: the proxy each call passes last.
    for (const char* method : {"guestLogin", "facebookLogin", "userBind", "pay"})
      java->Answer(kWrapper, method, [this](const JavaArguments& arguments) {
        std::lock_guard hold(proxyLock);
        proxy = Cast<JavaProxy>(arguments.back().AsObject());
        return JavaValue();
      });
  }

  /// Calls the latest proxy's `method` on the Java side's thread.
  void Answer(const std::string& method, const JavaArguments& arguments) {
    Ref<JavaProxy> target;
    {
      // The reference is copied and the lock released before the proxy is invoked. The mutex isn't
      // recursive, so a callback that made another SDK call would otherwise block when the
      // capturing lambda tried to take it.
      std::lock_guard hold(proxyLock);
      target = proxy;
    }
    ASSERT_TRUE(target) << "no proxy was handed over";
    java->InvokeProxy(target, method, arguments);
  }
  std::string Eval(const std::string& code) { return lua.Run("return " + code)[0].As<std::string>(); }
  std::string Last() {
    std::vector<std::string> calls = java->Calls();
    return calls.empty() ? "" : calls.back();
  }
  // Answers belong to the class name, not to the returned object, so they hold for objects made
  // later too. The binding test relies on this: its plain LoginInfo object still reports user 42.
  Ref<JavaObject> LoginInfo(JavaValue token) {
    java->Answer(kInfoClass, "getSession", std::move(token));
    java->Answer(kInfoClass, "getUserId", JavaValue::Int(42));
    java->Answer(kInfoClass, "getOpenInfo", JavaValue::String("open"));
    return java->MakeObject(kInfoClass);
  }

  Bridge::LuaMachine lua;
  std::mutex proxyLock;
  Ref<JavaProxy> proxy;
};

// Records a callback's arguments as one text, nil as "nil", with the thread it ran on.
constexpr const char* kRecorder = R"(
  function record(name)
    return function(...)
      local parts = {}
      for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
      got[name] = table.concat(parts, ",") .. (Host.Engine.Runtime.IsMainThread() and "|main" or "|other")
    end
  end)";

TEST_F(TarnSdkLuaThreaded, FirstAccessSendsTheFirstUserProperties) {
  Package(7);
  java->Answer(kWrapper, "radid", JavaValue::String("r\"1\n2"));
  java->Answer(kWrapper, "rsid", JavaValue::String("s"));
  std::string properties;
  java->Answer(kWrapper, "userSetOnce", [&](const JavaArguments& arguments) {
    properties = arguments[0].AsString();
    return JavaValue();
  });
  lua.Run("sdk = P.TarnSDK.Instance; again = P.TarnSDK.Instance");
  EXPECT_EQ(Eval("tostring(rawequal(sdk, again))"), "true");
  EXPECT_EQ(Eval("tostring(sdk:GetUserIDStr())"), "0") << "the whole Android object is reached";
  std::vector<std::string> calls = java->Calls();
  calls.erase(calls.begin());  // the cancel code, read at construction
  // The fifth call is userSetOnce itself, whose text was captured in `properties`. The count also
  // shows that neither the second access to Instance nor GetUserIDStr causes a Java call.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "static com.tarn.support.TarnSDKWrapper.setLogcat(false)");
  EXPECT_EQ(calls[1], "org.orrin.engine.Activity#1.RegisterDeepLink(com.tarn.ext.DeepLinkCallback)");
  EXPECT_EQ(calls[2], "static com.tarn.support.TarnSDKWrapper.radid()");
  EXPECT_EQ(calls[3], "static com.tarn.support.TarnSDKWrapper.rsid()");
  EXPECT_EQ(properties, R"({"first_pid":7,"first_pid_name":"","first_radid":"r\"1\n2","first_rsid":"s"})");
  // A reader of JSON gets the ids back as the SDK gave them.
  const std::string file = Path("properties.json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(file) << properties;
  FILE* pipe = popen(("/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                      "sys.stdout.write(d[\"first_radid\"] + \"|\" + str(d[\"first_pid\"]))' " +
                      file)
                         .c_str(),
                     "r");
  ASSERT_TRUE(pipe);
  char buffer[256] = {};
  const size_t read = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(buffer, read), "r\"1\n2|7");
}

class TarnSdkChannelThreaded : public TarnSdkLuaThreaded, public ::testing::WithParamInterface<int64_t> {};

TEST_P(TarnSdkChannelThreaded, OnlyTheAnalyticsPairStartsAnalytics) {
  const int64_t channel = GetParam();
  const bool starts = channel == 2118002 || channel == 2118003;
  Package(channel, /*debug=*/true);
  std::string key = "unset";
  java->Answer(kWrapper, "initAnalyticsService", [&](const JavaArguments& arguments) {
    key = arguments[0].AsString();
    return JavaValue();
  });
  lua.Run("sdk = P.TarnSDK.Instance");
  EXPECT_EQ(key != "unset", starts);
  if (starts) {
    EXPECT_EQ(key, TarnSDK::AnalyticsKey(true)) << "the debug key in a debug configuration";
    EXPECT_NE(Logged(LogType::Warning).find("initAnalyticsService: *** "), std::string::npos);
    // Searching for an empty string succeeds at position 0 in any text, so the check would fail
    // without this guard.
    if (!key.empty()) {
      EXPECT_EQ(AllLogged().find(key), std::string::npos) << "the key never reaches the log";
    }
  }
}

// The two starting channels are flanked by 2118001 and 2118004, and -2118002 is the first of them
// negated. A range that is one too wide, or a test on the absolute value, would therefore fail.
INSTANTIATE_TEST_SUITE_P(Channels, TarnSdkChannelThreaded,
                         ::testing::Values(2118001, 2118002, 2118003, 2118004, -2118002));

TEST_F(TarnSdkLuaThreaded, GuestLoginThenBinding) {
  Package(7);
  lua.Run(kRecorder);
  lua.Run(R"(sdk = P.TarnSDK.Instance; sdk:Login(record("login"), "guestLogin"))");
  Answer("onLogin", {JavaValue::Object(LoginInfo(JavaValue::String("tok")))});
  EXPECT_EQ(Eval("tostring(got.login)"), "nil") << "answers wait for the main thread";
  Frames(1);
  // The fields are code 0, no error message, the token, the user id and the open info; the part
  // after the bar tells which thread the Lua function ran on.
  EXPECT_EQ(Eval("got.login"), "0,nil,tok,42,open|main");

  lua.Run(R"(sdk:UserBind(2, record("bind")))");
  // The script's partner 2 goes to Java as 1, while the success text below reports partner_id 2
  // again, so the two sides number partners differently.
  EXPECT_EQ(Last(), "static com.tarn.support.TarnSDKWrapper.userBind(1, com.tarn.sdk.callback.ITarnBindingCallback)");
  Answer("onSuccess", {JavaValue::Object(java->MakeObject(kInfoClass))});
  Frames(1);
  EXPECT_EQ(Eval("tostring(got.bind)"), "nil") << "a binding success passes the queue twice";
  Frames(1);
  EXPECT_EQ(Eval("got.bind"), R"(true,0,,{"user":42,"partner_id":2}|main)");

  // The other two outcomes of a binding both give false: hasBound arrives as code 1 after a single
  // frame, and onError as code 2, without its text "no" being passed on to the script.
  lua.Run(R"(sdk:UserBind(3, record("bound")))");
  Answer("hasBound", {});
  Frames(1);
  EXPECT_EQ(Eval("got.bound"), "false,1,nil,nil|main");
  lua.Run(R"(sdk:UserBind(3, record("failed")))");
  Answer("onError", {JavaValue::String("no")});
  Frames(2);
  EXPECT_EQ(Eval("got.failed"), "false,2,nil,nil|main");
}

TEST_F(TarnSdkLuaThreaded, LoginFailures) {
  Package(7);
  // This has to be set before Instance is first used, since the cancel code is read at
  // construction. With 9 as that code, onError(9) reaches the script as 1 and onError(4) as 2.
  java->AnswerField("com.tarn.sdk.callback.TarnCallBackCode", "Tarn_LOGIN_CANCEL", JavaValue::Int(9));
  lua.Run(kRecorder);
  lua.Run(R"(sdk = P.TarnSDK.Instance; sdk:Login(record("cancel"), "facebookLogin"))");
  Answer("onError", {JavaValue::Int(9), JavaValue::String("cancelled")});
  lua.Run(R"(sdk:Login(record("other"), "facebookLogin"))");
  Answer("onError", {JavaValue::Int(4), JavaValue::String("down")});
  lua.Run(R"(sdk:Login(record("tokenless"), "facebookLogin"))");
  // A login that succeeds in Java but carries a null token is turned into failure code 2 with a
  // message of the bridge's own.
  Answer("onLogin", {JavaValue::Object(LoginInfo(JavaValue::NullString()))});
  Frames(1);
  EXPECT_EQ(Eval("got.cancel"), "1,cancelled,nil,nil,nil|main");
  EXPECT_EQ(Eval("got.other"), "2,down,nil,nil,nil|main");
  EXPECT_EQ(Eval("got.tokenless"), "2,Failed to get token,nil,nil,nil|main");
  EXPECT_EQ(Eval("sdk:GetUserIDStr()"), "0") << "only a guest login keeps its user id";

  // The exception is caught inside the bridge: the script's call returns normally, its callback
  // isn't run, and the error goes out as a PluginInstCallStatic event instead.
  java->Throw(kWrapper, "guestLogin", "java.lang.IllegalStateException", "not ready");
  lua.Run(R"(sdk:Login(record("thrown"), "guestLogin"))");
  Frames(1);
  EXPECT_EQ(Eval("tostring(got.thrown)"), "nil");
  EXPECT_NE(Last().find("trackEvent(\"PluginInstCallStatic\", \"{\"message\":"), std::string::npos) << Last();
}

TEST_F(TarnSdkLuaThreaded, PaymentAndItsFailures) {
  Package(7);
  lua.Run(kRecorder);
  // The `false` before 30 doesn't appear in the Java call, and the currency "USD" is added there
  // although the script names none.
  lua.Run(R"(sdk = P.TarnSDK.Instance; sdk:PayStrMoney(1, "u", "500", "gem", "o1", "sig", false, 30, record("pay")))");
  EXPECT_EQ(Last(),
            "static com.tarn.support.TarnSDKWrapper.pay(1, \"u\", \"500\", \"gem\", \"o1\", \"sig\", 30, "
            "\"USD\", com.tarn.sdk.callback.ITarnSdkPayCallback)");
  // A null Java message arrives as an empty string rather than nil, which is why the recorded text
  // ends right after the comma.
  Answer("onErrorResponse", {JavaValue::Int(5), JavaValue::NullString()});
  Frames(1);
  EXPECT_EQ(Eval("got.pay"), "false,5,|main");

  lua.Run(R"(sdk:PayOrder(1, "u", "500", "gem", "o1", "sig", false, 30, record("order"), "r9"))");
  EXPECT_NE(Last().find("\"sig\", \"r9\", \"USD\""), std::string::npos) << Last();
  Answer("onResponse", {JavaValue::Int(0), JavaValue::String("ok")});
  Frames(1);
  EXPECT_EQ(Eval("got.order"), "true,0,ok|main");

  // When pay throws, the bridge catches the exception and reports its class and message through
  // trackEvent, under an event name of its own, so that report is the last call recorded.
  java->Throw(kWrapper, "pay", "java.lang.RuntimeException", "store gone");
  lua.Run(R"(sdk:PayStrMoney(1, "u", "500", "gem", "o1", "sig", false, 30, record("thrown")))");
  EXPECT_EQ(Last(),
            "static com.tarn.support.TarnSDKWrapper.trackEvent(\"pay_str_call_catch_e\", "
            "\"{\"message\":\"java.lang.RuntimeException: store gone\"}\")");
}

// Each row: the script's call, the Java call it makes (empty: none), and the warning it logs first (empty: none).
struct ForwardCase {
  const char* script;
  const char* call;
  const char* warning;
};

TEST_F(TarnSdkLuaThreaded, ForwardingAndUnsupportedOperations) {
  Package(7);
  lua.Run("sdk = P.TarnSDK.Instance");
  const std::string w = "static com.tarn.support.TarnSDKWrapper.";
  const std::string e = "static com.tarn.sdk.FbEventsLogger.";
  const ForwardCase cases[] = {
      {R"(sdk:StartEvent("a", nil))", "startEvent(\"a\", null)", "startEvent: a msg is null"},
      {R"(sdk:UserEvent(1, 2, "n", 3, "u", "act", "m"))", "userEvent(1, 2, \"n\", 3, \"u\", \"act\", \"m\")",
       "userEvent: 1 2 n 3 u act m"},
      {R"(sdk:RoleCreate(1, 2, "n", 3, "u"))", "roleCreate(1, 2, \"n\", 3, \"u\")", ""},
      {R"(sdk:StartTrack(1, 2, "n", 3, 4, 5))", "startTrack(1, 2, \"n\", 3, 4, 5)", "startTrack: 2 n 3 4 5 1"},
      {R"(sdk:LevelUp(1, 2, "n", 3, "u"))", "levelUp(1, 2, \"n\", 3, \"u\")", "LevelUp: 1  2  n  3  u"},
      {R"(sdk:TrackCreateRole(1, "s", 2, "n", 3, 4, 5, 6, "u"))",
       "trackCreateRole(1, \"s\", 2, \"n\", 3, 4, 5, 6, \"u\")", "trackCreateRole: 1 s 2 n 3 4 5 6 u"},
      {R"(sdk:EndTrack())", "endTrack()", "endTrack"},
      {R"(sdk:TrackLevelUp(8))", "trackLevelUp(8)", "trackLevelUp: 8"},
      {R"(sdk:UserSetOnceSingle("k", "v"))", "userSetOnce(\"k\", \"v\")", "UserSetOnceSingle: k v"},
      {R"(sdk:UserAddSingle("k", 5))", "userAdd(\"k\", 5L)", "userAdd: k 5"},
      {R"(sdk:TrackEvent("ev", "{}"))", "trackEvent(\"ev\", \"{}\")", ""},
      {R"(sdk:ReportPayment(1, "u", 500, "gem", "o1", "sig"))",
       "reportPayment(1, \"u\", 500, \"gem\", \"o1\", \"sig\")", ""},
      {R"(sdk:SetRegion(4))", "setRegion(4)", "setRegion: 4"},
      {R"(sdk:CallSDKonPauseonResume("onPause"))", "onPause()", ""},
      {R"(sdk:Pay(1, "u", 5, "gem", "o1", "sig", false, function() end))", "", "overseas 不支持 Pay"},
      {R"(sdk:TrackUpdateBegin())", "", "overseas 不支持"},
      {R"(sdk:TrackSelectServer(1, "u"))", "", "overseas 不支持"},
      {R"(sdk:OneKeyLogin("u", "p", function() end))", "", "overseas 不支持 OneKeyLogin"},
      {R"(sdk:PrepareBind("a", function() end))", "", "overseas 不支持 PrepareBind"},
      {R"(sdk:GetIdAuth())", "", "nothing to do"},
      {R"(sdk:logAddPaymentInfoEvent(true, 2.5))", "logAddPaymentInfoEvent(true, 2.5D)", ""},
      {R"(sdk:logAddToWishlistEvent("d", "i", "USD", 1.5))", "logAddToWishlistEvent(\"d\", \"i\", \"USD\", 1.5D)", ""},
      {R"(sdk:logInitiateCheckoutEvent("d", "i", "t", 2, false, "USD", 9.0))",
       "logInitiateCheckoutEvent(\"d\", \"i\", \"t\", 2, false, \"USD\", 9D)", ""},
  };
  for (const ForwardCase& row : cases) {
    java->ClearCalls();
    {
      // The block ends before the script runs, because each log line makes the listener take
      // logLock, and holding it any longer would deadlock on the first warning.
      std::lock_guard hold(logLock);
      logged.clear();
    }
    lua.Run(row.script);
    // Calls starting with "log" are expected on FbEventsLogger, the others on TarnSDKWrapper. For
    // example, setRegion(4) becomes "static com.tarn.support.TarnSDKWrapper.setRegion(4)". An
    // empty call expects Last to be empty too, meaning that nothing reached Java since ClearCalls.
    const std::string expected = row.call[0] == 0                             ? std::string()
                                 : std::string(row.call).rfind("log", 0) == 0 ? e + row.call
                                                                              : w + row.call;
    EXPECT_EQ(Last(), expected) << row.script;
    // The whole warning log is compared, so a row also fails on a second warning, or on any
    // warning where it lists none.
    EXPECT_EQ(Logged(LogType::Warning), row.warning[0] ? std::string(row.warning) + "\n" : "") << row.script;
  }
}

}  // namespace
}  // namespace Orrin::Platform::Testing
