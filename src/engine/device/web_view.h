#pragma once
// NativeWebView: a web page shown over the game, behind a narrow back end. The desktop build has no web view of
// its own: its views keep their state and answer every load with a page error, on the main thread, so callers see
// what they would see on a device whose web view failed. Tests read what was asked of a view from its state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ref.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class RectTransform;

/// Screen edges, for transitions.
enum class WebViewEdge : int32_t { None = 0, Top = 1, Left = 2, Bottom = 3, Right = 4 };

/// One view. Its handlers are called on the main thread.
class HOST_ONLY NativeWebView {
 public:
  virtual ~NativeWebView() = default;

  virtual void Load(const std::string& url) = 0;
  virtual void Show(bool fade, WebViewEdge edge, float duration) = 0;
  virtual void Hide(bool fade, WebViewEdge edge, float duration) = 0;
  /// Places the view in screen pixels from the top left.
  virtual void SetFrame(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  /// Makes the view follow a UI rectangle; null stops that.
  virtual void SetReferenceRect(Ref<RectTransform> rect) = 0;
  virtual void SetToolbar(bool show, bool animated, bool atTop) = 0;

  /// Asked when the user wants to close the view; true lets it close.
  std::function<bool()> onShouldClose;
  std::function<void(int32_t statusCode, const std::string& url)> onPageFinished;
  std::function<void(int32_t errorCode, const std::string& message)> onPageError;
  std::function<void(int32_t orientation)> onOrientationChanged;

  // What was asked of the view, as it stands.
  std::string url;
  bool visible = false;
  int32_t frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
  Ref<RectTransform> referenceRect;
  bool toolbarShown = false;
};

/// Makes the views; the platform installs its own.
class HOST_ONLY WebViewBackend {
 public:
  virtual ~WebViewBackend() = default;
  virtual std::unique_ptr<NativeWebView> Create() = 0;
};

class HOST_ONLY WebViews {
 public:
  /// A new view from the installed back end.
  static std::unique_ptr<NativeWebView> Create();
  /// Installs a back end; null goes back to the desktop's.
  static void SetBackend(std::shared_ptr<WebViewBackend> backend);
  /// The error the desktop's views report for every load.
  static constexpr int32_t kNoWebViewError = -1;
};

}  // namespace Engine
