/*
 * Creates web views through a replaceable back end and supplies a default one, whose views record
 * each request and answer loads with an error posted to the dispatcher. The default is made on the
 * first Create that finds nothing installed.
 */
#include "engine/device/web_view.h"

#include <mutex>

#include "engine/scene/dispatcher.h"
#include "engine/scene/transform.h"

namespace Engine {
namespace {

/// Keeps what it is asked; every page fails, since there is no browser engine to show it with.
class DesktopWebView final : public NativeWebView {
 public:
  DesktopWebView() : alive_(std::make_shared<bool>(true)) {}
  ~DesktopWebView() override { *alive_ = false; }

  void Load(const std::string& address) override {
    url = address;
    // The function may run after the view is gone, so it shares the flag that the destructor
    // clears and tests it before touching any member. Posting also lets a caller set onPageError
    // just after Load.
    Dispatcher::Post([this, alive = alive_, address] {
      if (*alive && onPageError) onPageError(WebViews::kNoWebViewError, "no web view on this platform: " + address);
    });
  }
  void Show(bool, WebViewEdge, float) override { visible = true; }
  void Hide(bool, WebViewEdge, float) override { visible = false; }
  void SetFrame(int32_t x, int32_t y, int32_t width, int32_t height) override {
    frameX = x;
    frameY = y;
    frameWidth = width;
    frameHeight = height;
  }
  void SetReferenceRect(Ref<RectTransform> rect) override { referenceRect = std::move(rect); }
  void SetToolbar(bool show, bool, bool) override { toolbarShown = show; }

 private:
  std::shared_ptr<bool> alive_;  // main thread only
};

class DesktopWebViews final : public WebViewBackend {
 public:
  std::unique_ptr<NativeWebView> Create() override { return std::make_unique<DesktopWebView>(); }
};

std::mutex backendLock;
std::shared_ptr<WebViewBackend> installed;

}  // namespace

std::unique_ptr<NativeWebView> WebViews::Create() {
  std::shared_ptr<WebViewBackend> backend;
  {
    std::lock_guard guard(backendLock);
    if (!installed) installed = std::make_shared<DesktopWebViews>();
    backend = installed;
  }
  // Runs outside the lock, so a back end may use WebViews itself; the local pointer keeps it alive
  // if another is installed meanwhile.
  return backend->Create();
}

void WebViews::SetBackend(std::shared_ptr<WebViewBackend> backend) {
  std::lock_guard guard(backendLock);
  installed = std::move(backend);
}

}  // namespace Engine
