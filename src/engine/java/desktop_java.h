#pragma once
// DesktopJava: the Java side of a desktop run. Its classes are written in C++ and answer from this machine's
// facts, as the device's Java side answers from the device's. It knows the engine's player class, the activity
// and the few platform classes the engine's users reach (windows and views, rectangles, the package manager, lists,
// value bundles); the program adds the classes of its own Java side with `Define`. Anything else is missing, as
// it would be on a device without it: `JavaException` with "java.lang.ClassNotFoundException" or
// "java.lang.NoSuchMethodError".

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/reflect.h"
#include "engine/java/java.h"

namespace Engine {

/// An object of a desktop class: its fields, by name.
class HOST_ONLY DesktopObject : public JavaObject {
  ORRIN_CLASS(DesktopObject, JavaObject);

 public:
  explicit DesktopObject(std::string className) : JavaObject(std::move(className)) {}
  /// The field, or nothing (Void) when it was never set.
  JavaValue Field(const std::string& name) const;
  void SetField(const std::string& name, JavaValue value);
  bool HasField(const std::string& name) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, JavaValue> fields_;
};

class HOST_ONLY DesktopJava : public JavaBackend {
 public:
  using StaticMethod = std::function<JavaValue(const JavaArguments&)>;
  using Method = std::function<JavaValue(DesktopObject& self, const JavaArguments&)>;

  /// A class. Methods are looked up by their signature ("getInt(String, int)") first, then by name alone.
  struct ClassDefinition {
    std::map<std::string, StaticMethod> statics;
    std::map<std::string, JavaValue> staticFields;
    std::map<std::string, Method> methods;
    /// Fills a new object from the constructor's arguments; without one only the no-argument constructor exists.
    std::function<void(DesktopObject&, const JavaArguments&)> constructor;
    /// Answers static methods that `statics` lacks, for families of them; nothing means there is no such method.
    std::function<std::optional<JavaValue>(const std::string& method, const JavaArguments&)> fallbackStatic;
  };

  /// The platform classes and the engine's player class, with the activity as its "currentActivity".
  DesktopJava();

  /// Adds a class, or replaces the one of that name; the activity's class is "org.orrin.engine.Activity" and
  /// may be extended by replacing it (keep the methods of `ActivityClass()`).
  void Define(const std::string& className, ClassDefinition definition);
  /// The activity's class as the engine defines it, for a program that adds methods to it.
  ClassDefinition ActivityClass() const;
  /// A new object of a defined class, made without its constructor.
  Ref<DesktopObject> MakeObject(const std::string& className);

  static constexpr const char* kActivityClass = "org.orrin.engine.Activity";

  bool HasClass(const std::string& className) override;
  JavaValue CallStatic(const std::string& className, const std::string& method, const JavaArguments& arguments,
                       JavaType result) override;
  JavaValue GetStatic(const std::string& className, const std::string& field, JavaType type) override;
  Ref<JavaObject> NewObject(const std::string& className, const JavaArguments& arguments) override;
  JavaValue Call(JavaObject& target, const std::string& method, const JavaArguments& arguments,
                 JavaType result) override;
  JavaValue Get(JavaObject& target, const std::string& field, JavaType type) override;
  void Set(JavaObject& target, const std::string& field, const JavaValue& value) override;

 private:
  std::mutex lock_;
  std::map<std::string, ClassDefinition> classes_;
  Ref<DesktopObject> activity_;
};

}  // namespace Engine
