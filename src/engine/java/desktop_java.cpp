/*
 * Answers Java calls in C++ from a table of class definitions, each a set of functions and static
 * values under one class name. The constructor fills the table with platform classes, then the
 * activity and the player class whose static field leads to it. A method call finds its function
 * under `lock_`, copies it, releases the lock, runs the copy and passes the result through
 * `Typed`. Objects hold a class name and named fields behind a lock of their own. Their class is
 * looked up again at each call, so replacing a definition also changes objects made earlier.
 */
#include "engine/java/desktop_java.h"

#include "core/log.h"
#include "engine/device/application.h"
#include "engine/input/input.h"
#include "engine/scene/dispatcher.h"

namespace Engine {
namespace {

using Definition = DesktopJava::ClassDefinition;

constexpr const char* kRect = "android.graphics.Rect";
constexpr const char* kList = "java.util.ArrayList";
constexpr const char* kBundle = "android.os.Bundle";
constexpr const char* kWindow = "android.view.Window";
constexpr const char* kView = "android.view.View";
// `$` is how Java's binary names join a nested class to its outer one; a dot there would be a
// different key in the class table.
constexpr const char* kLayoutParams = "android.view.WindowManager$LayoutParams";
constexpr const char* kPackageManager = "android.content.pm.PackageManager";
constexpr const char* kPackageInfo = "android.content.pm.PackageInfo";
constexpr const char* kActivityInfo = "android.content.pm.ActivityInfo";
constexpr const char* kComponentName = "android.content.ComponentName";
constexpr const char* kContext = "android.content.Context";
constexpr const char* kAssetManager = "android.content.res.AssetManager";

JavaValue Void() { return {}; }

// Bounds check for methods registered by bare name, which can be reached with any number of
// arguments. The result refers into `arguments`, so it must not outlive that vector.
const JavaValue& Argument(const JavaArguments& arguments, size_t index, const std::string& method) {
  if (index >= arguments.size())
    throw JavaException("java.lang.IllegalArgumentException", method + " needs more arguments");
  return arguments[index];
}

/// A value of the type asked for, when what the method answered fits it; the bridge's result check.
JavaValue Typed(JavaValue value, JavaType wanted, const std::string& what) {
  // A caller that asks for Void gets the value as it is, whatever its type, so ignoring a result
  // is not an error.
  if (wanted == JavaType::Void || value.Type() == wanted) return value;
  if (value.Type() == JavaType::Void)
    throw JavaException("java.lang.NoSuchMethodError",
                        what + " returns void, not " + std::string(JavaTypeName(wanted)));
  // Only widening is done here: an Int 7 asked for as Long becomes Long 7, and a Float becomes a
  // Double. A Short asked for as Int is refused below, although `AsInt` itself would read it. A
  // String asked for as Long fails inside `AsLong`, with a ClassCastException instead of the error
  // below.
  switch (wanted) {
    case JavaType::Long: return JavaValue::Long(value.AsLong());
    case JavaType::Double: return JavaValue::Double(value.AsDouble());
    case JavaType::Object:
      // The types differ at this point, so this case is a null String, which can stand for a null
      // object. A String with text falls through to the error.
      if (value.IsNull()) return JavaValue::Object(nullptr);
      break;
    default: break;
  }
  throw JavaException("java.lang.NoSuchMethodError", what + " returns " + std::string(JavaTypeName(value.Type())) +
                                                         ", not " + std::string(JavaTypeName(wanted)));
}

// Serves both the static and the instance method maps. For `getInt` with a String and an int it
// tries "getInt(String, int)" and then "getInt", so an exact overload wins over a catch-all. The
// pointer leads into the map: use it only while `lock_` is held, since `Define` may replace the
// entry.
template <class Map>
auto* Lookup(Map& methods, const std::string& method, const JavaArguments& arguments) {
  auto found = methods.find(JavaSignature(method, arguments));
  if (found == methods.end()) found = methods.find(method);
  return found == methods.end() ? nullptr : &found->second;
}

}  // namespace

// Returns a copy, so the lock is not held while the caller uses the value. An unset field reads as
// Void, and a typed read such as `AsInt` on that raises a ClassCastException.
JavaValue DesktopObject::Field(const std::string& name) const {
  std::lock_guard guard(lock_);
  const auto found = fields_.find(name);
  return found == fields_.end() ? JavaValue() : found->second;
}

void DesktopObject::SetField(const std::string& name, JavaValue value) {
  std::lock_guard guard(lock_);
  fields_.insert_or_assign(name, std::move(value));
}

bool DesktopObject::HasField(const std::string& name) const {
  std::lock_guard guard(lock_);
  return fields_.contains(name);
}

// Several lambdas below keep a raw `this` to make further objects, so the definitions must not be
// run after this backend is gone. `Java::Backend()` may run this constructor while holding its own
// lock, so nothing here may call back into it: that mutex is not recursive.
DesktopJava::DesktopJava() {
  // A rectangle with its four edges and the two measures callers ask of it.
  Definition rect;
  // The edges must exist before `width()` and `height()` are called. A rectangle made with
  // `MakeObject` skips this, and reading its missing edges as ints would raise a
  // ClassCastException.
  rect.constructor = [](DesktopObject& self, const JavaArguments&) {
    for (const char* edge : {"left", "top", "right", "bottom"}) self.SetField(edge, JavaValue::Int(0));
  };
  // With left 10 and right 110 this answers 100. The edges are read as ints, so a Long stored in
  // one of them is refused.
  rect.methods["width()"] = [](DesktopObject& self, const JavaArguments&) {
    return JavaValue::Int(self.Field("right").AsInt() - self.Field("left").AsInt());
  };
  rect.methods["height()"] = [](DesktopObject& self, const JavaArguments&) {
    return JavaValue::Int(self.Field("bottom").AsInt() - self.Field("top").AsInt());
  };
  Define(kRect, std::move(rect));

  Definition list;
  list.constructor = [](DesktopObject& self, const JavaArguments&) {
    self.SetField("items", JavaValue::Array(JavaType::Object, {}));
  };
  list.methods["size()"] = [](DesktopObject& self, const JavaArguments&) {
    return JavaValue::Int(static_cast<int32_t>(self.Field("items").Items().size()));
  };
  // The key spells out the signature, so a call matched through it has exactly one int argument
  // and `arguments[0]` needs no count check.
  list.methods["get(int)"] = [](DesktopObject& self, const JavaArguments& arguments) {
    const auto& items = self.Field("items").Items();
    const int32_t index = arguments[0].AsInt();
    // The sign is tested first because the cast would turn -1 into a huge unsigned number. With
    // two items, 0 and 1 pass and 2 raises the exception.
    if (index < 0 || static_cast<size_t>(index) >= items.size())
      throw JavaException("java.lang.IndexOutOfBoundsException", "Index " + std::to_string(index));
    return items[static_cast<size_t>(index)];
  };
  Define(kList, std::move(list));

  // Declared values of the manifest: the desktop build declares none, so every read gives the default.
  Definition bundle;
  for (const char* getter : {"getInt", "getBoolean", "getString", "getLong", "getDouble"}) {
    // Registered by bare name, so it accepts any argument types: `getInt` with "key" and 5 answers
    // 5. Without a default there is no second argument, and the call raises an
    // IllegalArgumentException.
    bundle.methods[getter] = [getter](DesktopObject&, const JavaArguments& arguments) {
      return Argument(arguments, 1, getter);
    };
  }
  Define(kBundle, std::move(bundle));

  Definition view;
  // The size is read from `Input` at every call and not stored in the view, so separate view
  // objects agree with each other.
  view.methods["getHeight()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::Int(Input::ScreenHeight());
  };
  view.methods["getWidth()"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::Int(Input::ScreenWidth());
  };
  // No soft keyboard covers a desktop window: the visible frame is all of it.
  view.methods["getWindowVisibleDisplayFrame(Object)"] = [](DesktopObject&, const JavaArguments& arguments) {
    // The rectangle is an output parameter: its edges are overwritten in place and the method
    // itself returns nothing. The cast also gives null for an object of another kind, such as a
    // proxy, which raises the same exception as a null argument.
    auto* frame = dynamic_cast<DesktopObject*>(arguments[0].AsObject().Get());
    if (!frame) throw JavaException("java.lang.NullPointerException", "getWindowVisibleDisplayFrame needs a Rect");
    frame->SetField("left", JavaValue::Int(0));
    frame->SetField("top", JavaValue::Int(0));
    frame->SetField("right", JavaValue::Int(Input::ScreenWidth()));
    frame->SetField("bottom", JavaValue::Int(Input::ScreenHeight()));
    return Void();
  };
  view.methods["getRootWindowInsets()"] = [](DesktopObject&, const JavaArguments&) {
    // A null Object, not Void: `Typed` accepts it where an Object is wanted, while Void would
    // raise a NoSuchMethodError.
    return JavaValue::Object(nullptr);
  };
  Define(kView, std::move(view));

  Define(kLayoutParams, {});
  Definition window;
  window.methods["getDecorView()"] = [this](DesktopObject&, const JavaArguments&) {
    // A new view each time. Fields that a caller sets on one are not seen on the next.
    return JavaValue::Object(MakeObject(kView));
  };
  window.methods["setFlags(int, int)"] = [](DesktopObject&, const JavaArguments&) { return Void(); };
  window.methods["getAttributes()"] = [this](DesktopObject& self, const JavaArguments&) {
    // Made on first request and then kept in the window, so changes made to the returned object
    // show up in the next `getAttributes()`.
    if (!self.HasField("attributes")) self.SetField("attributes", JavaValue::Object(MakeObject(kLayoutParams)));
    return self.Field("attributes");
  };
  window.methods["setAttributes(Object)"] = [](DesktopObject& self, const JavaArguments& arguments) {
    self.SetField("attributes", arguments[0]);
    return Void();
  };
  Define(kWindow, std::move(window));

  Define(kComponentName, {});
  Define(kContext, {});
  Define(kAssetManager, {});
  Define(kPackageInfo, {});
  Define(kActivityInfo, {});
  Definition packages;
  // The one package installed as far as this program can tell is itself.
  packages.methods["getInstalledPackages(int)"] = [this](DesktopObject&, const JavaArguments&) {
    Ref<DesktopObject> info = MakeObject(kPackageInfo);
    info->SetField("packageName", JavaValue::String(Application::Identifier()));
    // `MakeObject` does not run the list's constructor, so "items" has to be set here. Without it
    // `size()` would read Void as an array and raise a ClassCastException.
    Ref<DesktopObject> all = MakeObject(kList);
    all->SetField("items", JavaValue::Array(JavaType::Object, {JavaValue::Object(info)}));
    return JavaValue::Object(all);
  };
  packages.methods["getActivityInfo(Object, int)"] = [this](DesktopObject&, const JavaArguments&) {
    Ref<DesktopObject> info = MakeObject(kActivityInfo);
    // An empty bundle and not null, so callers can go straight on to its getters and receive their
    // own defaults.
    info->SetField("metaData", JavaValue::Object(MakeObject(kBundle)));
    return JavaValue::Object(info);
  };
  packages.methods["hasSystemFeature(String)"] = [](DesktopObject&, const JavaArguments&) {
    return JavaValue::Boolean(false);
  };
  Define(kPackageManager, std::move(packages));

  Define(kActivityClass, ActivityClass());
  activity_ = MakeObject(kActivityClass);
  // The player object is made before its class is defined. That works because `MakeObject` does
  // not consult the class table; the name only has to be known when a method is called.
  Ref<DesktopObject> player = MakeObject(Java::kPlayerClass);
  player->SetField("view", JavaValue::Object(MakeObject(kView)));
  activity_->SetField("player", JavaValue::Object(player));
  Definition playerClass;
  // The static field and `activity_` refer to the same object. `Java::CurrentActivity()` reads
  // this field, so a program that replaces the player class has to supply it again.
  playerClass.staticFields["currentActivity"] = JavaValue::Object(activity_);
  playerClass.methods["getView()"] = [](DesktopObject& self, const JavaArguments&) { return self.Field("view"); };
  Define(Java::kPlayerClass, std::move(playerClass));
}

DesktopJava::ClassDefinition DesktopJava::ActivityClass() const {
  Definition activity;
  // `MakeObject` is not const, hence the cast. The lambdas keep this raw pointer, so a definition
  // obtained here belongs with this backend and must not be used after it.
  auto* self = const_cast<DesktopJava*>(this);
  activity.methods["getWindow()"] = [self](DesktopObject& activity, const JavaArguments&) {
    // The window stays with the activity, so attributes stored through one `getWindow()` are found
    // through the next.
    if (!activity.HasField("window")) activity.SetField("window", JavaValue::Object(self->MakeObject(kWindow)));
    return activity.Field("window");
  };
  activity.methods["getPackageManager()"] = [self](DesktopObject&, const JavaArguments&) {
    return JavaValue::Object(self->MakeObject(kPackageManager));
  };
  activity.methods["getComponentName()"] = [self](DesktopObject&, const JavaArguments&) {
    return JavaValue::Object(self->MakeObject(kComponentName));
  };
  activity.methods["getApplicationContext()"] = [self](DesktopObject&, const JavaArguments&) {
    return JavaValue::Object(self->MakeObject(kContext));
  };
  // A handle only: the package reader finds the package's files by its folder.
  activity.methods["getAssets()"] = [self](DesktopObject& activity, const JavaArguments&) {
    if (!activity.HasField("assets")) activity.SetField("assets", JavaValue::Object(self->MakeObject(kAssetManager)));
    return activity.Field("assets");
  };
  // The desktop's user interface thread is the main thread.
  activity.methods["runOnUiThread(Object)"] = [](DesktopObject&, const JavaArguments& arguments) {
    Ref<JavaProxy> runnable = Cast<JavaProxy>(arguments[0].AsObject());
    if (!runnable) throw JavaException("java.lang.NullPointerException", "runOnUiThread needs a runnable");
    // The closure holds its own reference, which keeps the runnable alive until it has run. The
    // proxy is invoked directly, without the class table, and its result is dropped.
    Dispatcher::Post([runnable] { runnable->Invoke("run", {}); });
    return Void();
  };
  return activity;
}

// Replaces the whole definition without merging: methods and static fields that the new one lacks
// are gone. Calls already under way finish with the function they copied.
void DesktopJava::Define(const std::string& className, ClassDefinition definition) {
  std::lock_guard guard(lock_);
  classes_.insert_or_assign(className, std::move(definition));
}

// Neither checks that the class is defined nor runs its constructor. It takes no lock, so methods
// may call it freely, and whoever calls it must set the fields the class expects.
Ref<DesktopObject> DesktopJava::MakeObject(const std::string& className) { return New<DesktopObject>(className); }

bool DesktopJava::HasClass(const std::string& className) {
  std::lock_guard guard(lock_);
  return classes_.contains(className);
}

JavaValue DesktopJava::CallStatic(const std::string& className, const std::string& method,
                                  const JavaArguments& arguments, JavaType result) {
  // The function is copied out and run after the lock is released. `lock_` is not recursive, so a
  // method that defined a class or made another call while it was held would deadlock.
  StaticMethod call;
  {
    std::lock_guard guard(lock_);
    const auto found = classes_.find(className);
    if (found == classes_.end()) throw JavaException("java.lang.ClassNotFoundException", className);
    if (const StaticMethod* method_ = Lookup(found->second.statics, method, arguments)) {
      call = *method_;
    } else if (const auto& fallback = found->second.fallbackStatic) {
      // The fallback is captured by copy, since the reference into the table is no longer safe to
      // use once the lock is released. An empty answer from it is reported like any missing
      // method.
      call = [fallback, className, method](const JavaArguments& given) {
        std::optional<JavaValue> answer = fallback(method, given);
        if (!answer) ThrowNoSuchMethod(className, method, given);
        return *answer;
      };
    }
  }
  if (!call) ThrowNoSuchMethod(className, method, arguments);
  return Typed(call(arguments), result, className + "." + method);
}

JavaValue DesktopJava::GetStatic(const std::string& className, const std::string& field, JavaType type) {
  std::lock_guard guard(lock_);
  const auto found = classes_.find(className);
  if (found == classes_.end()) throw JavaException("java.lang.ClassNotFoundException", className);
  const auto value = found->second.staticFields.find(field);
  if (value == found->second.staticFields.end()) ThrowNoSuchField(className, field);
  return Typed(value->second, type, className + "." + field);
}

Ref<JavaObject> DesktopJava::NewObject(const std::string& className, const JavaArguments& arguments) {
  std::function<void(DesktopObject&, const JavaArguments&)> constructor;
  {
    std::lock_guard guard(lock_);
    const auto found = classes_.find(className);
    if (found == classes_.end()) throw JavaException("java.lang.ClassNotFoundException", className);
    constructor = found->second.constructor;
  }
  // Without a constructor function only an empty argument list is accepted. "<init>" is the name
  // the Java virtual machine gives constructors, so the error reads like Java's own.
  if (!constructor && !arguments.empty()) ThrowNoSuchMethod(className, "<init>", arguments);
  Ref<DesktopObject> made = MakeObject(className);
  if (constructor) constructor(*made, arguments);
  return made;
}

JavaValue DesktopJava::Call(JavaObject& target, const std::string& method, const JavaArguments& arguments,
                            JavaType result) {
  // Proxies come first because they answer for themselves and have no entry in the class table.
  // Their results pass the same type check as any other.
  if (auto* proxy = dynamic_cast<JavaProxy*>(&target)) return Typed(proxy->Invoke(method, arguments), result, method);
  auto* object = dynamic_cast<DesktopObject*>(&target);
  if (!object) ThrowNoSuchMethod(target.ClassName(), method, arguments);
  Method call;
  {
    std::lock_guard guard(lock_);
    const auto found = classes_.find(target.ClassName());
    // An unknown class is not reported separately here: `call` stays empty and the error names the
    // missing method.
    if (found != classes_.end()) {
      if (const Method* method_ = Lookup(found->second.methods, method, arguments)) call = *method_;
    }
  }
  if (!call) ThrowNoSuchMethod(target.ClassName(), method, arguments);
  return Typed(call(*object, arguments), result, target.ClassName() + "." + method);
}

JavaValue DesktopJava::Get(JavaObject& target, const std::string& field, JavaType type) {
  auto* object = dynamic_cast<DesktopObject*>(&target);
  // Unlike `DesktopObject::Field`, an unset field is an error here and not Void. Fields can be
  // replaced but are never removed, so one found by `HasField` is still there for the read that
  // follows.
  if (!object || !object->HasField(field)) ThrowNoSuchField(target.ClassName(), field);
  return Typed(object->Field(field), type, target.ClassName() + "." + field);
}

void DesktopJava::Set(JavaObject& target, const std::string& field, const JavaValue& value) {
  auto* object = dynamic_cast<DesktopObject*>(&target);
  if (!object) ThrowNoSuchField(target.ClassName(), field);
  // Creates the field if it is new and accepts any type, even one that differs from the old value.
  // A mismatch shows up only when the field is read.
  object->SetField(field, value);
}

}  // namespace Engine
