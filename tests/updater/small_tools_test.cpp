/*
 * Checks static helpers of the updater without its fixture: version parsing, flags, formatted
 * logging and the DNS printout. The logging tests share one pattern: a listener collects lines,
 * the helper runs, the listener is removed, and the collected text is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/scene/runtime.h"
#include "updater/assets_updator.h"
#include "updater/small_tools.h"

namespace Orrin::HotUpdate {
namespace {

TEST(UpdaterTools, CatalogueVersionsAndFlags) {
  EXPECT_EQ(AssetsUpdator::GetFileVer("http://h/resource/77/files.txt"), 77);
  // A folder that is no number and a path without the version folder both give -1, where 77 comes
  // back as an integer.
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
  // F2 keeps two decimals, so 10.0 is logged as 10.00M.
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

// The lookup runs on a worker; its lines come back on the main thread, after the host itself.
TEST(UpdaterTools, PrintDnsLogsTheHostThenItsAddresses) {
  // The listener and the search below both take this lock, so a line logged from another thread
  // cannot change the vector during a search.
  std::mutex lock;
  std::vector<std::string> lines;
  const LogListener listener = [&](const std::string& message, const std::string&, LogType) {
    std::lock_guard hold(lock);
    lines.push_back(message);
  };
  AddLogListener(listener);
  AssetsUpdator::PrintDns("http://localhost/cfg/update.json");
  const auto has = [&](const std::string& text) {
    std::lock_guard hold(lock);
    // Each line comes with the logger's stamp in front.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with(text); });
  };
  // Frames must be run here, as the worker's results are logged from the main thread. The deadline
  // turns a lookup that never answers into failed expectations instead of a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!has("dns:localhost|127.0.0.1") && std::chrono::steady_clock::now() < end) Engine::Runtime::RunFrame();
  // The listener refers to locals of this test, so it must go before they do.
  RemoveLogListener(listener);
  EXPECT_TRUE(has("-localhost")) << "the host alone, after the stamp";
  EXPECT_TRUE(has("dns:http://localhost/cfg/update.json|localhost"));
  EXPECT_TRUE(has("dns:localhost|127.0.0.1"));
}

}  // namespace
}  // namespace Orrin::HotUpdate
