#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/files.h"
#include "core/log.h"
#include "engine/device/preferences.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

class PreferencesTest : public EngineTest {
 protected:
  PreferencesTest() {
    folder_ = std::filesystem::path(::testing::TempDir()) / ("prefs-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    path_ = (folder_ / Preferences::kFileName).string();
  }
  ~PreferencesTest() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
  std::string path_;
};

TEST_F(PreferencesTest, TypedValuesSurviveReopeningAndKeepTheirTypes) {
  Preferences::Open(path_);
  Preferences::SetInt("level", 12);
  Preferences::SetFloat("volume", 0.1f);
  Preferences::SetFloat("whole", 2.0f);
  Preferences::SetFloat("muted", -std::numeric_limits<float>::infinity());  // what JSON cannot say survives too
  Preferences::SetFloat("unset", std::numeric_limits<float>::quiet_NaN());
  Preferences::SetString("filesVer", "http://127.0.0.1/resource/7/files.txt");
  Preferences::SetString("gone", "x");
  Preferences::DeleteKey("gone");
  EXPECT_FALSE(FileExists(path_)) << "changes are written at the next frame, not at once";
  Frames(1);
  ASSERT_TRUE(FileExists(path_));

  Preferences::Open(path_);
  EXPECT_EQ(Preferences::GetInt("level"), 12);
  EXPECT_EQ(Preferences::GetFloat("volume"), 0.1f);
  EXPECT_EQ(Preferences::GetFloat("whole"), 2.0f);
  EXPECT_EQ(Preferences::GetInt("whole", -1), -1) << "a float is no int";
  EXPECT_EQ(Preferences::GetFloat("muted"), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(Preferences::GetFloat("unset")));
  EXPECT_EQ(Preferences::GetString("level", "none"), "none");
  EXPECT_EQ(Preferences::GetString("filesVer"), "http://127.0.0.1/resource/7/files.txt");
  EXPECT_FALSE(Preferences::HasKey("gone"));
  Preferences::SetString("level", "twelve");
  EXPECT_EQ(Preferences::GetInt("level", -1), -1) << "setting another type replaces the value";
  Preferences::DeleteAll();
  Preferences::Save();
  Preferences::Open(path_);
  EXPECT_FALSE(Preferences::HasKey("filesVer"));
}

TEST_F(PreferencesTest, ADamagedFileStartsEmptyWithAWarningAndIsSetAside) {
  std::filesystem::create_directories(folder_);
  WriteAllText(path_, "{\"values\": {\"a\": {\"int\": 1}");
  std::vector<std::string> warnings;
  LogListener listener = [&](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(message);
  };
  AddLogListener(listener);
  Preferences::Open(path_);
  RemoveLogListener(listener);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("damaged"), std::string::npos);
  EXPECT_FALSE(Preferences::HasKey("a"));
  EXPECT_TRUE(FileExists(path_ + ".damaged"));
  Preferences::SetInt("a", 2);
  Preferences::Save();
  Preferences::Open(path_);
  EXPECT_EQ(Preferences::GetInt("a"), 2);
}

TEST_F(PreferencesTest, ValuesOfTheWrongShapeAreSkipped) {
  std::filesystem::create_directories(folder_);
  WriteAllText(path_, R"({"values": {"big": {"int": 5000000000}, "odd": [1], "ok": {"string": "y"}}})");
  Preferences::Open(path_);
  EXPECT_FALSE(Preferences::HasKey("big"));
  EXPECT_FALSE(Preferences::HasKey("odd"));
  EXPECT_EQ(Preferences::GetString("ok"), "y");
}

}  // namespace
}  // namespace Engine::Testing
