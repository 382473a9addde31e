/*
 * Turns the SDK's Java callbacks into calls of the C++ callbacks stored in the proxies. Each
 * Invoke picks its branch by the Java method name, hands unknown names to JavaProxy::Invoke, and
 * either calls the callback at once or queues a task for the main thread. Queued tasks capture
 * values already read from the arguments, so they do not depend on the argument list once Invoke
 * has returned. They also run after the guard around the queueing has ended, so their failures are
 * caught inside the task or by the queue's drain.
 */
#include "platform/tarn_callbacks.h"

#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/scene/dispatcher.h"
#include "platform/tarn_helper.h"
#include "platform/tarn_sdk_android.h"

namespace Orrin::Platform {
namespace {

using Engine::JavaArguments;
using Engine::JavaType;
using Engine::JavaValue;

/// The argument at `index`, or no value when the Java side passed fewer.
JavaValue Arg(const JavaArguments& arguments, size_t index) {
  return index < arguments.size() ? arguments[index] : JavaValue();
}

OptionalText TextArg(const JavaArguments& arguments, size_t index) {
  JavaValue value = Arg(arguments, index);
  // A missing argument and a Java null both become nullopt, which stays distinct from an empty
  // string.
  if (value.Type() == JavaType::Void || value.IsNull()) return std::nullopt;
  return value.AsString();
}

Ref<Engine::JavaObject> ObjectArg(const JavaArguments& arguments, size_t index) {
  JavaValue value = Arg(arguments, index);
  return value.Type() == JavaType::Void ? nullptr : value.AsObject();
}

/// Runs `call`, logging a failure as `what` with its message; nothing escapes to the Java side.
template <class F>
bool Guarded(const char* what, F&& call) {
  // `what` is a format whose {0} takes the exception's message. Only exceptions derived from
  // std::exception are caught.
  try {
    call();
    return true;
  } catch (const std::exception& error) {
    LogError(Format(what, error.what()));
    return false;
  }
}

// RunOnGameThread drops the task while no TarnHelper is live, so queueing an answer does not
// guarantee its delivery.
void Queue(std::function<void()> task) { TarnHelper::RunOnGameThread(Callback<void()>(std::move(task))); }

}  // namespace

void ReportSdkFailure(const std::string& name, const std::string& message) {
  // A report that fails in turn is only logged: it must not replace the failure it reports.
  try {
    // Write() quotes and escapes the text, so a message a"b is sent as {"message":"a\"b"} and the
    // properties stay valid JSON.
    TarnSDK::GetInstance()->TrackEvent(name, "{\"message\":" + Json(message).Write() + "}");
  } catch (const std::exception& error) {
    LogError("the failure report " + name + " could not be sent: " + error.what());
  }
}

void TarnLoginProxyBase::SetCallback(SdkInfoResult callback) {
  Mutex::Guard hold(lock_);
  callback_ = std::move(callback);
}

// Returns a copy, so the lock is released before the caller runs it; a callback may therefore call
// SetCallback on the same proxy without blocking on itself.
SdkInfoResult TarnLoginProxyBase::GetCallback() const {
  Mutex::Guard hold(lock_);
  return callback_;
}

void TarnResultProxyBase::SetCallback(SdkResult callback) {
  Mutex::Guard hold(lock_);
  callback_ = std::move(callback);
}

SdkResult TarnResultProxyBase::GetCallback() const {
  Mutex::Guard hold(lock_);
  return callback_;
}

JavaValue TarnSDKLoginCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  if (method == "onLogin") {
    // The callback runs directly on the calling thread; nothing is queued here.
    Guarded("TarnCallback onLogin: {0}", [&] { GetCallback()(true, 0, std::nullopt, ObjectArg(arguments, 0)); });
  } else if (method == "onError") {
    Guarded("TarnCallback onError: {0}",
            [&] { GetCallback()(false, Arg(arguments, 0).AsInt(), TextArg(arguments, 1), nullptr); });
  } else {
    return JavaProxy::Invoke(method, arguments);
  }
  return {};
}

JavaValue TarnBindingCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  // Copied before the branches, so a task already queued keeps this callback even if SetCallback
  // replaces it before the drain.
  SdkInfoResult callback = GetCallback();
  if (method == "onSuccess") {
    Ref<Engine::JavaObject> info;
    Guarded("TarnCallback onLogin: {0}", [&] {
      info = ObjectArg(arguments, 0);
      Queue([callback, info] { Guarded("TarnCallback onLogin: {0}", [&] { callback(true, 0, std::nullopt, info); }); });
    });
  } else if (method == "onError") {
    Guarded("TarnCallback onError: {0}", [&] {
      OptionalText msg = TextArg(arguments, 0);
      // onError brings a text but no code, so -1 is passed; hasBound passes 0, which lets the
      // receiver tell the two refusals apart.
      Queue([callback, msg] { Guarded("TarnCallback onError: {0}", [&] { callback(false, -1, msg, nullptr); }); });
    });
  } else if (method == "hasBound") {
    // Unlike the other two answers this one is called at once, on the thread that invoked the
    // proxy.
    Guarded("TarnCallback hasBound: {0}", [&] { callback(false, 0, std::string(), nullptr); });
  } else {
    return JavaProxy::Invoke(method, arguments);
  }
  return {};
}

