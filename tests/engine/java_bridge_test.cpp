/*
 * Exercises the bridge through which the engine calls Java, and the location and web view services
 * beside it. A test installs a backend with Java::SetBackend; calls made through JavaClass and
 * JavaObject then reach that backend, which answers with typed JavaValues or raises a
 * JavaException. RecordingJava gives prepared answers and keeps a log of calls, while DesktopJava
 * answers on behalf of a desktop window. The backend and the location service are set through
 * static calls and would outlast a test, so the fixture or the test sets them back to null.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/device/location.h"
#include "engine/device/web_view.h"
#include "engine/input/input.h"
#include "engine/java/desktop_java.h"
#include "engine/java/recording_java.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

// Turns a raised Java exception into its class name, so that one EXPECT_EQ checks both that the
// call failed and how. A call that succeeds gives "none", which matches no expected class. Other
// C++ exceptions are not caught here and fail the test.
std::string JavaFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const JavaException& error) {
    return error.JavaClassName();
  }
  return "none";
}

/// A proxy that notes the thread it is called on.
class Callback final : public JavaProxy {
 public:
  Callback() : JavaProxy("com.example.Callback") {}
  JavaValue Invoke(const std::string& method, const JavaArguments& arguments) override {
    // Names other than onResult go to the base class, whose refusal the proxy test sees as
    // java.lang.NoSuchMethodError.
    if (method != "onResult") return JavaProxy::Invoke(method, arguments);
    // Written on the calling thread; the test reads it after InvokeProxy has returned the answer.
    thread = std::this_thread::get_id();
    return JavaValue::Int(arguments.at(0).AsInt() + 1);
  }
  std::thread::id thread;
};

TEST(JavaValueTest, IntsLongsAndDoublesStayApart) {
  // Equality takes the type into account, so the same 7 held as an int and as a long makes two
  // different values.
  EXPECT_FALSE(JavaValue::Int(7) == JavaValue::Long(7));
  EXPECT_FALSE(JavaValue::Double(7) == JavaValue::Float(7));
  EXPECT_EQ(JavaValue::Int(7).AsLong(), 7) << "an int widens to a long, as in Java";
  EXPECT_EQ(JavaValue::Float(0.5f).AsDouble(), 0.5);
  // A read with the wrong type throws even where the content would fit: the long 7 is within int
  // range and the string "7" looks like a number, yet neither is converted.
  EXPECT_EQ(JavaFailure([] { JavaValue::Long(7).AsInt(); }), "java.lang.ClassCastException");
  EXPECT_EQ(JavaFailure([] { JavaValue::Int(1).AsBoolean(); }), "java.lang.ClassCastException");
  EXPECT_EQ(JavaFailure([] { JavaValue::String("7").AsInt(); }), "java.lang.ClassCastException");
  const std::pair<JavaValue, const char*> written[] = {
      {JavaValue::Boolean(true), "true"},
      {JavaValue::Int(-3), "-3"},
      {JavaValue::Long(3), "3L"},
      {JavaValue::Float(0.5f), "0.5F"},
      {JavaValue::Double(0.25), "0.25D"},
      {JavaValue::String("a"), "\"a\""},
      {JavaValue::NullString(), "null"},
      {JavaValue::Object(nullptr), "null"},
      {JavaValue::Char(u'A'), "'\\u0041'"},
      {JavaValue::Array(JavaType::Int, {JavaValue::Int(1), JavaValue::Int(2)}), "{1, 2}"},
  };
  for (const auto& [value, text] : written) EXPECT_EQ(value.ToString(), text);
  EXPECT_TRUE(JavaValue::NullString().IsNull());
  // A null string may be read as an object, since null fits either type.
  EXPECT_EQ(JavaValue::NullString().AsObject(), nullptr);
}

class JavaThreaded : public EngineTest {
 protected:
  JavaThreaded() {
    Frames(1);
    Java::SetBackend(java_);
  }
  // Clears whichever backend is installed at the end, including one a test put in place of java_,
  // so that the next test does not inherit it.
  ~JavaThreaded() override { Java::SetBackend(nullptr); }
  // The initialiser here runs before the constructor's body, so SetBackend already receives a live
  // object.
  std::shared_ptr<RecordingJava> java_ = std::make_shared<RecordingJava>();
};

TEST_F(JavaThreaded, TheRecordingSideNotesTypedCallsAnswersAndRaises) {
  java_->Answer("com.example.Sdk", "uuid", JavaValue::String("u-1"));
  // An answer may also be a function of the arguments: 2 as an int plus 40 as a long gives the
  // long 42.
  java_->Answer("com.example.Sdk", "add", [](const JavaArguments& arguments) {
    return JavaValue::Long(arguments[0].AsInt() + arguments[1].AsLong());
  });
  java_->Throw("com.example.Sdk", "login", "java.lang.IllegalStateException", "not now");
  // The recorder finds classes nobody registered, such as android.graphics.Rect below, so a
  // missing class has to be declared missing.
  java_->Remove("com.example.Missing");

  Ref<JavaClass> sdk = JavaClass::Find("com.example.Sdk");
  EXPECT_EQ(sdk->CallStatic("uuid", {}, JavaType::String).AsString(), "u-1");
  EXPECT_EQ(sdk->CallStatic("add", {JavaValue::Int(2), JavaValue::Long(40)}, JavaType::Long).AsLong(), 42);
  EXPECT_EQ(sdk->CallStatic("unanswered", {}, JavaType::Int).AsInt(), 0) << "the type's default";
  EXPECT_EQ(JavaFailure([&] { sdk->CallStatic("login", {JavaValue::String("w")}); }),
            "java.lang.IllegalStateException");
  EXPECT_EQ(JavaFailure([] { JavaClass::Find("com.example.Missing"); }), "java.lang.ClassNotFoundException");

  Ref<JavaObject> activity = Java::CurrentActivity();
  ASSERT_TRUE(activity);
  activity->Call("toastMessage", {JavaValue::String("hi"), JavaValue::Double(1), JavaValue::Boolean(false)});
  Ref<JavaObject> rect = JavaClass::Find("android.graphics.Rect")->New();
  // The recorder remembers a field that was set and gives it back to the later Get.
  rect->Set("bottom", JavaValue::Int(5));
  EXPECT_EQ(rect->Get("bottom", JavaType::Int).AsInt(), 5);
  // Entries stand in call order. The login call is listed although it threw, while finding classes
  // and asking for the current activity leave no entry. The number after # tells object handles
  // apart: the activity was handed out first and the rect second.
  EXPECT_EQ(java_->Calls(), (std::vector<std::string>{
                                "static com.example.Sdk.uuid()",
                                "static com.example.Sdk.add(2, 40L)",
                                "static com.example.Sdk.unanswered()",
                                "static com.example.Sdk.login(\"w\")",
                                "org.orrin.engine.Activity#1.toastMessage(\"hi\", 1D, false)",
                                "new android.graphics.Rect()",
                                "set android.graphics.Rect#2.bottom = 5",
                                "get android.graphics.Rect#2.bottom",
                            }));
}

TEST_F(JavaThreaded, ProxiesAreCalledFromTheJavaSidesOwnThread) {
  Ref<Callback> callback = New<Callback>();
  EXPECT_EQ(java_->InvokeProxy(callback, "onResult", {JavaValue::Int(41)}).AsInt(), 42);
  // Invoke ran on another thread than the test's, so a proxy must not count on being called on the
  // main thread.
  EXPECT_NE(callback->thread, std::this_thread::get_id());
  EXPECT_EQ(JavaFailure([&] { java_->InvokeProxy(callback, "onError", {}); }), "java.lang.NoSuchMethodError");
}

TEST_F(JavaThreaded, TheDesktopSideAnswersFromThisMachineAndInventsNothing) {
  auto desktop = std::make_shared<DesktopJava>();
  // Takes the place of the recording backend that the fixture's constructor installed.
  Java::SetBackend(desktop);
  // The height of 720 set here is the one the visible display frame reports below.
  Input::SetScreen(1280, 720, 96);
  Ref<JavaObject> activity = Java::CurrentActivity();
  ASSERT_TRUE(activity);

  // The keyboard probe's way: no keyboard covers a desktop window.
  Ref<JavaObject> view =
      activity->Get("player", JavaType::Object).AsObject()->Call("getView", {}, JavaType::Object).AsObject();
  Ref<JavaObject> rect = JavaClass::Find("android.graphics.Rect")->New();
  // The rect is an output argument: the view fills it in, and its height is read afterwards. The
  // full 720 means that nothing is covered.
  view->Call("getWindowVisibleDisplayFrame", {JavaValue::Object(rect)});
  EXPECT_EQ(rect->Call("height", {}, JavaType::Int).AsInt(), 720);
  Ref<JavaObject> decor = activity->Call("getWindow", {}, JavaType::Object)
                              .AsObject()
                              ->Call("getDecorView", {}, JavaType::Object)
                              .AsObject();
  EXPECT_TRUE(decor->Call("getRootWindowInsets", {}, JavaType::Object).IsNull()) << "no display cut-out";

  Ref<JavaObject> packages = activity->Call("getPackageManager", {}, JavaType::Object).AsObject();
  Ref<JavaObject> installed = packages->Call("getInstalledPackages", {JavaValue::Int(0)}, JavaType::Object).AsObject();
  EXPECT_EQ(installed->Call("size", {}, JavaType::Int).AsInt(), 1);
  Ref<JavaObject> info =
      packages
          ->Call("getActivityInfo",
                 {JavaValue::Object(activity->Call("getComponentName", {}, JavaType::Object).AsObject()),
                  JavaValue::Int(128)},
                 JavaType::Object)
          .AsObject();
  Ref<JavaObject> metaData = info->Get("metaData", JavaType::Object).AsObject();
  // The key "k" is not in the metadata, so the caller's own default of 9 comes back.
  EXPECT_EQ(metaData->Call("getInt", {JavaValue::String("k"), JavaValue::Int(9)}, JavaType::Int).AsInt(), 9);
  // The package reader's set-up asks for the asset manager; one handle, whatever the number of asks.
  Ref<JavaObject> assets = activity->Call("getAssets", {}, JavaType::Object).AsObject();
  ASSERT_TRUE(assets);
  EXPECT_EQ(assets->ClassName(), "android.content.res.AssetManager");
  // Compares the handles themselves, so a second manager of the same class would fail here.
  EXPECT_EQ(activity->Call("getAssets", {}, JavaType::Object).AsObject(), assets);

  // What no desktop has is missing, as on a device without it.
  EXPECT_EQ(JavaFailure([] { JavaClass::Find("com.example.sdk.Login"); }), "java.lang.ClassNotFoundException");
  EXPECT_EQ(JavaFailure([&] { activity->Call("login", {JavaValue::String("guest")}); }), "java.lang.NoSuchMethodError");
  // The result type is part of the method lookup: height exists as an int, as used above, but not
  // as a string.
  EXPECT_EQ(JavaFailure([&] { rect->Call("height", {}, JavaType::String); }), "java.lang.NoSuchMethodError")
      << "a result of the wrong type is no such method";
  EXPECT_EQ(JavaFailure([&] { activity->Get("nothing", JavaType::Int); }), "java.lang.NoSuchFieldError");

  // The program adds its own classes.
  DesktopJava::ClassDefinition wrapper;
  // A definition's key is the method name with its parameter types, so the call to init with one
  // object argument finds this entry.
  wrapper.statics["init(Object)"] = [](const JavaArguments&) { return JavaValue::Boolean(true); };
  desktop->Define("com.example.Wrapper", std::move(wrapper));
  EXPECT_TRUE(JavaClass::Find("com.example.Wrapper")
                  ->CallStatic("init", {JavaValue::Object(activity)}, JavaType::Boolean)
                  .AsBoolean());

  // The user interface thread is the main one: a runnable runs in the next frame.
  class Runnable final : public JavaProxy {
   public:
    Runnable() : JavaProxy("java.lang.Runnable") {}
    JavaValue Invoke(const std::string&, const JavaArguments&) override {
      ran = Runtime::IsMainThread();
      return {};
    }
    bool ran = false;
  };
  Ref<Runnable> runnable = New<Runnable>();
  activity->Call("runOnUiThread", {JavaValue::Object(runnable)});
  // The call returns before the runnable has run, even though it was made from the main thread.
  EXPECT_FALSE(runnable->ran);
  Frames(1);
  EXPECT_TRUE(runnable->ran);
}

TEST_F(EngineTest, LocationAndWebViewsHaveDesktopAndTestBackEnds) {
  // Must come before SetService, because it looks at the service in place by default.
  EXPECT_FALSE(Location::IsEnabledByUser()) << "nobody switched a location service on for a desktop program";
  auto fixed = std::make_shared<FixedLocationService>();
  fixed->data.latitude = 48.85f;
  Location::SetService(fixed);
  Location::Start(100, 100);
  // The fixed service keeps the accuracy passed to Start, which shows that the request reached it.
  EXPECT_EQ(fixed->accuracy, 100);
  EXPECT_EQ(Location::Status(), LocationStatus::Running);
  EXPECT_EQ(Location::LastData().latitude, 48.85f);
  Location::SetService(nullptr);

  std::unique_ptr<NativeWebView> view = WebViews::Create();
  std::string error;
  // The handler writes to a local by reference, so the view must not report after that local is
  // gone; the reset below ends the view first.
  view->onPageError = [&](int32_t code, const std::string& message) { error = std::to_string(code) + " " + message; };
  view->SetFrame(50, 50, 1820, 880);
  view->Load("https://example.com/notice");
  view->Show(false, WebViewEdge::None, 0.4f);
  EXPECT_TRUE(error.empty()) << "reported on the main thread, later";
  Frames(1);
  EXPECT_EQ(error, "-1 no web view on this platform: https://example.com/notice");
  EXPECT_TRUE(view->visible);
  EXPECT_EQ(view->frameWidth, 1820);
  // This load has a second report pending when the view is destroyed on the next line.
  view->Load("https://example.com/other");
  view.reset();
  Frames(1);  // a view gone before its answer hears nothing
}

}  // namespace
}  // namespace Engine::Testing
