#pragma once
// RecordingJava: a Java side for tests. It writes down every call, answers what the test told it to (or the
// default of the type asked for), raises the exceptions it was told to, and calls proxies from a thread of its
// own, as the device's Java side does.
//
//   auto java = std::make_shared<RecordingJava>();
//   Java::SetBackend(java);
//   java->Answer("com.x.Sdk", "uuid", JavaValue::String("u-1"));
//   ... code under test ...
//   EXPECT_EQ(java->Calls(), (std::vector<std::string>{"static com.x.Sdk.uuid()"}));

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/reflect.h"
#include "core/thread.h"
#include "engine/java/java.h"

namespace Engine {

class HOST_ONLY RecordingJava : public JavaBackend {
 public:
  using Answerer = std::function<JavaValue(const JavaArguments&)>;

  RecordingJava();
  ~RecordingJava() override;

  /// The calls so far, in order: "static C.m(1, 2L, \"a\")", "new C()", "C#1.m()", "get C.f", "get C#1.f",
  /// "set C#1.f = 3".
  std::vector<std::string> Calls() const;
  void ClearCalls();

  /// What `method` (static or instance, on any object of the class) answers from now on.
  void Answer(const std::string& className, const std::string& method, JavaValue result);
  void Answer(const std::string& className, const std::string& method, Answerer answerer);
  /// What reading a field of the class (static or instance) gives.
  void AnswerField(const std::string& className, const std::string& field, JavaValue value);
  /// Makes `method` raise a Java exception.
  void Throw(const std::string& className, const std::string& method, std::string javaClass, std::string message);
  /// Makes a class missing, as on a device without it; every other class exists.
  void Remove(const std::string& className);

  /// A new object of `className` as the Java side would hand one over.
  Ref<JavaObject> MakeObject(const std::string& className);
  /// The activity that the engine's player class holds.
  Ref<JavaObject> Activity() const { return activity_; }

  /// Calls a proxy's method on the back end's own thread and waits for it; what it throws comes back out.
  JavaValue InvokeProxy(const Ref<JavaProxy>& proxy, const std::string& method, const JavaArguments& arguments);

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
  struct Failure {
    std::string javaClass;
    std::string message;
  };
  void Note(std::string call);
  JavaValue Respond(const std::string& className, const std::string& method, const JavaArguments& arguments,
                    JavaType result);
  std::string NameOf(const JavaObject& target) const;

  mutable std::mutex lock_;
  std::vector<std::string> calls_;
  std::map<std::string, Answerer> answers_;  // "Class.method"
  std::map<std::string, JavaValue> fields_;  // "Class.field"
  std::map<std::string, Failure> failures_;
  std::map<std::string, bool> removed_;
  std::map<const JavaObject*, int> ids_;
  std::map<const JavaObject*, std::map<std::string, JavaValue>> objectFields_;
  int nextId_ = 1;
  Ref<JavaObject> activity_;

  // The Java side's own thread, for proxies.
  std::mutex queueLock_;
  std::condition_variable queued_;
  std::vector<std::function<void()>> queue_;
  bool stopping_ = false;
  Thread thread_;
};

}  // namespace Engine