JavaValue TarnSdkLastSessionCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  SdkResult callback = GetCallback();
  if (method == "success") {
    LogWarning("Session success");
    Guarded("TarnCallback getLatestSession: {0}", [&] {
      OptionalText session = TextArg(arguments, 0);
      Queue([callback, session] {
        // A try block of its own instead of Guarded, because a failing callback is also reported
        // as a tracking event, not just logged.
        try {
          callback(true, 0, session);
        } catch (const std::exception& error) {
          LogError(Format("TarnCallback getLatestSession: {0}", error.what()));
          ReportSdkFailure("last_session_valid", error.what());
        }
      });
    });
  } else if (method == "failure") {
    LogWarning("Session failure");
    Guarded("TarnCallback getLatestSession Error: {0}", [&] {
      int32_t id = Arg(arguments, 0).AsInt();
      // A null message becomes "" here, whereas a null session in the success branch stays
      // nullopt.
      std::string msg = TextArg(arguments, 1).value_or("");
      Queue([callback, id, msg] {
        try {
          callback(false, id, msg);
        } catch (const std::exception& error) {
          LogError(Format("TarnCallback getLatestSession Error: {0}", error.what()));
          ReportSdkFailure("last_session_valid", error.what());
        }
      });
    });
  } else {
    return JavaProxy::Invoke(method, arguments);
  }
  return {};
}

JavaValue TarnSdkPayCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  const bool success = method == "onResponse";
  // Past this line the method is one of the two known names, so !success can only mean
  // onErrorResponse.
  if (!success && method != "onErrorResponse") return JavaProxy::Invoke(method, arguments);
  LogWarning(success ? "TarnCallback onPay success" : "TarnCallback onPay error");
  try {
    SdkResult callback = GetCallback();
    int32_t code = Arg(arguments, 0).AsInt();
    OptionalText message = TextArg(arguments, 1);
    // onErrorResponse(5, null) is passed on as (false, 5, ""), while onResponse(0, null) keeps its
    // missing message: (true, 0, nullopt).
    if (!success) message = message.value_or("");
    // An exception from the callback itself surfaces in TarnHelper's drain, which logs it; the
    // catch below covers only reading the arguments and queueing.
    Queue([callback, success, code, message] { callback(success, code, message); });
  } catch (const std::exception& error) {
    LogError(Format(success ? "TarnCallback onPay: {0}" : "TarnCallback onPay Error: {0}", error.what()));
    Guarded("TarnCallback onPay: {0}",
            [&] { ReportSdkFailure(success ? "pay_success_catch_e" : "pay_failure_catch_e", error.what()); });
  }
  return {};
}

JavaValue TarnSDKShareCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  // The pointers refer to string literals, so copies of an Outcome stay valid in the task after
  // Invoke returns.
  struct Outcome {
    const char* logged;
    const char* failure;
    bool success;
  };
  Outcome outcome;
  OptionalText message;
  if (method == "onSuccess") {
    outcome = {"TarnCallback facebook share success", "TarnCallback onSuccess: {0}", true};
  } else if (method == "onFailed") {
    outcome = {"TarnCallback facebook share failed", "TarnCallback onFailed: {0}", false};
    // Guarded separately: if the text cannot be read, message stays nullopt and the failed share
    // is still logged and passed on.
    Guarded(outcome.failure, [&] { message = TextArg(arguments, 0); });
  } else if (method == "onCancel") {
    outcome = {"TarnCallback facebook share cancel", "TarnCallback onCancel: {0}", false};
  } else {
    return JavaProxy::Invoke(method, arguments);
  }
  LogWarning(outcome.logged);
  SdkResult callback = GetCallback();
  Guarded(outcome.failure, [&] {
    Queue([callback, outcome, message] {
      // An unset callback is skipped, leaving the log entry above as the only trace of the share.
      if (callback) Guarded(outcome.failure, [&] { callback(outcome.success, 0, message); });
    });
  });
  return {};
}

JavaValue QueryDetailCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  if (method == "success") {
    Guarded("QueryDetailCallback success: {0}", [&] { GetCallback()(true, 0, TextArg(arguments, 0)); });
  } else if (method == "failed") {
    // The Java side gives only a code, so the message is an empty string, not nullopt.
    Guarded("QueryDetailCallback failed: {0}", [&] { GetCallback()(false, Arg(arguments, 0).AsInt(), std::string()); });
  } else {
    return JavaProxy::Invoke(method, arguments);
  }
  return {};
}

JavaValue DeepLinkCallback::Invoke(const std::string& method, const JavaArguments& arguments) {
  if (method != "OnUserActivity") return JavaProxy::Invoke(method, arguments);
  Guarded("DeepLinkCallback OnUserActivity: {0}", [&] {
    std::string msg = TextArg(arguments, 0).value_or("");
    LogInfo("## TarnSDK_Android OnUserActivty ##" + msg);
    // Goes through the Dispatcher, not TarnHelper's queue, so a link does not need a live
    // TarnHelper to be accepted.
    Engine::Dispatcher::Post([msg] {
      // The SDK object is fetched when the task runs, because the first GetInstance also
      // initialises the SDK; the link is dropped if the cast yields null.
      if (auto sdk = Cast<TarnSDK_Android>(TarnSDK::GetInstance())) sdk->OnUserActivity(msg);
    });
  });
  return {};
}

}  // namespace Orrin::Platform
