#pragma once
// The objects the SDK's Java side calls back: each implements a Java interface and keeps the callback of the latest
// operation of its kind. The Java side calls them on threads of its own; no exception leaves them.

#include <string>

#include "core/callback.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/java/java.h"
#include "platform/tarn_sdk.h"

namespace Orrin::Platform {

/// (success, code, message, the SDK's info object): what the login and binding proxies hand their inner callback.
using SdkInfoResult = Callback<void(bool, int32_t, OptionalText, Ref<Engine::JavaObject>)>;

/// A proxy holding one callback of type `T` under a lock, so that the main thread may replace it while the SDK's
/// thread calls a copy of it.
class NO_HOOKS TarnLoginProxyBase : public Engine::JavaProxy {
  ORRIN_CLASS(TarnLoginProxyBase, JavaProxy);

 public:
  void SetCallback(SdkInfoResult callback);
  SdkInfoResult GetCallback() const;

 protected:
  explicit TarnLoginProxyBase(std::string interfaceName) : JavaProxy(std::move(interfaceName)) {}

 private:
  HOST_ONLY mutable Mutex lock_;
  HOST_ONLY SdkInfoResult callback_;
};

/// Answers a login: `onLogin`(info) or `onError`(errorCode, msg).
class NO_HOOKS TarnSDKLoginCallback : public TarnLoginProxyBase {
  ORRIN_CLASS(TarnSDKLoginCallback, TarnLoginProxyBase);

 public:
  static constexpr const char* kInterface = "com.tarn.sdk.callback.ITarnSdkLoginCallback";
  TarnSDKLoginCallback() : TarnLoginProxyBase(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

/// Answers one account binding: `onSuccess`(info), `hasBound`() or `onError`(msg). Made anew for each binding.
class NO_HOOKS TarnBindingCallback : public TarnLoginProxyBase {
  ORRIN_CLASS(TarnBindingCallback, TarnLoginProxyBase);

 public:
  static constexpr const char* kInterface = "com.tarn.sdk.callback.ITarnBindingCallback";
  TarnBindingCallback() : TarnLoginProxyBase(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

/// A proxy whose callback takes (success, code, message).
class NO_HOOKS TarnResultProxyBase : public Engine::JavaProxy {
  ORRIN_CLASS(TarnResultProxyBase, JavaProxy);

 public:
  void SetCallback(SdkResult callback);
  SdkResult GetCallback() const;

 protected:
  explicit TarnResultProxyBase(std::string interfaceName) : JavaProxy(std::move(interfaceName)) {}

 private:
  HOST_ONLY mutable Mutex lock_;
  HOST_ONLY SdkResult callback_;
};

/// Answers the latest-session query: `success`(session) or `failure`(id, msg).
class NO_HOOKS TarnSdkLastSessionCallback : public TarnResultProxyBase {
  ORRIN_CLASS(TarnSdkLastSessionCallback, TarnResultProxyBase);

 public:
  static constexpr const char* kInterface = "com.tarn.sdk.abroad.callback.SessionCallback";
  TarnSdkLastSessionCallback() : TarnResultProxyBase(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

/// Answers a payment: `onResponse`(code, message) or `onErrorResponse`(code, message).
class NO_HOOKS TarnSdkPayCallback : public TarnResultProxyBase {
  ORRIN_CLASS(TarnSdkPayCallback, TarnResultProxyBase);

 public:
  static constexpr const char* kInterface = "com.tarn.sdk.callback.ITarnSdkPayCallback";
  TarnSdkPayCallback() : TarnResultProxyBase(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

/// Answers a share: `onSuccess`(), `onFailed`(message) or `onCancel`(). No operation sets its callback; the
/// outcome is logged all the same.
class NO_HOOKS TarnSDKShareCallback : public TarnResultProxyBase {
  ORRIN_CLASS(TarnSDKShareCallback, TarnResultProxyBase);

 public:
  static constexpr const char* kInterface = "com.tarn.sdk.abroad.callback.ShareCallback";
  TarnSDKShareCallback() : TarnResultProxyBase(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

/// Answers a product-detail query: `success`(result) or `failed`(code). The one answer that is not carried to the
/// main thread: the callback runs on the SDK's thread.
class NO_HOOKS QueryDetailCallback : public TarnResultProxyBase {
  ORRIN_CLASS(QueryDetailCallback, TarnResultProxyBase);

 public:
  static constexpr const char* kInterface = "com.tarn.sdk.abroad.callback.QueryDetailCallback";
  QueryDetailCallback() : TarnResultProxyBase(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

/// Takes the deep links the activity reports, `OnUserActivity`(msg), to the main-thread dispatcher.
class NO_HOOKS DeepLinkCallback : public Engine::JavaProxy {
  ORRIN_CLASS(DeepLinkCallback, JavaProxy);

 public:
  static constexpr const char* kInterface = "com.tarn.ext.DeepLinkCallback";
  DeepLinkCallback() : JavaProxy(kInterface) {}
  HOST_ONLY Engine::JavaValue Invoke(const std::string& method, const Engine::JavaArguments& arguments) override;
};

}  // namespace Orrin::Platform

namespace Orrin::Platform {

/// Reports a failure on the SDK's side as the tracking event `name`, with the properties {"message": message}.
void ReportSdkFailure(const std::string& name, const std::string& message);

}  // namespace Orrin::Platform
