/*
 * Checks how log messages travel from a caller to the registered listeners: with which type, text
 * and stack trace, in which order, and from several threads at once. Listeners are handles that
 * are added and later removed by the same handle. A message logged while another is being
 * delivered waits its turn, and a bound stops endless echoes. Since registration is global, each
 * test removes what it added, or its listeners would hear later tests and use captured variables
 * that are gone.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/errors.h"

namespace Orrin {
namespace {

struct Heard {
  std::string message, stackTrace;
  LogType type;
};

/// Records what reaches the log's listeners while it lives.
class Recorder {
 public:
  // The callback captures this, so the object must stay at one address while registered; the mutex
  // member already rules out copying and moving.
  Recorder()
      : listener_([this](const std::string& message, const std::string& stackTrace, LogType type) {
          // Messages can arrive on whichever thread logs them, so writes here and the copy made in
          // All share one lock.
          std::lock_guard guard(lock_);
          heard_.push_back({message, stackTrace, type});
        }) {
    AddLogListener(listener_);
  }
  // Members are destroyed only after this body has run, so the listener is unregistered while the
  // lock and the vector still exist.
  ~Recorder() { RemoveLogListener(listener_); }

  // Returns a copy, so a test can inspect it without holding the lock that the callback needs.
  std::vector<Heard> All() {
    std::lock_guard guard(lock_);
    return heard_;
  }

 private:
  std::mutex lock_;
  std::vector<Heard> heard_;
  LogListener listener_;
};

TEST(Log, DeliversTypeMessageAndStackTrace) {
  Recorder recorder;
  LogInfo("info");
  LogWarning("warning");
  LogError("error");
  LogMessage(LogType::Assert, "assert", "given trace");
  LogException(FormatError("bad JSON"));
  const auto heard = recorder.All();
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[0].type, LogType::Log);
  EXPECT_EQ(heard[1].type, LogType::Warning);
  EXPECT_EQ(heard[2].message, "error");
  EXPECT_EQ(heard[3].stackTrace, "given trace");
  EXPECT_EQ(heard[4].type, LogType::Exception);
  // The text is the error's type name, a colon and its message.
  EXPECT_EQ(heard[4].message, "FormatError: bad JSON");
  // The number itself is part of the contract, so reordering the enumerators breaks this check.
  EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
  EXPECT_EQ(LogTypeName(LogType::Assert), "Assert");
}

TEST(Log, UsesTheStackTraceProvider) {
  Recorder recorder;
  LogInfo("before");
  SetStackTraceProvider([] {
    LogInfo("logged by the provider");  // does not ask the provider again
    return std::string("traceback");
  });
  LogInfo("with");
  SetStackTraceProvider(nullptr);
  LogInfo("after");
  const auto heard = recorder.All();
  // The provider runs while "with" is being logged. Its own message is queued behind that one and
  // carries an empty trace, which gives before, with, the provider's line, after.
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0].stackTrace, "");
  EXPECT_EQ(heard[1].message, "with");
  EXPECT_EQ(heard[1].stackTrace, "traceback");
  EXPECT_EQ(heard[2].message, "logged by the provider");
  EXPECT_EQ(heard[2].stackTrace, "");
  EXPECT_EQ(heard[3].stackTrace, "");
}

TEST(Log, AListenerThatLogsIsHeardAfterTheMessageAndCannotLoop) {
  int calls = 0;
  std::vector<std::string> order;
  const LogListener echo([&](const std::string& message, const std::string&, LogType) {
    order.push_back(message);
    ++calls;
    LogInfo("echo of " + message);  // for every message, so without a bound it would never end
  });
  const LogListener second(
      [&](const std::string& message, const std::string&, LogType) { order.push_back("second heard " + message); });
  // The echo is registered first on purpose: delivered at once, its reply would reach the second
  // listener ahead of "x".
  AddLogListener(echo);
  AddLogListener(second);
  LogInfo("x");
  RemoveLogListener(echo);
  RemoveLogListener(second);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "x");
  EXPECT_EQ(order[1], "second heard x");  // the echo waits until "x" reached everyone
  EXPECT_EQ(order[2], "echo of x");
  // One call is for "x" itself and the rest are echoes, each nested one deeper, until the bound
  // drops the next.
  EXPECT_EQ(calls, 1 + kMaxNestedLogMessages);
  LogInfo("y");
  EXPECT_EQ(calls, 1 + kMaxNestedLogMessages);  // removed, and the bound starts afresh for the next message
}

TEST(Log, ListenersChangeWhileMessagesAreDelivered) {
  int heard = 0;
  LogListener added([&](const std::string&, const std::string&, LogType) { ++heard; });
  // Declared before it is assigned, because the callback captures this variable by reference to
  // remove the very handle it belongs to.
  LogListener adder;
  adder = LogListener([&](const std::string&, const std::string&, LogType) {
    RemoveLogListener(adder);  // from inside its own call
    AddLogListener(added);
  });
  AddLogListener(adder);
  LogInfo("first");  // the added listener joins for later messages
  EXPECT_EQ(heard, 0);
  // Only the added listener is left now, since the first one removed itself during "first".
  LogInfo("second");
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(RemoveLogListener(added));
  EXPECT_FALSE(RemoveLogListener(added));
  EXPECT_FALSE(RemoveLogListener(adder));
}

TEST(Log, AFailingListenerDoesNotReachTheCaller) {
  const LogListener failing([](const std::string&, const std::string&, LogType) { throw StateError("listener"); });
  AddLogListener(failing);
  // The listener's exception is swallowed by the log, so logging can be used where a throw would
  // do harm.
  EXPECT_NO_THROW(LogError("still fine"));
  RemoveLogListener(failing);
}

TEST(LogThreaded, IsSafeFromManyThreads) {
  std::atomic<int> heard{0};
  const LogListener counter([&](const std::string&, const std::string&, LogType) { ++heard; });
  AddLogListener(counter);
  constexpr int kThreads = 4, kMessages = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, as the loop variable changes while the threads run.
    threads.emplace_back([t] {
      const LogListener extra([](const std::string&, const std::string&, LogType) {});
      for (int i = 0; i < kMessages; ++i) {
        // Registering and removing a listener on every tenth message makes the listener list
        // change while other threads deliver from it.
        if (i % 10 == 0) AddLogListener(extra);
        LogInfo("thread " + std::to_string(t));
        if (i % 10 == 0) RemoveLogListener(extra);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  RemoveLogListener(counter);
  // With the threads joined the count is final: 4 * 200 = 800, so no message was lost or delivered
  // twice to the counter.
  EXPECT_EQ(heard.load(), kThreads * kMessages);
}

}  // namespace
}  // namespace Orrin
