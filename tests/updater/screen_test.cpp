// The updater screen: the updater's events as text, bars and boxes, the reports they cause, and what it draws.

#include <cstdlib>

#include "core/files.h"
#include "engine/canvas/image.h"
#include "engine/canvas/selectable.h"
#include "engine/canvas/text.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "updater/game_update_ui.h"
#include "updater/small_tools.h"
#include "updater_fixture.h"

namespace Orrin::HotUpdate::Testing {
namespace {

using Code = AssetsUpdator::ErrCode;
using Status = AssetsUpdator::Status;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 270;

/// Records the URLs the application opens and keeps a clipboard of its own.
class RecordingDesktop : public Engine::DesktopServices {
 public:
  std::string GetClipboard() override { return clipboard; }
  void SetClipboard(const std::string& text) override { clipboard = text; }
  void OpenUrl(const std::string& url) override { opened.push_back(url); }

  std::string clipboard;
  std::vector<std::string> opened;
};

class Screen : public UpdaterTest {
 protected:
  Screen() : desktop(std::make_shared<RecordingDesktop>()) { Engine::Device::SetDesktopServices(desktop); }

  /// The first scene with the screen but without the updater, whose events the test raises itself.
  void Open(const std::string& version = "1.0.1",
            const std::string& gameConfig = R"({"CHANNEL_ID":1,"TarnSDK_DOMESTIC":false,"VERSION_TYPE":1})") {
    std::string scene = kStartScene;
    const std::string updater = R"(,
      {"class": "Orrin.HotUpdate.AssetsUpdator"})";
    scene.erase(scene.find(updater), updater.size());
    Engine::Input::SetScreen(kWidth, kHeight, 96.0f);
    drawing = Engine::Graphics::Start(kWidth, kHeight);
    Pack(Description({"http://127.0.0.1:9"}), version, scene, gameConfig);
    Engine::SceneLoader::LoadScene(0);
    Frames(2);
    ui = Engine::Scene::FindComponentOfType<GameUpdateUI>();
    ASSERT_TRUE(ui);
  }
  ~Screen() override {
    if (drawing) Engine::Graphics::Stop();
  }
  std::string Info() const { return ui->info->GetText(); }
  Ref<Engine::SceneObject> Find(std::string_view path) const {
    return Engine::Scene::FindObject("StartupCanvas")->Find(path);
  }
  /// The properties of the SDK's tracking events so far, by event name.
  std::vector<std::pair<std::string, std::string>> sdkEvents;
  void RecordSdk() {
    java->Answer("com.tarn.support.TarnSDKWrapper", "trackEvent", [this](const Engine::JavaArguments& arguments) {
      sdkEvents.emplace_back(arguments[0].AsString(), arguments[1].AsString());
      return Engine::JavaValue();
    });
    java->Answer("com.tarn.support.TarnSDKWrapper", "uuid", Engine::JavaValue::String("device \"7\""));
  }

