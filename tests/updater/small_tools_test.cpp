#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Orrin::HotUpdate
