/*
 * Plays the Java side of the engine for tests. A call made through the backend interface is first
 * written to a list, then answered with a failure, a canned answer or a type default, in that
 * order. Each lookup goes by a text key of class, dot and member. The lists and maps share
 * `lock_`, while `queueLock_` guards just the job queue and the stop flag. Proxy calls travel the
 * other way: the caller queues a job, the recording's own thread runs it, and the caller waits for
 * the outcome.
 */
#include "engine/java/recording_java.h"

#include <future>

namespace Engine {
namespace {

/// An object the recording hands over; only its class and identity matter.
class RecordedObject final : public JavaObject {
 public:
  explicit RecordedObject(std::string className) : JavaObject(std::move(className)) {}
};

JavaValue DefaultOf(JavaType type) {
  switch (type) {
    case JavaType::Boolean: return JavaValue::Boolean(false);
    case JavaType::Byte: return JavaValue::Byte(0);
    case JavaType::Char: return JavaValue::Char(0);
    case JavaType::Short: return JavaValue::Short(0);
    case JavaType::Int: return JavaValue::Int(0);
    case JavaType::Long: return JavaValue::Long(0);
    case JavaType::Float: return JavaValue::Float(0);
    case JavaType::Double: return JavaValue::Double(0);
    // A null string rather than an empty one, so unanswered string calls exercise the caller's
    // null handling.
    case JavaType::String: return JavaValue::NullString();
    case JavaType::Object: return JavaValue::Object(nullptr);
    case JavaType::Array: return JavaValue::Array(JavaType::Object, {});
    case JavaType::Void: return {};
  }
  // Reached just for a value outside the enumerators, since each case above returns.
  return {};
}

// Two arguments give "(a, b)" and none give "()", so a call without arguments still reads as a
// call.
std::string Listed(const JavaArguments& arguments) {
  std::string text = "(";
  for (size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i].ToString();
  return text + ")";
}

}  // namespace

// The thread starts in the initialiser list, before the body runs. It touches only the queue
// members, which are declared ahead of `thread_` and so are already built.
RecordingJava::RecordingJava()
    : thread_([this] {
        for (;;) {
          std::function<void()> next;
          {
            std::unique_lock guard(queueLock_);
            // The condition is tested under the lock, so a job queued before the wait began is not
            // missed and a spurious wake-up does no harm.
            queued_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue here means stopping. Jobs still queued at shutdown are run first, so
            // their callers get an outcome.
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.erase(queue_.begin());
          }
          // Runs with the queue unlocked, so other threads can queue more jobs while a long one is
          // under way.
          next();
        }
      }) {
  // This takes id 1 from the counter that all classes share, so the first object a test makes is
  // numbered 2, as in "C#2.m()".
  activity_ = MakeObject("org.orrin.engine.Activity");
  std::string key = Java::kPlayerClass;
  key += ".currentActivity";
  fields_.insert_or_assign(std::move(key), JavaValue::Object(activity_));
}

RecordingJava::~RecordingJava() {
  {
    // The flag changes under the lock, which is released before the join because the thread needs
    // it to wake up and leave.
    std::lock_guard guard(queueLock_);
    stopping_ = true;
  }
  queued_.notify_one();
  thread_.Join();
}

std::vector<std::string> RecordingJava::Calls() const {
  std::lock_guard guard(lock_);
  return calls_;
}

void RecordingJava::ClearCalls() {
  std::lock_guard guard(lock_);
  calls_.clear();
}

void RecordingJava::Answer(const std::string& className, const std::string& method, JavaValue result) {
  Answer(className, method, [result](const JavaArguments&) { return result; });
}

// The key holds no argument types, so overloads of a Java method share one answerer, which can
// tell them apart by the arguments it receives. A second answer for the same key replaces the
// first.
void RecordingJava::Answer(const std::string& className, const std::string& method, Answerer answerer) {
  std::lock_guard guard(lock_);
  answers_.insert_or_assign(className + "." + method, std::move(answerer));
}

void RecordingJava::AnswerField(const std::string& className, const std::string& field, JavaValue value) {
  std::lock_guard guard(lock_);
  fields_.insert_or_assign(className + "." + field, std::move(value));
}

// `Respond` looks here before it looks at the answers, so a failure outranks an answer for the
// same method, whichever was set first.
void RecordingJava::Throw(const std::string& className, const std::string& method, std::string javaClass,
                          std::string message) {
  std::lock_guard guard(lock_);
  failures_.insert_or_assign(className + "." + method, Failure{std::move(javaClass), std::move(message)});
}

void RecordingJava::Remove(const std::string& className) {
  std::lock_guard guard(lock_);
  removed_[className] = true;
}

// Takes `lock_` itself, so it must not be called with that lock held.
Ref<JavaObject> RecordingJava::MakeObject(const std::string& className) {
  Ref<JavaObject> made(new RecordedObject(className));
  std::lock_guard guard(lock_);
  ids_[made.Get()] = nextId_++;
  return made;
}

// Must be called from a thread other than the recording's own: that thread would wait here for a
// job which only it can run.
JavaValue RecordingJava::InvokeProxy(const Ref<JavaProxy>& proxy, const std::string& method,
                                     const JavaArguments& arguments) {
  // Noted before the job is queued, so this entry comes ahead of the calls that the proxy itself
  // makes.
  Note(proxy->InterfaceName() + "." + method + Listed(arguments) + " on the Java thread");
  // What the call gave, carried back by value: a thrown exception object must not be shared between the two
  // threads, since the one that made it may free it while the caller still reads it.
  struct Outcome {
    JavaValue value;
    bool failed = false;
    bool java = false;
    std::string javaClass;
    std::string message;
  };
  // Shared because `std::function` needs a copyable callable and a promise can only be moved.
  auto outcome = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> result = outcome->get_future();
  {
    std::lock_guard guard(queueLock_);
    queue_.push_back([proxy, method, arguments, outcome] {
      Outcome answer;
      try {
        answer.value = proxy->Invoke(method, arguments);
      } catch (const JavaException& error) {
        answer.failed = answer.java = true;
        answer.javaClass = error.JavaClassName();
        answer.message = error.what();
      } catch (const std::exception& error) {
        answer.failed = true;
        answer.message = error.what();
      }
      outcome->set_value(std::move(answer));
    });
  }
  queued_.notify_one();
  Outcome answer = result.get();
  if (!answer.failed) return answer.value;
  // The exception's own type does not cross the threads; anything but a Java exception arrives as
  // a plain `Error` with the same message.
  if (!answer.java) throw Error(answer.message);
  // The message already begins with the Java class.
  const std::string prefix = answer.javaClass + ": ";
  throw JavaException(answer.javaClass,
                      answer.message.starts_with(prefix) ? answer.message.substr(prefix.size()) : answer.message);
}

void RecordingJava::Note(std::string call) {
  std::lock_guard guard(lock_);
  calls_.push_back(std::move(call));
}

// Objects that did not come from `MakeObject` have no id and are listed by class name alone.
std::string RecordingJava::NameOf(const JavaObject& target) const {
  std::lock_guard guard(lock_);
  const auto found = ids_.find(&target);
  return target.ClassName() + (found == ids_.end() ? "" : "#" + std::to_string(found->second));
}

// Copies the answerer out and runs it after the lock is released, so an answerer may itself call
// into this object. Holding the mutex, which is not recursive, would deadlock there.
JavaValue RecordingJava::Respond(const std::string& className, const std::string& method,
                                 const JavaArguments& arguments, JavaType result) {
  Answerer answerer;
  {
    std::lock_guard guard(lock_);
    const std::string key = className + "." + method;
    if (const auto failure = failures_.find(key); failure != failures_.end())
      throw JavaException(failure->second.javaClass, failure->second.message);
    if (const auto answer = answers_.find(key); answer != answers_.end()) answerer = answer->second;
  }
  return answerer ? answerer(arguments) : DefaultOf(result);
}

bool RecordingJava::HasClass(const std::string& className) {
  std::lock_guard guard(lock_);
  return !removed_.contains(className);
}

// A missing class throws before anything is noted, so the attempt leaves no entry. A method told
// to throw is noted first and does show up in the list.
JavaValue RecordingJava::CallStatic(const std::string& className, const std::string& method,
                                    const JavaArguments& arguments, JavaType result) {
  if (!HasClass(className)) throw JavaException("java.lang.ClassNotFoundException", className);
  Note("static " + className + "." + method + Listed(arguments));
  return Respond(className, method, arguments, result);
}

JavaValue RecordingJava::GetStatic(const std::string& className, const std::string& field, JavaType type) {
  if (!HasClass(className)) throw JavaException("java.lang.ClassNotFoundException", className);
  std::lock_guard guard(lock_);
  const auto found = fields_.find(className + "." + field);
  // Reads of the player class, such as fetching the activity, are left out of the list. The entry
  // is pushed directly because `Note` would lock `lock_` a second time.
  if (className != Java::kPlayerClass) calls_.push_back("get " + className + "." + field);
  return found == fields_.end() ? DefaultOf(type) : found->second;
}

Ref<JavaObject> RecordingJava::NewObject(const std::string& className, const JavaArguments& arguments) {
  if (!HasClass(className)) throw JavaException("java.lang.ClassNotFoundException", className);
  Ref<JavaObject> made = MakeObject(className);
  Note("new " + className + Listed(arguments));
  return made;
}

JavaValue RecordingJava::Call(JavaObject& target, const std::string& method, const JavaArguments& arguments,
                              JavaType result) {
  Note(NameOf(target) + "." + method + Listed(arguments));
  return Respond(target.ClassName(), method, arguments, result);
}

// A value written by `Set` to this very object wins over the one given for the whole class, and
// the type's default comes last.
JavaValue RecordingJava::Get(JavaObject& target, const std::string& field, JavaType type) {
  Note("get " + NameOf(target) + "." + field);
  std::lock_guard guard(lock_);
  if (const auto own = objectFields_.find(&target); own != objectFields_.end()) {
    if (const auto value = own->second.find(field); value != own->second.end()) return value->second;
  }
  const auto found = fields_.find(target.ClassName() + "." + field);
  return found == fields_.end() ? DefaultOf(type) : found->second;
}

void RecordingJava::Set(JavaObject& target, const std::string& field, const JavaValue& value) {
  // `NameOf` and `Note` each take `lock_` in turn, so this line has to come before the guard.
  Note("set " + NameOf(target) + "." + field + " = " + value.ToString());
  std::lock_guard guard(lock_);
  objectFields_[&target].insert_or_assign(field, value);
}

}  // namespace Engine
