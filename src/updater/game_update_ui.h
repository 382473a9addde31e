#pragma once
// GameUpdateUI: the start-up canvas that shows what the updater is doing: a progress bar with its text line, a
// tips line, a reinstall box, a forced-update box with a store button, and the tablet variant of the background.
// It subscribes to the updater's events when it is created, turns each into localised text, reports update
// begin, end and errors to the platform SDK and to attribution, and loads the game scene when the updater
// announces completion.

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/reflect.h"
#include "engine/scene/component.h"
#include "updater/assets_updator.h"

namespace Engine {
class Slider;
class RectTransform;
class Text;
class Button;
class RawImage;
class SceneObject;
}  // namespace Engine

namespace Orrin::HotUpdate {

class GameUpdateUI : public Engine::Component {
  ORRIN_CLASS(GameUpdateUI, Component);

 public:
  /// The canvas widths that the two bars take.
  static constexpr float kBackgroundWidthShare = 0.9777778f;
  static constexpr float kBarWidthShare = 0.9513889f;
  /// The two channels whose id shifted right by one bit is this show the channel's own picture.
  static constexpr uint32_t kPictureChannelPair = 1059001;

  GameUpdateUI() = default;

  void RegisterEvent();
  void UnregisterEvent();
  /// Sizes the bars to the canvas and shows the tips bar (true) or the progress bar.
  void InitProgressUI(bool isInitTipsUI);
  /// Shows the tablet background when the device counts as a tablet.
  void ModifyTabletBg();
  /// False on Android and Linux, where the tablet background is not used.
  bool IsAdaptiveTablet();
  bool IsIOSTablet();
  /// True when the screen's diagonal is at least 7 inches.
  bool IsAndroidTablet();

  void OnUpdateComplete();
  void OnUpdateError(AssetsUpdator::ErrCode code, const std::string& message);
  void OnUpdateProgress(int32_t current, int32_t total);
  void OnUpdatorStatusChanged(AssetsUpdator::Status status);
  void OnDownloadApkProgress(int32_t current, int32_t total);
  void OnIsUpdateDll(bool value);
  void OnStartDownloadApk(const std::string& version);
  /// Sends the attribution event of an update error, with the error's text under the code's parameter name.
  void AttributionLoginFailed(AssetsUpdator::ErrCode code, const std::string& msg);
  /// Sends `eventName` to the SDK with the channel and the device identifiers.
  void ReportUpdateEvent(const std::string& eventName);
  /// The store button: the remote description's package page, or the application's store page.
  void downloadNewVersion();

  /// The name of an error code, as the screen shows it.
  static std::string ErrCodeName(AssetsUpdator::ErrCode code);

  // Scene references.
  Ref<Engine::Slider> progressBar;
  Ref<Engine::RectTransform> progressBg;
  Ref<Engine::Text> info;
  Ref<Engine::Text> tips;
  Ref<Engine::SceneObject> reinstallMsgBox;
  Ref<Engine::SceneObject> forceUpdateAppStore;
  Ref<Engine::Button> btnDownload;
  Ref<Engine::RawImage> rawImage;
  Ref<Engine::RectTransform> TipsProgressBg;
  Ref<Engine::RectTransform> startUpCanvas;
  Ref<Engine::SceneObject> content;
  Ref<Engine::SceneObject> dynamicPic;

  bool isDomestic = false;
  std::string newestVersion = "1.0.1";
  bool needRebootApp = false;
  bool startUpdate = false;
  float lastTime = 0.0f;
  int32_t lastBytes = 0;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  /// The localised text `key` filled with the arguments; the text as it is when it is no valid format.
  template <class... Args>
  HOST_ONLY static std::string Localised(const std::string& key, const Args&... args);
  HOST_ONLY void SetInfo(const std::string& text);

  /// The game configuration; null when it does not parse.
  HOST_ONLY Json gameConfig;
};

}  // namespace Orrin::HotUpdate
