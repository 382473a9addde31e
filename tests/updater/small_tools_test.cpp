#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "updater/assets_updator.h"
#include "updater/small_tools.h"

namespace Orrin::HotUpdate {
namespace {

TEST(UpdaterTools, CatalogueVersionsAndFlags) {
  EXPECT_EQ(AssetsUpdator::GetFileVer("http://h/resource/77/files.txt"), 77);
  EXPECT_EQ(AssetsUpdator::GetFileVer("http://h/resource/x/files.txt"), -1);
  EXPECT_EQ(AssetsUpdator::GetFileVer("http://h/files.txt"), -1);
  EXPECT_TRUE(BConfig::GetInstance()->GetConfig("IsOfflineOn"));
  EXPECT_FALSE(BConfig::GetInstance()->GetConfig("other"));
}

TEST(UpdaterTools, FormattedLogLinesFillTheirArgumentsOnceSoBracesInThemAreSafe) {
  std::vector<std::string> lines;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType) {
    lines.push_back(message);
  };
  AddLogListener(listener);
  // A parse error quotes what it read, braces included.
  AssetsUpdator::LogErrorFormat("update.json Read failed! error: [{0}]", List<Any>{"last read: '{o'"});
  AssetsUpdator::LogFormat("try {0} of {1}", List<Any>{1, 12});
  AssetsUpdator::LogWarningFormat("{0:F2}M", List<Any>{10.0});
  RemoveLogListener(listener);
  auto logged = [&](const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(logged("update.json Read failed! error: [last read: '{o']"));
  EXPECT_TRUE(logged("try 1 of 12"));
  EXPECT_TRUE(logged("10.00M"));
}

}  // namespace
}  // namespace Orrin::HotUpdate
