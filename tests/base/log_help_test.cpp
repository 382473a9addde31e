/*
 * Checks a timing log that caches formatted lines, its static helpers that write to the engine
 * log, and the print helpers that add a script traceback. A listener collects what reaches the
 * engine log, and the tests compare type, text and number of lines. The start time, the print
 * switch and the traceback source are static state shared by the tests, so they are either
 * prepared first or put back afterwards.
 */
#include "base/log_help.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/base_loader.h"
#include "base/scene_object_pool.h"
#include "base/scratch.h"
#include "core/files.h"
#include "core/log.h"
#include "core/regex.h"
#include "engine/device/application.h"

namespace Orrin::Base {
namespace {

namespace fs = std::filesystem;

class LogLines {
 public:
  // Type and message are kept as a pair, so a test can compare both at once.
  LogLines()
      : listener_([this](const std::string& message, const std::string&, LogType type) {
          lines.push_back({type, message});
        }) {
    AddLogListener(listener_);
  }
  ~LogLines() { RemoveLogListener(listener_); }
  std::vector<std::pair<LogType, std::string>> lines;

 private:
  LogListener listener_;
};

TEST(LogHelpBase, LinesIntervalsAndCapacity) {
  LogLines log;
  const Ref<LogHelpBase> timing = LogHelpBase::GetInstance();
  timing->Log("first");
  // The line goes to the cache and is not echoed. This count holds only if nothing earlier in the
  // process has fixed the start.
  ASSERT_EQ(log.lines.size(), 1u);  // only the start, fixed by the first use
  EXPECT_TRUE(log.lines[0].second.starts_with("mStartTick:"));
  const Regex line("^LogHelp:first==now:\\d\\d:\\d\\d lastItvl:([0-9.E-]+) since_start:([0-9.E-]+)$");
  const RegexMatch match = line.Match(timing->cache[0]);
  ASSERT_TRUE(match.Success()) << timing->cache[0];
  EXPECT_EQ(match[1].Value(), match[2].Value());  // the first line counts both from the start

  for (int i = 0; i < LogHelpBase::kMaxLines + 5; ++i) timing->Log(std::to_string(i));
  // With "first" that is kMaxLines + 6 lines, of which kMaxLines + 1 remain: five were dropped.
  EXPECT_EQ(timing->cache.Count(), LogHelpBase::kMaxLines + 1);
  // The newest line is at the end. The loop's last number is kMaxLines + 4, so 10004 means a limit
  // of 10000.
  EXPECT_TRUE(timing->cache[timing->cache.Count() - 1].starts_with("LogHelp:10004=="));
}

TEST(LogHelpBase, EngineLogLinesAndTheSwitch) {
  LogHelpBase::GetmTimeSinceStartMiliSecond();  // the start's own line goes before the capture
  LogLines log;
  LogHelpBase::LogMessage(Any());
  LogHelpBase::LogError(Any(3));
  LogHelpBase::LogErrorFormat("done {0}", List<Any>{"ok"});
  // With no arguments the text is not treated as a format, so its braces come through unchanged.
  LogHelpBase::LogErrorFormat("{braces} stay", List<Any>{});
  LogHelpBase::bPrintT = false;
  LogHelpBase::LogMessage(Any("quiet"));
  // The switch is static, so leaving it off would silence later tests.
  LogHelpBase::bPrintT = true;
  ASSERT_EQ(log.lines.size(), 4u);
  // A whole number and a dash come before the text; a null value is written as "null". The line
  // logged with the switch off is missing.
  const char* expected[] = {"^\\d+-null$", "^\\d+-3$", "^\\d+-done ok$", "^\\d+-\\{braces\\} stay$"};
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Regex(expected[i]).IsMatch(log.lines[i].second)) << log.lines[i].second;
  EXPECT_EQ(log.lines[0].first, LogType::Log);
  EXPECT_EQ(log.lines[3].first, LogType::Error);
}

TEST(LogHelpBase, PrintAllWritesNewestFirst) {
  const Testing::ScratchFolder scratch{"log-help"};
  const fs::path& data = scratch.Path();
  Engine::Application::SetFolders((data / "package").string(), data.string());
  // A separate object instead of the shared instance, so its cache starts empty.
  LogHelpBase timing;
  timing.PrintAll();  // nothing logged yet: an empty dump
  timing.cache.Add("one");
  timing.cache.Add("two");
  timing.PrintAll();
  // Both dumps have the same file name, so they lie in different folders and the search has to go
  // into subfolders.
  const std::vector<std::string> dumps =
      ListFiles((data / "AssetBundles/Android").string(), "Fightlog.txt", SearchDepth::AllFolders);
  ASSERT_EQ(dumps.size(), 2u);
  std::vector<std::string> contents{ReadAllText(dumps[0]), ReadAllText(dumps[1])};
  // The listing need not follow the order of the dumps; sorting puts the empty one first.
  std::sort(contents.begin(), contents.end());
  // The cache holds "one" before "two", and the dump reverses them.
  EXPECT_EQ(contents, (std::vector<std::string>{"", "two\none"}));
  LogHelpBase::Setclipboard("copied");
  // Set through one class and read through the other, so both use the same clipboard.
  EXPECT_EQ(LogHelp::Getclipboard(), "copied");
}

TEST(LogHelp, EchoesLinesOnTheLocalClock) {
  LogLines log;
  LogHelp help;
  help.Log("unset");  // no reset: the interval runs from the earliest date
  help.Reset();
  help.Log("step");
  ASSERT_EQ(log.lines.size(), 2u);
  // Unlike LogHelpBase, this class echoes the cached line to the engine log. Index 1 also shows
  // that Reset keeps the earlier line.
  EXPECT_EQ(log.lines[1].second, help.cache[1]);
  const double interval = std::stod(Regex("lastItvl:([^ ]+)").Match(help.cache[0])[1].Value().data());
  // An interval counted from the start of the program would be far smaller.
  EXPECT_GT(interval, 1e10);
}

TEST(PrintLines, CarryTheScriptTraceback) {
  LogLines log;
  // With no traceback source the separator is still written, followed by nothing.
  EXPECT_EQ(SceneObjectPool::PrintError("broken"), "broken||");
  SceneObjectPool::SetPrintTraceBack([] { return std::string("stack traceback:\n\tinit:3"); });
  EXPECT_EQ(SceneObjectPool::PrintError("broken"), "broken||stack traceback:\n\tinit:3");
  SceneObjectPool::PrintWarning("w");
  SceneObjectPool::PrintLog("l");
  // Cleared because the source is static and would add its text to lines printed by later tests.
  SceneObjectPool::SetPrintTraceBack(nullptr);
  ASSERT_EQ(log.lines.size(), 4u);
  // Index 1 is the second PrintError; the first, at index 0, was printed before the traceback was
  // set.
  EXPECT_EQ(log.lines[1], std::make_pair(LogType::Error, std::string("broken||stack traceback:\n\tinit:3")));
  EXPECT_EQ(log.lines[2].first, LogType::Warning);
  EXPECT_EQ(log.lines[3], std::make_pair(LogType::Log, std::string("l||stack traceback:\n\tinit:3")));
}

}  // namespace
}  // namespace Orrin::Base
