#include "core/log.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "core/event.h"

namespace Orrin {

namespace {

using LogEvent = Event<void(const std::string&, const std::string&, LogType)>;

struct Message {
  LogType type;
  std::string text;
  std::string stackTrace;
};

/// What every logging thread shares. The listeners and the provider are never changed once published: a change
/// publishes a new one, so a thread can take the current one under the lock and use it outside.
struct Shared {
  std::mutex lock;
  std::shared_ptr<const LogEvent> listeners = std::make_shared<const LogEvent>();
  std::shared_ptr<const StackTraceProvider> provider;
  std::mutex output;  // keeps lines of different threads whole on the standard error output
};

Shared& State() {
  static Shared* shared = new Shared;  // never destroyed: threads may log while the process exits
  return *shared;
}

/// Per thread: whether listeners are being called here, and the messages they logged meanwhile.
struct Delivery {
  bool delivering = false;
  bool tracing = false;
  int nested = 0;
  std::deque<Message> pending;
};
thread_local Delivery delivery;

void WriteToStandardError(const Message& message) {
  Shared& shared = State();
  std::lock_guard guard(shared.output);
  const std::string_view name = LogTypeName(message.type);
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(message.text.size()), message.text.data());
  if (!message.stackTrace.empty() && message.type != LogType::Log) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.stackTrace.size()), message.stackTrace.data());
  }
}

void Deliver(const Message& message) {
  std::shared_ptr<const LogEvent> listeners;
  {
    Shared& shared = State();
    std::lock_guard guard(shared.lock);
    listeners = shared.listeners;
  }
  try {
    listeners->Raise(message.text, message.stackTrace, message.type);
  } catch (const std::exception& error) {
    // Not logged again: that could fail the same way for ever.
    WriteToStandardError({LogType::Exception, "a log listener failed: " + std::string(error.what()), {}});
  }
}

std::string CurrentStackTrace() {
  if (delivery.tracing) return {};  // the provider itself logged
  std::shared_ptr<const StackTraceProvider> provider;
  {
    Shared& shared = State();
    std::lock_guard guard(shared.lock);
    provider = shared.provider;
  }
  if (!provider) return {};
  delivery.tracing = true;
  struct Reset {
    ~Reset() { delivery.tracing = false; }
  } reset;
  try {
    return (*provider)();
  } catch (const std::exception& error) {
    return "(no stack trace: " + std::string(error.what()) + ")";
  }
}

/// Logs on this thread. `givenTrace` is the caller's stack trace, or null to ask the provider, which is asked only
/// once this thread counts as delivering, so that what the provider logs waits its turn too.
void Log(LogType type, std::string_view text, const std::string_view* givenTrace) {
  const auto make = [&] {
    return Message{type, std::string(text), givenTrace ? std::string(*givenTrace) : CurrentStackTrace()};
  };
  if (delivery.delivering) {
    Message message = make();
    WriteToStandardError(message);
    if (delivery.nested < kMaxNestedLogMessages) {
      ++delivery.nested;
      delivery.pending.push_back(std::move(message));
    }
    return;
  }
  delivery.delivering = true;
  struct Reset {
    ~Reset() {
      delivery.delivering = false;
      delivery.nested = 0;
      delivery.pending.clear();
    }
  } reset;
  const Message message = make();
  WriteToStandardError(message);
  Deliver(message);
  while (!delivery.pending.empty()) {
    const Message next = std::move(delivery.pending.front());
    delivery.pending.pop_front();
    Deliver(next);
  }
}

/// The class name without its namespaces: "FormatError" for Orrin::FormatError.
std::string ClassName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Template arguments may hold "::" too; cut only before them.
  const size_t scopeEnd = name.rfind("::", name.find('<'));
  if (scopeEnd != std::string::npos) name.erase(0, scopeEnd + 2);
  return name;
}

}  // namespace

std::string_view LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void LogMessage(LogType type, std::string_view message) { Log(type, message, nullptr); }

void LogMessage(LogType type, std::string_view message, std::string_view stackTrace) {
  Log(type, message, &stackTrace);
}

void LogException(const std::exception& error) {
  LogMessage(LogType::Exception, ClassName(error) + ": " + error.what());
}

void AddLogListener(LogListener listener) {
  Shared& shared = State();
  std::lock_guard guard(shared.lock);
  auto changed = std::make_shared<LogEvent>(*shared.listeners);  // copies the list on its first change
  changed->Add(std::move(listener));
  shared.listeners = std::move(changed);
}

bool RemoveLogListener(const LogListener& listener) {
  Shared& shared = State();
  std::lock_guard guard(shared.lock);
  if (!shared.listeners->Contains(listener)) return false;
  auto changed = std::make_shared<LogEvent>(*shared.listeners);
  changed->Remove(listener);
  shared.listeners = std::move(changed);
  return true;
}

void SetStackTraceProvider(StackTraceProvider provider) {
  auto shared = provider ? std::make_shared<const StackTraceProvider>(std::move(provider)) : nullptr;
  Shared& state = State();
  std::lock_guard guard(state.lock);
  state.provider = std::move(shared);
}

}  // namespace Orrin
