#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/log.h"
#include "engine/device/application.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"

namespace Engine {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::Clear();
    folder_ = std::filesystem::path(::testing::TempDir()) / ("settings-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    Settings::Clear();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(SettingsTest, ReadsEveryTypeAsTextAndNestedKeysByPath) {
  WriteAllText((folder_ / "settings.json").string(),
               R"({"version": "1.4.2", "mail": {"port": 2525}, "debug": true, "ratio": 0.5, "list": [1],
                   "web.trustedCertificates": "certs/ca.pem"})");
  Settings::Load(folder_.string());
  EXPECT_EQ(Settings::GetString("version"), "1.4.2");
  EXPECT_EQ(Settings::GetInteger(SettingKeys::kMailPort, 25), 2525);
  EXPECT_EQ(Settings::Get("debug"), "true");
  EXPECT_TRUE(Settings::GetBool("debug"));
  EXPECT_EQ(Settings::Get("ratio"), "0.5");
  EXPECT_FALSE(Settings::Has("list")) << "arrays are no setting";
  EXPECT_FALSE(Settings::Has("mail")) << "nor are objects";
  EXPECT_EQ(Settings::GetPath(SettingKeys::kTrustedCertificates), (folder_ / "certs/ca.pem").string());
  EXPECT_EQ(Settings::GetInteger("version", 7), 7) << "not an integer";
  EXPECT_EQ(Application::Version(), "1.4.2");
}

TEST_F(SettingsTest, OverridesWinAndSurviveReloading) {
  Settings::LoadText(R"({"device": {"language": "French"}})");
  Settings::ApplyOverride("device.language=zh-TW");
  Settings::ApplyOverride("empty=");
  EXPECT_EQ(Device::Language(), SystemLanguage::ChineseTraditional);
  Settings::LoadText("{}");
  EXPECT_EQ(Settings::Get("device.language"), "zh-TW");
  EXPECT_EQ(Settings::Get("empty"), "");
  EXPECT_THROW(Settings::ApplyOverride("novalue"), ArgumentError);
  EXPECT_THROW(Settings::ApplyOverride("=x"), ArgumentError);
}

TEST_F(SettingsTest, AMissingFileIsNoSettingsAndABadOneAnError) {
  Settings::Load(folder_.string());
  EXPECT_FALSE(Settings::Has("version"));
  WriteAllText((folder_ / "settings.json").string(), "[1, 2]");
  EXPECT_THROW(Settings::Load(folder_.string()), FormatError);
  WriteAllText((folder_ / "settings.json").string(), "{\"a\": ");
  EXPECT_THROW(Settings::Load(folder_.string()), FormatError);
}

TEST(DeviceTest, LanguagesFromNamesCodesAndLocales) {
  const std::pair<const char*, SystemLanguage> cases[] = {
      {"English", SystemLanguage::English},
      {"english", SystemLanguage::English},
      {"en_US.UTF-8", SystemLanguage::English},
      {"de-DE", SystemLanguage::German},
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {"zh_HK", SystemLanguage::ChineseTraditional},
      {"zh", SystemLanguage::Chinese},
      {"nb_NO", SystemLanguage::Norwegian},
      {"pt_BR@euro", SystemLanguage::Portuguese},
      {"ChineseTraditional", SystemLanguage::ChineseTraditional},
      {"tlh", SystemLanguage::Unknown},
      {"", SystemLanguage::Unknown},
  };
  for (const auto& [name, language] : cases) EXPECT_EQ(Device::LanguageFromName(name), language) << name;
}

TEST(DeviceTest, FactsAreThoseOfThisMachine) {
  Settings::Clear();
  EXPECT_GE(Device::ProcessorCount(), 1);
  EXPECT_GT(Device::SystemMemoryMegabytes(), 0);
  EXPECT_NE(Device::OperatingSystem().find("Linux"), std::string::npos);
  EXPECT_EQ(Device::UniqueIdentifier().size(), 32u);
  EXPECT_EQ(Device::UniqueIdentifier(), Device::UniqueIdentifier());
  Settings::Override(SettingKeys::kMemory, "512");
  EXPECT_EQ(Device::SystemMemoryMegabytes(), 512);
  Settings::Clear();
  Input::SetScreen(1920, 1080, 0);
  EXPECT_EQ(Device::Orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Device::SafeArea().width, 1920);
  Input::SetScreen(720, 1280, 0);
  EXPECT_EQ(Device::Orientation(), ScreenOrientation::Portrait);
  Device::SetClipboard("copied");
  EXPECT_EQ(Device::GetClipboard(), "copied");
}

