#pragma once
// The Java bridge: classes and objects of the Java side, reached by name, with typed values.
//
//   Ref<JavaClass> sdk = JavaClass::Find("com.example.Sdk");
//   sdk->CallStatic("init", {JavaValue::Object(Java::CurrentActivity())}, JavaType::Boolean);
//   int32_t height = activity->Call("getScreenHeight", {}, JavaType::Int).AsInt();
//   std::string name = info->Get("packageName", JavaType::String).AsString();
//
// Methods and fields are found by name and by the types of the values passed: an int, a long and a double are
// different arguments, as they are to Java. A failure on the Java side (no such class or method, an exception it
// throws) raises `JavaException` with the Java class of the failure and its message.
//
// Behind the bridge a `JavaBackend` answers. The desktop one (engine/java/desktop_java.h) stands in for the
// device's Java side; tests install a recording one (engine/java/recording_java.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class JavaObject;

/// The Java types that values and results come in.
enum class JavaType : int32_t { Void, Boolean, Byte, Char, Short, Int, Long, Float, Double, String, Object, Array };

/// "void", "boolean", "int", ..., "String", "Object", "array".
std::string_view JavaTypeName(JavaType type);

/// A Java failure: its Java class ("java.lang.NoSuchMethodError") and its message.
class JavaException : public Error {
 public:
  JavaException(std::string javaClass, const std::string& message)
      : Error(javaClass + ": " + message), javaClass_(std::move(javaClass)) {}
  const std::string& JavaClassName() const { return javaClass_; }

 private:
  std::string javaClass_;
};

/// One value crossing to or from the Java side. `Void` is no value (a void result); a null object or string is
/// `Object` or `String` holding nothing.
class JavaValue {
 public:
  JavaValue() = default;
  static JavaValue Boolean(bool value);
  static JavaValue Byte(int8_t value);
  static JavaValue Char(char16_t value);
  static JavaValue Short(int16_t value);
  static JavaValue Int(int32_t value);
  static JavaValue Long(int64_t value);
  static JavaValue Float(float value);
  static JavaValue Double(double value);
  static JavaValue String(std::string value);
  /// A null string.
  static JavaValue NullString();
  /// An object, or null.
  static JavaValue Object(Ref<JavaObject> value);
  static JavaValue Array(JavaType elementType, std::vector<JavaValue> items);

  JavaType Type() const { return type_; }
  /// True for a null string or object.
  bool IsNull() const { return isNull_; }

  // Reads: `JavaException` ("java.lang.ClassCastException") when the value is of another type; a byte, a char
  // and a short read as ints too, an int as a long, a float as a double.
  bool AsBoolean() const;
  int32_t AsInt() const;
  int64_t AsLong() const;
  float AsFloat() const;
  double AsDouble() const;
  /// The text; empty for a null string.
  std::string AsString() const;
  /// The object; null for a null object.
  Ref<JavaObject> AsObject() const;
  const std::vector<JavaValue>& Items() const;
  JavaType ElementType() const { return elementType_; }

  /// Java's way of writing it, for logs and recordings: true, 7, 7L, 0.5F, 0.5D, 'c', "text", null, an object's
  /// class name, and arrays in braces.
  std::string ToString() const;
  bool operator==(const JavaValue& other) const;

 private:
  [[noreturn]] void WrongType(JavaType wanted) const;

  JavaType type_ = JavaType::Void;
  bool isNull_ = false;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;
  std::shared_ptr<const std::vector<JavaValue>> items_;
  JavaType elementType_ = JavaType::Void;
  Ref<JavaObject> object_;
};

using JavaArguments = std::vector<JavaValue>;

/// An object of the Java side. Its back end makes it; the bridge hands it back and forth.
class JavaObject : public Object {
  ORRIN_CLASS(JavaObject, Object);