  std::shared_ptr<RecordingDesktop> desktop;
  bool drawing = false;
  Ref<GameUpdateUI> ui;
};

TEST_F(Screen, TurnsStatusesProgressAndErrorsIntoTextAndReports) {
  RecordSdk();
  Open();
  AssetsUpdator::SetCurrStatus(Status::LoadingLocalVersionInfo);
  EXPECT_EQ(Info(), "Reading the package");
  AssetsUpdator::SetCurrStatus(Status::DownloadingPatch);  // leaves the text as it is
  EXPECT_EQ(Info(), "Reading the package");
  AssetsUpdator::IsUpdateDll.Raise(true);
  AssetsUpdator::SetCurrStatus(Status::RequestingPatchInfo);  // keys without a text show as themselves
  EXPECT_EQ(Info(), "req_patch_infowill_reboot");

  AssetsUpdator::StartDownloadApk.Raise("1.2.10");
  AssetsUpdator::OnDownload.Raise(50, 100);
  EXPECT_EQ(Info(), "Downloading 1.2.10: 50%");
  EXPECT_FLOAT_EQ(ui->progressBar->GetValue(), 0.5f);

  // Five of ten megabytes, two seconds after three: 1024 KB a second.
  ui->lastTime = Engine::Time::Real() - 2.0f;
  ui->lastBytes = 3 * 1048576;
  AssetsUpdator::OnProgress.Raise(5 * 1048576, 10 * 1048576);
  EXPECT_EQ(Info(), "Patch 1.2.10(10.00M 1024.0KB/s): 50%\nwill_reboot");
  AssetsUpdator::OnProgress.Raise(10 * 1048576, 10 * 1048576);

  AssetsUpdator::OnError.Raise(Code::ERequestPatchList, "no list {at all}");
  EXPECT_EQ(Info(), "Update failed: ERequestPatchList");
  bool attributed = false;
  for (const std::string& call : java->Calls()) {
    if (call.find("AttributionEvents.trackEvent(") != std::string::npos &&
        call.find("RequestPatchList") != std::string::npos &&
        call.find("Update failed: ERequestPatchList") != std::string::npos)
      attributed = true;
  }
  EXPECT_TRUE(attributed);

  std::vector<std::string> names;
  for (const auto& [name, properties] : sdkEvents) {
    if (name.rfind("update_", 0) != 0) continue;
    names.push_back(name);
    // The device's identifiers are escaped, so the properties stay one JSON object.
    const Json parsed = Json::Parse(properties);
    EXPECT_EQ(parsed["pid"].AsInteger(), 1);
    EXPECT_EQ(parsed["uuid"].AsString(), "device \"7\"");
    EXPECT_EQ(properties.find(' ', properties.find("\"rsid\"")), std::string::npos) << properties;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"update_begin", "update_end", "update_error"}));
}

TEST_F(Screen, ShowsTheStoreBoxesSkipControlByVersionAndLoadsTheGameSceneWhenDone) {
  Open("1.0.1");
  AssetsUpdator::UpdateConfig = Json::Parse(R"({"skip_install_version": "1.0.0"})");
  AssetsUpdator::OnError.Raise(Code::EShowAppStoreUI, "expired");
  EXPECT_TRUE(ui->forceUpdateAppStore->IsActiveSelf());
  EXPECT_TRUE(Find("forceUpdate/btns/skip")->IsActiveSelf());
  Engine::Settings::Override("version", "1.0.0");
  AssetsUpdator::OnError.Raise(Code::EShowAppStoreUI, "expired");
  EXPECT_FALSE(Find("forceUpdate/btns/skip")->IsActiveSelf());
  AssetsUpdator::OnError.Raise(Code::EReinstall, "old");
  EXPECT_TRUE(ui->reinstallMsgBox->IsActiveSelf());

  // What the screen shows half-way through a package download.
  AssetsUpdator::StartDownloadApk.Raise("1.2.10");
  AssetsUpdator::OnDownload.Raise(50, 100);
  Frames(1);
  if (drawing) {
    const char* screens = std::getenv("ORRIN_SCREENSHOTS");
    const std::string png = screens ? std::string(screens) + "/updater_screen.png" : Path("screen.png");
    ASSERT_TRUE(Engine::Graphics::SaveScreenshot(png));
    const Ref<Engine::Texture> screen = Engine::Graphics::ReadScreen();
    // The bar's fill reaches the middle of the bar and no further; rows count from the top.
    auto at = [&](int32_t x, int32_t y) {
      const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(y) * kWidth + x) * 4;
      return std::vector<int>{p[0], p[1], p[2]};
    };
    const int32_t barRow = kHeight / 2 + 90;
    EXPECT_GT(at(kWidth / 2 - 60, barRow)[1], 150) << "fill";
    EXPECT_LT(at(kWidth / 2 + 60, barRow)[1], 100) << "empty part";
  }

  AssetsUpdator::s_IsReviewing = true;
  AssetsUpdator::OnCompleted.Raise();
  EXPECT_FALSE(ui->tips->Owner()->IsActiveSelf());
  EXPECT_TRUE(ui->TipsProgressBg->Owner()->IsActiveSelf());
  Frames(2);
  EXPECT_TRUE(Engine::Scene::FindObject("host"));
  EXPECT_FALSE(Engine::Scene::FindObject("StartupCanvas"));
}

