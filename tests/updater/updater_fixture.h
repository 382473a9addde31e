#pragma once
// Shared by the updater's tests: content packed as the content pipeline packs it, with the first scene holding
// the updater, its screen and the start-up texts and the second scene the script host; the mirror served by nginx
// with an access log; a recording Java side; a fixed UTC time; and helpers to run frames and read the log.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/lua_machine.h"
#include "core/files.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/device/application.h"
#include "engine/device/settings.h"
#include "engine/java/java.h"
#include "engine/java/recording_java.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "pack/pack.h"
#include "resources/asset_bundle_manager.h"
#include "script/lua_environment.h"
#include "support/peers.h"
#include "updater/assets_updator.h"

namespace Orrin::HotUpdate::Testing {

using Orrin::Testing::NginxPeer;
using Orrin::Testing::PythonPeer;

inline constexpr double kFrameStep = 0.05;
/// 2023-11-14 22:13:20 UTC: its cache-buster is 354642204.
inline constexpr int64_t kFixedUnixSeconds = 1700000000;

/// A static mirror with an access log, so that tests can tell which files were asked for.
class LoggedMirror {
 public:
  LoggedMirror(std::filesystem::path root, const std::filesystem::path& logFile, std::string extra = "")
      : log_(logFile),
        peer_(NginxPeer::Options{.root = std::move(root),
                                 .serverConfig = "access_log " + logFile.string() + ";\n" + extra}) {}

  std::string Url(std::string_view path = "/") const { return peer_.Url(path); }
  /// "127.0.0.1:PORT".
  std::string Host() const { return "127.0.0.1:" + std::to_string(peer_.Port()); }
  /// The request lines ("GET /cfg/update.json?r=1 HTTP/1.1") served so far, oldest first.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    const std::optional<std::string> text = TryReadAllText(log_.string());
    if (!text) return lines;
    for (const std::string& line : Split(*text, "\n")) {
      const size_t open = line.find('"');
      const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
      if (close != std::string::npos) lines.push_back(line.substr(open + 1, close - open - 1));
    }
    return lines;
  }
  /// The paths asked for, without their queries, from request `from` on.
  std::vector<std::string> Paths(size_t from = 0) const {
    std::vector<std::string> paths;
    const std::vector<std::string> requests = Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      const std::vector<std::string> parts = Split(requests[i], " ");
      if (parts.size() < 2) continue;
      paths.push_back(parts[1].substr(0, parts[1].find('?')));
    }
    return paths;
  }

 private:
  std::filesystem::path log_;
  NginxPeer peer_;
};

class UpdaterTest : public ::testing::Test {
 protected:
  static constexpr const char* kBundleKey = "sample-key-0123456";

  UpdaterTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = std::filesystem::temp_directory_path() /
             ("orrin-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    AddLogListener(listener);
    java = std::make_shared<Engine::RecordingJava>();
    Engine::Java::SetBackend(java);
    AssetsUpdator::utcNow = [] { return DateTime::FromUnixSeconds(kFixedUnixSeconds); };
  }
  ~UpdaterTest() override {
    for (const Ref<Engine::Scene>& scene : Engine::Scene::Loaded()) {
      for (const Ref<Engine::SceneObject>& root : scene->Roots()) Engine::EngineObject::DestroyNow(root);
    }
    for (const char* kept : {"AssetBundleManager", "RunableTaskExecutor"}) {
      if (Ref<Engine::SceneObject> object = Engine::Scene::FindObject(kept)) Engine::EngineObject::DestroyNow(object);
    }
    RemoveLogListener(listener);
    std::filesystem::remove_all(folder);
  }

  std::string Path(const std::string& name) const { return (folder / name).string(); }
  /// The persistent bundle folder, where the updater keeps its files.
  std::string Data(const std::string& name = "") const { return Path("data/AssetBundles/Android/" + name); }

  /// Writes a file of the content folder.
  void Put(const std::string& name, std::string_view text) {
    const std::string path = Path("source/" + name);
    CreateDirectories(std::string(ParentPath(path)));
    WriteAllText(path, text);
  }