TEST(ApplicationTest, FoldersAreAbsoluteAndDataMayNotLieInStreamingAssets) {
  Application::SetFolders("/srv/game/package/", "/var/game/data");
  EXPECT_EQ(Application::PackagePath(), "/srv/game/package");
  EXPECT_EQ(Application::StreamingAssetsPath(), "/srv/game/package/streaming");
  EXPECT_EQ(Application::PersistentDataPath(), "/var/game/data");
  EXPECT_EQ(Application::CachingPath(), "/var/game/data/Caching");
  EXPECT_THROW(Application::SetFolders("/srv/p", "/srv/p/streaming/data"), ArgumentError);
  EXPECT_THROW(Application::SetFolders("/srv/p", "/srv/p/streamingdata"), ArgumentError)
      << "the prefix alone is enough to be taken for packaged files";
}

/// Records what the application hands to the system's opener.
class RecordingDesktop : public DesktopServices {
 public:
  std::string GetClipboard() override { return {}; }
  void SetClipboard(const std::string&) override {}
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

struct OpenCase {
  std::string url;
  bool opened;
  /// What the refusal line shows of the URL; the URL itself when empty.
  std::string shown;
};

// Addresses come from servers and scripts, and the opener starts whatever program a scheme names: only a web
// address, as it is written, gets through, and a refusal names the URL without breaking its log line.
TEST(ApplicationTest, OnlyWebAddressesReachTheOpenerAndARefusalNamesTheUrlSafely) {
  const OpenCase cases[] = {
      {"https://example.com/orrin?page=1", true, ""},
      {"HTTP://EXAMPLE.COM/", true, ""},
      {"http://[::1]:8080/a", true, ""},
      {"https://user:secret@example.com/", true, ""},
      {"", false, ""},
      {"javascript:alert(1)", false, ""},
      {"file:///etc/passwd", false, ""},
      {"intent://scan/#Intent;scheme=zxing;end", false, ""},
      {" https://example.com/", false, ""},
      {"\thttps://example.com/", false, "%09https://example.com/"},
      {"http:/example.com/", false, ""},
      {"https:example.com", false, ""},
      {"https://", false, ""},
      {"http://:80/", false, ""},
      {"https://example.com/\nError forged", false, "https://example.com/%0AError forged"},
      {"https://exa\x01mple.com/\x7F", false, "https://exa%01mple.com/%7F"},
      {"ftp://user:secret@example.com/", false, "ftp://user:***@example.com/"},
      {"mailto:someone@example.com", false, ""},
  };
  auto desktop = std::make_shared<RecordingDesktop>();
  Device::SetDesktopServices(desktop);
  std::vector<std::string> lines;
  const Orrin::LogListener listener = [&lines](const std::string& message, const std::string&, Orrin::LogType) {
    lines.push_back(message);
  };
  Orrin::AddLogListener(listener);
  for (const OpenCase& open : cases) {
    lines.clear();
    desktop->opened.clear();
    EXPECT_EQ(Application::OpenUrl(open.url), open.opened) << open.url;
    if (open.opened) {
      EXPECT_EQ(desktop->opened, std::vector<std::string>{open.url}) << "handed over as it is written";
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      EXPECT_TRUE(desktop->opened.empty()) << open.url;
      const std::string shown = open.shown.empty() ? open.url : open.shown;
      ASSERT_EQ(lines.size(), 1u) << open.url;
      EXPECT_EQ(lines[0], "Application: refused to open \"" + shown + "\": only http and https addresses are opened");
    }
  }
  Orrin::RemoveLogListener(listener);
  Device::SetDesktopServices(nullptr);
}

}  // namespace
}  // namespace Engine