TEST_F(Screen, TheStoreButtonOpensThePackagePageOfTheVersionTypeOrTheStore) {
  Open("1.0.1", R"({"CHANNEL_ID":1,"TarnSDK_DOMESTIC":false,"VERSION_TYPE":0})");
  Engine::Settings::Override("updater.storePage", "https://store.example/orrin");
  ui->downloadNewVersion();  // no remote description yet
  AssetsUpdator::UpdateConfig =
      Json::Parse(R"({"downdload_url": "http://a/game.apk", "downdload_url_china": "http://cn/game.apk"})");
  ui->downloadNewVersion();
  EXPECT_EQ(desktop->opened, (std::vector<std::string>{"https://store.example/orrin", "http://cn/game.apk"}));
  EXPECT_FALSE(LogLines("解析update.json失败").empty());

  // The address comes from the server: only a web address is handed to the system.
  for (const char* hostile : {"file:///system/bin/sh", "intent://install#Intent;scheme=market;end", "javascript:1"}) {
    Json remote = Json::MakeObject();
    remote.Set("downdload_url_china", Json(std::string(hostile)));
    AssetsUpdator::UpdateConfig = remote;
    ui->downloadNewVersion();
    EXPECT_EQ(LogLines("refused to open \"" + std::string(hostile) + "\"").size(), 1u) << hostile;
  }
  EXPECT_EQ(desktop->opened.size(), 2u) << desktop->opened.back();
}

// The updater puts the packaged start picture on the login background as soon as it is made; without one the
// background stays as the scene has it.
TEST_F(Screen, TheStartPictureComesFromTheStreamingFolder) {
  // Two pixels, red and blue.
  constexpr std::string_view kPicture(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00"
      "\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x42\xff\x01\x0f\xf9\x03"
      "\xfd\x85\x11\x99\x76\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      71);
  for (const bool packaged : {false, true}) {
    if (packaged) Put("updatehero1.png", kPicture);
    Open();
    const Ref<Engine::RawImage> background = Find("Bg/Model/UILoginBg/imgLoginBg")->FindComponent<Engine::RawImage>();
    ASSERT_TRUE(background);
    // Made but not enabled: the picture comes from its creation, the sequence would come from its start.
    auto updater = New<Engine::SceneObject>("updater-" + std::to_string(packaged))->AddComponent<AssetsUpdator>();
    updater->SetEnabled(false);
    // The picture shown, or the failed read logged as an error.
    const auto errors = [&] {
      std::lock_guard hold(logLock);
      return std::count_if(logged.begin(), logged.end(),
                           [](const auto& entry) { return entry.first == LogType::Error; });
    };
    const auto before = errors();
    ASSERT_TRUE(FramesUntil([&] { return background->IsEnabled() || errors() > before; }));
    EXPECT_EQ(background->IsEnabled(), packaged);
    EXPECT_EQ(LogLines("loadStreamingAssetsBg: ").size(), 1u);
    if (packaged) {
      ASSERT_TRUE(background->GetTexture());
      EXPECT_EQ(background->GetTexture()->Width(), 2);
      EXPECT_EQ(background->GetTexture()->Height(), 1);
    }
    {
      std::lock_guard hold(logLock);
      logged.clear();
    }
    Engine::EngineObject::DestroyNow(updater->Owner());
  }
}

TEST_F(Screen, ATagListGoesToTheClipboardAndComesBackSplitAtEveryBlank) {
  Open();
  auto item = New<ResTagItem>();
  item->list = List<std::string>{"ui/a", "ui/b"};
  item->ExportClipBoard();
  EXPECT_EQ(desktop->clipboard, "ui/a\nui/b\n");
  // A decomposed "é" (e and a combining acute accent) comes back composed.
  desktop->clipboard = "a b  c cafe\u0301";
  item->ClearList();
  item->ImportClipBoard();
  std::vector<std::string> pieces;
  for (const std::string& piece : item->list) pieces.push_back(piece);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "", "c", "caf\u00e9"}));
}

}  // namespace
}  // namespace Orrin::HotUpdate::Testing
