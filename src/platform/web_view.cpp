/*
 * Runs a native web view on a separate scene object, webViewGo, and passes its events back to the
 * WebView component. Create has to come first: without a host, SetMargin and SetRectTransform just
 * store their values, and ShowView and Load do nothing. Page events come back through the lambdas
 * set in Create, and loadComCB is used up by the first finished page. Destroy clears webViewGo,
 * after which Create can start again.
 */
#include "platform/web_view.h"

#include "core/log.h"
#include "engine/input/input.h"
#include "engine/scene/engine_object.h"

namespace Orrin::Platform {

// View() dereferences view_ without a test, so the view is made here, before anyone can hold the
// host.
NativeWebViewHost::NativeWebViewHost() : view_(Engine::WebViews::Create()) {}

Ref<NativeWebViewHost> WebView::FirstView() const {
  if (!webViewGo) return nullptr;
  return webViewGo->FindComponent<NativeWebViewHost>();
}

void WebView::Create(const std::string& name) {
  HOOK(Create, name);
  if (!webViewGo) webViewGo = New<Engine::SceneObject>(name);
  Ref<NativeWebViewHost> host = webViewGo->AddComponent<NativeWebViewHost>();
  Engine::NativeWebView& view = host->View();
  Weak<WebView> self(Ref<WebView>(this));
  Weak<NativeWebViewHost> weakHost(host);
  // The host owns the view and the view owns these lambdas, so a strong reference to the host
  // would form a cycle that keeps both alive. If the WebView is gone, the answer is true and
  // closing is allowed.
  view.onShouldClose = [self, weakHost] {
    Ref<WebView> owner = self.Lock();
    return owner ? owner->OnWebViewShouldClose(weakHost.Lock()) : true;
  };
  view.onPageFinished = [self, weakHost](int32_t statusCode, const std::string& url) {
    if (Ref<WebView> owner = self.Lock()) owner->OnPageFinished(weakHost.Lock(), statusCode, url);
  };
  view.onPageError = [self, weakHost](int32_t errorCode, const std::string& message) {
    if (Ref<WebView> owner = self.Lock()) owner->OnPageErrorReceived(weakHost.Lock(), errorCode, message);
  };
  view.onOrientationChanged = [self, weakHost](int32_t orientation) {
    if (Ref<WebView> owner = self.Lock()) owner->OnOrientationChanged(weakHost.Lock(), orientation);
  };
  view.SetToolbar(/*show=*/true, /*animated=*/false, /*atTop=*/true);
}

void WebView::SetMargin(int32_t aTop, int32_t aLeft, int32_t aBottom, int32_t aRight) {
  HOOK(SetMargin, aTop, aLeft, aBottom, aRight);
  m_aTop = aTop;
  m_aLeft = aLeft;
  m_aBottom = aBottom;
  m_aRight = aRight;
  // Create applies no frame itself, so margins set before it take effect at a later SetMargin or
  // orientation change.
  if (Ref<NativeWebViewHost> view = FirstView()) SetFrame(view, 0);
}

void WebView::SetRectTransform(Ref<Engine::RectTransform> rectTransform) {
  HOOK(SetRectTransform, rectTransform);
  // Kept for OnOrientationChanged, which prefers the rectangle to the margins; storing null makes
  // it use the margins again.
  referenceRectTransform = rectTransform;
  if (Ref<NativeWebViewHost> view = FirstView()) SetFrame(view, 0, rectTransform);
}

void WebView::SetShouldClose(bool b) {
  HOOK(SetShouldClose, b);
  shouldClose = b;
}

void WebView::SetLoadCompleteHandler(Callback<void()> callback) {
  HOOK(SetLoadCompleteHandler, callback);
  loadComCB = std::move(callback);
}

void WebView::ShowView() {
  HOOK(ShowView);
  if (Ref<NativeWebViewHost> view = FirstView()) view->View().Show(false, Engine::WebViewEdge::None, kShowSeconds);
}

void WebView::Load(const std::string& url, bool showOnload) {
  HOOK(Load, url, showOnload);
  Ref<NativeWebViewHost> view = FirstView();
  if (!view) return;
  view->View().Load(url);
  // Shows the view right after the load has been started, without waiting for the page to finish.
  if (showOnload) ShowView();
}

void WebView::Destroy() {
  HOOK(Destroy);
  // Cleared first, so a page that finishes during the teardown no longer calls the handler.
  loadComCB = nullptr;
  if (!webViewGo) return;
  try {
    if (Ref<NativeWebViewHost> view = FirstView()) {
      view->View().Hide(true, Engine::WebViewEdge::Left, kHideSeconds);
      LogWarning("WebView hidden");
    } else {
      LogWarning("WebView: no web view found");
    }
    Engine::EngineObject::Destroy(webViewGo);
    // Create tests this for null to decide whether to make a new object. If an earlier step
    // throws, it keeps its value and Destroy can be called again.
    webViewGo = nullptr;
    LogWarning("WebView destroyed");
  } catch (const std::exception& error) {
    LogWarning(std::string("WebView Destroy: ") + error.what());
  }
}

bool WebView::OnWebViewShouldClose(Ref<NativeWebViewHost> webView) {
  HOOK(OnWebViewShouldClose, webView);
  return shouldClose;
}

void WebView::OnPageFinished(Ref<NativeWebViewHost> webView, int32_t statusCode, const std::string& url) {
  HOOK(OnPageFinished, webView, statusCode, url);
  // Taken out first: the callback may store a handler for the next page.
  Callback<void()> callback = std::move(loadComCB);
  loadComCB = nullptr;
  // Runs whatever statusCode says; the handler gets neither the code nor the address.
  if (callback) callback();
}

void WebView::OnPageErrorReceived(Ref<NativeWebViewHost> webView, int32_t errorCode, const std::string& errorMessage) {
  HOOK(OnPageErrorReceived, webView, errorCode, errorMessage);
  // Leaves loadComCB in place, so the handler still waits for the next finished page.
  LogInfo("WebView Something wrong in webview loading: " + errorMessage + ",errorCode:" + std::to_string(errorCode));
}

void WebView::OnOrientationChanged(Ref<NativeWebViewHost> webView, int32_t orientation) {
  HOOK(OnOrientationChanged, webView, orientation);
  if (!referenceRectTransform)
    SetFrame(webView, orientation);
  else
    SetFrame(webView, orientation, referenceRectTransform);
}

void WebView::SetFrame(Ref<NativeWebViewHost> webView, int32_t orientation) {
  HOOK(SetFrame, webView, orientation);
  // With the default margins on a 1080 by 1920 screen, width is 1080 - 50 - 50 = 980 and height
  // 1920 - 50 - 150 = 1720, placed at (50, 50). The size is read anew each time, since turning the
  // screen changes it.
  const int32_t width = Engine::Input::ScreenWidth() - m_aLeft - m_aRight;
  const int32_t height = Engine::Input::ScreenHeight() - m_aTop - m_aBottom;
  webView->View().SetFrame(m_aLeft, m_aTop, width, height);
}

void WebView::SetFrame(Ref<NativeWebViewHost> webView, int32_t orientation, Ref<Engine::RectTransform> rectTransform) {
  HOOK(SetFrame, webView, orientation, rectTransform);
  webView->View().SetReferenceRect(std::move(rectTransform));
}

}  // namespace Orrin::Platform
