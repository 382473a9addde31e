#pragma once
// WebView: a web page over the game, for the scripts. It puts a native web view on an object of its own, places it
// inside screen margins or over a UI rectangle, loads pages, shows and hides them, and calls a script function once
// when a page has finished loading.

#include <cstdint>
#include <memory>
#include <string>

#include "core/callback.h"
#include "core/reflect.h"
#include "engine/device/web_view.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Engine {
class RectTransform;
}

namespace Orrin::Platform {

/// The component that carries one native web view.
class NativeWebViewHost : public Engine::Component {
  ORRIN_CLASS(NativeWebViewHost, Component);

 public:
  NativeWebViewHost();
  HOST_ONLY Engine::NativeWebView& View() { return *view_; }

 private:
  HOST_ONLY std::unique_ptr<Engine::NativeWebView> view_;
};

class WebView : public Engine::Component {
  ORRIN_CLASS(WebView, Component);

 public:
  /// How long showing and hiding take, in seconds.
  static constexpr float kShowSeconds = 0.4f;
  static constexpr float kHideSeconds = 0.2f;

  WebView() = default;

  Ref<Engine::SceneObject> webViewGo;
  int32_t m_aTop = 50;
  int32_t m_aLeft = 50;
  int32_t m_aBottom = 150;
  int32_t m_aRight = 50;
  bool shouldClose = true;
  Callback<void()> loadComCB;
  Ref<Engine::RectTransform> referenceRectTransform;

  /// Makes the web view's object (once) and adds a web view to it.
  void Create(const std::string& name);
  void SetMargin(int32_t aTop, int32_t aLeft, int32_t aBottom, int32_t aRight);
  void SetRectTransform(Ref<Engine::RectTransform> rectTransform);
  void SetShouldClose(bool b);
  /// Called once, when the next page has finished loading.
  void SetLoadCompleteHandler(Callback<void()> callback);
  void ShowView();
  void Load(const std::string& url, bool showOnload);
  void Destroy();

  // What the web view calls.
  bool OnWebViewShouldClose(Ref<NativeWebViewHost> webView);
  void OnPageFinished(Ref<NativeWebViewHost> webView, int32_t statusCode, const std::string& url);
  void OnPageErrorReceived(Ref<NativeWebViewHost> webView, int32_t errorCode, const std::string& errorMessage);
  void OnOrientationChanged(Ref<NativeWebViewHost> webView, int32_t orientation);

  /// Places the view inside the margins, on the screen as it is now.
  void SetFrame(Ref<NativeWebViewHost> webView, int32_t orientation);
  /// Makes the view follow `rectTransform`.
  void SetFrame(Ref<NativeWebViewHost> webView, int32_t orientation, Ref<Engine::RectTransform> rectTransform);

 private:
  /// The first web view on `webViewGo`, or null.
  HOST_ONLY Ref<NativeWebViewHost> FirstView() const;
};

}  // namespace Orrin::Platform