  /// A version description whose mirrors are `mirrors` (the first one names the catalogue and the bundles).
  static std::string Description(const std::vector<std::string>& mirrors, const std::string& extra = "") {
    std::string urls;
    for (const std::string& mirror : mirrors) urls += (urls.empty() ? "\"" : ", \"") + mirror + "/cfg/update.json\"";
    const std::string& main = mirrors.back();
    return R"({"version": 1, "update_url": ")" + mirrors.front() + R"(/cfg/update.json", "update_urls": [)" + urls +
           R"(], "files_url": ")" + main + R"(/resource/7/files.txt", "resource_url": ")" + main +
           R"(/res/$platform/$file_ver/", "reviewing_version": -1)" + extra + "}";
  }

  /// The content: the two scenes, the start-up texts, the script "init", and `description` as both the packaged
  /// and the served version description. Packed into "out/", and the client pointed at it.
  void Pack(const std::string& description, const std::string& version = "1.2.9",
            const std::string& startScene = kStartScene,
            const std::string& gameConfig = R"({"CHANNEL_ID":1,"TarnSDK_DOMESTIC":false,"VERSION_TYPE":1})") {
    Put("settings.json", std::string(R"({"AssetBundleEncryptKey": ")") + kBundleKey + R"(", "version": ")" + version +
                             R"(", "device.language": "English"})");
    Put("update.json", description);
    Put("resources/distrib_channels.json", "{}");
    Put("resources/game_config.json", gameConfig);
    Put("resources/i18n/default.json",
        R"({"load_local_version": "Reading the package", "update_error": "Update failed: {0}",
      "download_apk": "Downloading {0}: {1}%", "download_patch": "Patch {0}: {1}%", "load_configuration": "Loading", "reboot_app": "Restarting"})");
    Put("resources/bconfig.asset", R"({"class": "Orrin.Common.ResKey", "fields": {"keys": [
      {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "worker", "value": "3"}}]}})");
    Put("scenes/order.txt", "start\nmain\n");
    Put("scenes/start.scene", startScene);
    Put("scenes/main.scene", R"({"roots": [{"name": "host", "components": [
      {"class": "Orrin.Base.AssetLoader"}, {"class": "Orrin.Script.MainLoop"},
      {"class": "Orrin.Script.LuaEnvironment"}, {"class": "Orrin.Script.LuaManager"}]}]})");
    Put("bundles/luascript/bundle.json", "{}");
    Put("bundles/luascript/init.lua", "started = true\n");
    Orrin::Pack::PackContent(Path("source"), Path("out"));
    Engine::Application::SetFolders(Path("out/package"), Path("data"));
    Engine::Settings::Load(Path("out/package"));
    Engine::Resources::SetPackage(Path("out/package"));
    Engine::SceneLoader::SetPackage(Path("out/package"));
  }

  /// Runs frames until `done`, on a wall-clock limit, since transfers run on the wall clock.
  template <class Predicate>
  bool FramesUntil(Predicate done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) Engine::Runtime::RunFrame();
    return done();
  }
  /// Runs `routine` on `updater` to its end; false when it does not end in time.
  bool Run(const Ref<AssetsUpdator>& updater, Engine::Routine routine) {
    bool ended = false;
    auto wrap = [](Engine::Routine inner, bool* done) -> Engine::Routine {
      co_await std::move(inner);
      *done = true;
    };
    updater->StartRoutine(wrap(std::move(routine), &ended));
    return FramesUntil([&] { return ended; });
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }

  /// True once the script "init" has run in the second scene.
  bool InitRan() {
    if (!LuaEnvironment()) return false;
    try {
      return LuaEnvironment()->Run("return started == true", "test")[0].As<bool>();
    } catch (const std::exception&) {
      return false;
    }
  }
  static Bridge::LuaMachine* LuaEnvironment() { return Script::LuaEnvironment::LuaEnv(); }

  /// The log lines so far that contain `part`.
  std::vector<std::string> LogLines(std::string_view part) {
    std::lock_guard hold(logLock);
    std::vector<std::string> lines;
    for (const auto& [type, line] : logged)
      if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
  }
  /// The tracking events of that name, as the bundle manager logs them: "ABTrackEvent:" + name + JSON.
  std::vector<std::string> Tracked(const std::string& name) { return LogLines("ABTrackEvent:" + name + "{"); }

  std::filesystem::path folder;
  std::shared_ptr<Engine::RecordingJava> java;
  std::mutex logLock;
  std::vector<std::pair<LogType, std::string>> logged;
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    std::lock_guard hold(logLock);
    logged.emplace_back(type, message);
  };

  /// The first scene: the start-up canvas with the screen's parts, the install prompt, and one object with the
  /// start-up texts, the screen and the updater, in that order.
  static constexpr const char* kStartScene = R"({"roots": [
    {"name": "StartupCanvas", "id": "1", "components": [
      {"class": "Engine.RectTransform", "fields": {"sizeDelta_": [480, 270]}}, {"class": "Engine.Canvas"}],
     "children": [
      {"name": "Bg", "children": [{"name": "Model", "children": [{"name": "UILoginBg", "children": [
        {"name": "imgLoginBg", "components": [{"class": "Engine.RectTransform", "fields": {"anchorMin_": [0, 0],
          "anchorMax_": [1, 1], "sizeDelta_": [0, 0]}}, {"class": "Engine.RawImage", "enabled": false,
          "fields": {"color_": [0.15, 0.2, 0.35, 1]}}]},
        {"name": "imgLoginBgTablet", "active": false}]}]}]},
      {"name": "progressBg", "id": "2", "components": [
        {"class": "Engine.RectTransform", "fields": {"sizeDelta_": [400, 16], "anchoredPosition_": [0, -90]}},
        {"class": "Engine.Image", "fields": {"color_": [0.1, 0.1, 0.1, 1]}}],
       "children": [{"name": "bar", "id": "3", "components": [
         {"class": "Engine.RectTransform", "fields": {"sizeDelta_": [390, 10]}},
         {"class": "Engine.Slider", "fields": {"fillRect": {"ref": "5"}}}],
        "children": [{"name": "fill", "id": "5", "components": [
          {"class": "Engine.RectTransform", "fields": {"anchorMin_": [0, 0], "anchorMax_": [0, 1], "sizeDelta_": [0, 0]}},
          {"class": "Engine.Image", "fields": {"color_": [0.3, 0.8, 0.4, 1]}}]}]}]},
      {"name": "TipsProgressBg", "id": "6", "active": false, "components": [
        {"class": "Engine.RectTransform", "fields": {"sizeDelta_": [400, 16], "anchoredPosition_": [0, -90]}},
        {"class": "Engine.Image", "fields": {"color_": [0.3, 0.3, 0.5, 1]}}]},
      {"name": "info", "id": "4", "components": [
        {"class": "Engine.RectTransform", "fields": {"sizeDelta_": [440, 30], "anchoredPosition_": [0, -60]}},
        {"class": "Engine.Text", "fields": {"settings_": {"fontSize": 18, "anchor": "MiddleCenter"}}}]},
      {"name": "tips", "id": "7", "components": [
        {"class": "Engine.RectTransform", "fields": {"sizeDelta_": [440, 30], "anchoredPosition_": [0, 60]}},
        {"class": "Engine.Text", "fields": {"settings_": {"fontSize": 16, "anchor": "MiddleCenter"}}}]},
      {"name": "reinstall", "id": "8"},
      {"name": "forceUpdate", "id": "9", "children": [{"name": "btns", "children": [{"name": "skip"}]}]}]},
    {"name": "ConfirmRoot", "children": [{"name": "manifestFailed", "active": false},
                                         {"name": "install", "active": false}]},
    {"name": "updater", "components": [
      {"class": "Orrin.HotUpdate.I18NManager"},
      {"class": "Orrin.HotUpdate.GameUpdateUI", "fields": {"progressBar": {"ref": "3"}, "progressBg": {"ref": "2"},
        "info": {"ref": "4"}, "tips": {"ref": "7"}, "reinstallMsgBox": {"ref": "8"}, "forceUpdateAppStore": {"ref": "9"},
        "TipsProgressBg": {"ref": "6"}, "startUpCanvas": {"ref": "1"}}},
      {"class": "Orrin.HotUpdate.AssetsUpdator"}]}]})";
};

}  // namespace Orrin::HotUpdate::Testing