 public:
  /// The Java class name ("android.graphics.Rect").
  const std::string& ClassName() const { return className_; }
  /// Calls an instance method; `result` says which type the caller expects.
  HOST_ONLY JavaValue Call(const std::string& method, const JavaArguments& arguments = {},
                           JavaType result = JavaType::Void);
  HOST_ONLY JavaValue Get(const std::string& field, JavaType type);
  HOST_ONLY void Set(const std::string& field, const JavaValue& value);

 protected:
  explicit JavaObject(std::string className) : className_(std::move(className)) {}

 private:
  std::string className_;
};

/// An object of ours that the Java side sees as an implementation of a Java interface; the Java side calls its
/// methods by name, on threads of its own, at any time.
class JavaProxy : public JavaObject {
  ORRIN_CLASS(JavaProxy, JavaObject);

 public:
  /// The Java interface it implements ("com.example.Callback").
  const std::string& InterfaceName() const { return ClassName(); }
  /// A call from the Java side. By default it raises `JavaException` for a method the proxy does not have.
  HOST_ONLY virtual JavaValue Invoke(const std::string& method, const JavaArguments& arguments);

 protected:
  explicit JavaProxy(std::string interfaceName) : JavaObject(std::move(interfaceName)) {}
};

/// A Java class, found by name.
class JavaClass : public Object {
  ORRIN_CLASS(JavaClass, Object);

 public:
  /// The class; `JavaException` ("java.lang.ClassNotFoundException") when the Java side has none of that name.
  static Ref<JavaClass> Find(const std::string& name);
  const std::string& Name() const { return name_; }
  HOST_ONLY JavaValue CallStatic(const std::string& method, const JavaArguments& arguments = {},
                                 JavaType result = JavaType::Void);
  HOST_ONLY JavaValue GetStatic(const std::string& field, JavaType type);
  /// A new object of the class, made with the constructor that fits `arguments`.
  HOST_ONLY Ref<JavaObject> New(const JavaArguments& arguments = {});

 private:
  explicit JavaClass(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

/// The Java side behind the bridge. Calls come from any thread; a back end answers each on the caller's thread
/// and calls proxies on threads of its own.
class JavaBackend {
 public:
  virtual ~JavaBackend() = default;
  virtual bool HasClass(const std::string& className) = 0;
  virtual JavaValue CallStatic(const std::string& className, const std::string& method, const JavaArguments& arguments,
                               JavaType result) = 0;
  virtual JavaValue GetStatic(const std::string& className, const std::string& field, JavaType type) = 0;
  virtual Ref<JavaObject> NewObject(const std::string& className, const JavaArguments& arguments) = 0;
  virtual JavaValue Call(JavaObject& target, const std::string& method, const JavaArguments& arguments,
                         JavaType result) = 0;
  virtual JavaValue Get(JavaObject& target, const std::string& field, JavaType type) = 0;
  virtual void Set(JavaObject& target, const std::string& field, const JavaValue& value) = 0;
};

class HOST_ONLY Java {
 public:
  /// Installs the Java side; the desktop one until then.
  static void SetBackend(std::shared_ptr<JavaBackend> backend);
  static std::shared_ptr<JavaBackend> Backend();
  /// The application's current activity: the static field "currentActivity" of the engine's player class, as
  /// on the device.
  static Ref<JavaObject> CurrentActivity();
  static constexpr const char* kPlayerClass = "org.orrin.engine.Player";
};

/// What a back end raises for a method it does not have: "java.lang.NoSuchMethodError" naming the class, the
/// method and the argument types ("com.x.Y.f(int, String)").
[[noreturn]] void ThrowNoSuchMethod(const std::string& className, const std::string& method,
                                    const JavaArguments& arguments);
[[noreturn]] void ThrowNoSuchField(const std::string& className, const std::string& field);
/// The signature a call is looked up by: "f(int, String)".
std::string JavaSignature(const std::string& method, const JavaArguments& arguments);

}  // namespace Engine
