/*
 * Drives a WebView component and reads the outcome from the fields of its native view. After
 * Create, the tests play the platform's part by firing the view's callbacks, such as
 * onPageFinished, by hand. View() needs Create to have run first.
 */
#include "platform/web_view.h"

#include "engine/input/input.h"
#include "platform_fixture.h"

namespace Orrin::Platform::Testing {
namespace {

class WebViewTest : public PlatformTest {
 protected:
  // Members are initialised before this body, so the component is added first and the screen size
  // follows, still ahead of a test's Create.
  WebViewTest() { Engine::Input::SetScreen(1000, 800, 96); }
  Engine::NativeWebView& View() { return web->webViewGo->FindComponent<NativeWebViewHost>()->View(); }
  Ref<WebView> web = New<Engine::SceneObject>("page")->AddComponent<WebView>();
};

TEST_F(WebViewTest, MarginsPlaceTheView) {
  web->SetMargin(10, 20, 30, 40);  // before Create: only stored
  web->Create("web");
  Engine::NativeWebView& view = View();
  EXPECT_TRUE(view.toolbarShown);
  EXPECT_EQ(view.frameWidth, 0) << "the default frame until something places it";
  view.onOrientationChanged(1);
  // The margins are top, left, bottom, right: x is 20, y is 10, the width 1000 - 20 - 40 = 940 and
  // the height 800 - 10 - 30 = 760.
  EXPECT_EQ((std::vector<int32_t>{view.frameX, view.frameY, view.frameWidth, view.frameHeight}),
            (std::vector<int32_t>{20, 10, 940, 760}));
  web->Load("https://example.org/a", false);
  EXPECT_EQ(view.url, "https://example.org/a");
  EXPECT_FALSE(view.visible);
  web->ShowView();
  EXPECT_TRUE(view.visible);
  web->SetShouldClose(false);
  EXPECT_FALSE(view.onShouldClose());
}

TEST_F(WebViewTest, TheLoadHandlerRunsOnceAndMayStoreTheNext) {
  web->Create("web");
  Engine::NativeWebView& view = View();
  int first = 0, second = 0;
  web->SetLoadCompleteHandler(Callback<void()>([&] {
    ++first;
    web->SetLoadCompleteHandler(Callback<void()>([&] { ++second; }));
  }));
  // Page a runs the first handler, which stores the second; page b runs that one, and page c finds
  // none left.
  view.onPageFinished(200, "a");
  view.onPageFinished(200, "b");
  view.onPageFinished(200, "c");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1) << "the handler stored by the callback is kept for the next page";
  view.onPageError(-2, "offline");
  EXPECT_NE(Logged(LogType::Log).find("WebView Something wrong in webview loading: offline,errorCode:-2"),
            std::string::npos);
}

TEST_F(WebViewTest, DestroyTwice) {
  web->Create("web");
  web->SetLoadCompleteHandler(Callback<void()>([] {}));
  web->Destroy();
  EXPECT_FALSE(web->webViewGo);
  EXPECT_FALSE(web->loadComCB);
  const std::string warnings = Logged(LogType::Warning);
  web->Destroy();
  EXPECT_EQ(Logged(LogType::Warning), warnings) << "the second call only drops the callback";
  web->Create("again");
  EXPECT_TRUE(web->webViewGo);
}

}  // namespace
}  // namespace Orrin::Platform::Testing
