#include "base/res_key.h"

#include <gtest/gtest.h>

#include "engine/assets/content_loader.h"

namespace Orrin::Common {
namespace {

Ref<ResKey> Store() {
  return Cast<ResKey>(Engine::ContentLoader::Load(
      R"({"class": "Orrin.Common.ResKey", "fields": {"keys": [
           {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "worker", "value": "3"}},
           {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "flag", "value": "true"}},
           {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "on", "value": "1"}},
           {"class": "Orrin.Common.ResKey.KeyValuePair", "fields": {"key": "worker", "value": "9"}}]}})",
      "resources/bconfig"));
}

TEST(ResKey, ReadsTheFirstEntryOfAKey) {
  const Ref<ResKey> store = Store();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->Get("worker"), "3");
  EXPECT_EQ(store->GetInt("worker"), 3);
  EXPECT_EQ(store->GetBytes("worker").ToString(), "3");
  EXPECT_FALSE(store->GetB("flag"));  // only "1" is true
  EXPECT_TRUE(store->GetB("on"));
  EXPECT_EQ(store->Get("missing"), std::nullopt);
  EXPECT_EQ(store->GetInt("missing"), 0);
  EXPECT_FALSE(store->GetBytes("missing"));
  EXPECT_FALSE(ResKey::GetInstance());  // no package: no store, and a log line
}

TEST(ResKey, CalContentInvertsEveryStrideAndUndoesItself) {
  Bytes content{0x00, 0x11, 0x22, 0x5A, 0x44, 0x55, 0x66};
  ResKey::CalContent(content, 7, 3);
  EXPECT_EQ(content, (Bytes{0xFF, 0x11, 0x22, 0xA5, 0x44, 0x55, 0x99}));
  ResKey::CalContent(content, 7, 3);
  EXPECT_EQ(content, (Bytes{0x00, 0x11, 0x22, 0x5A, 0x44, 0x55, 0x66}));
  for (const int32_t offset : {0, -2}) {
    ResKey::CalContent(content, 7, offset);
    EXPECT_EQ(content[0], 0x00);
  }
  ResKey::CalContent(content, 100, 5);  // a length past the end stops at the end
  EXPECT_EQ(content[5], 0xAA);
}

}  // namespace
}  // namespace Orrin::Common
