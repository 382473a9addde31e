// Every script-reachable method, constructor and setter of every linked class, called from Lua with nil, wrong-typed,
// missing and destroyed-object arguments: each call returns or raises a script error, and none crashes. The walk
// reads the registry, so it grows with the system; this program links every module for that.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "bridge/lua_machine.h"
#include "core/registry.h"

namespace Orrin::Bridge {
namespace {

/// An object destroyed before it reaches the script, as a destroyed engine object is.
struct Destroyed : Object {
  Destroyed() { MarkDestroyed(); }
};

/// Members the walk leaves alone because calling them blocks, quits, deletes files or opens connections.
const std::set<std::string, std::less<>> kLeftOut = {
    "Orrin.Base.HttpThread.Run",   // a download thread's loop
    "Orrin.Base.HttpThread.Do",    // runs a download
    "Orrin.Base.HttpThreadA.Run",  // the dispatcher's loop
};

/// A member that takes longer than this is taken to block, and the walk fails naming it.
constexpr int kStallMilliseconds = 30000;

/// The user the walk runs as when the tests run as root, so that no call can touch what only root may.
constexpr uid_t kUnprivilegedUser = 65534;

/// One line per member: "class|name|kind", kind being "static", "method", "new" or "set".
std::string ListMembers() {
  std::string lines;
  auto add = [&](const ClassInfo& cls, std::string_view name, std::string_view kind) {
    std::string qualified = std::string(cls.fullName) + "." + std::string(name);
    if (kLeftOut.contains(qualified)) return;
    lines.append(cls.fullName).append("|").append(name).append("|").append(kind).append("\n");
  };
  for (const ClassInfo* cls : Registry::Classes()) {
    if (cls->reach == Reach::None) continue;
    std::set<std::string_view> methods;
    for (const MethodInfo& method : cls->methods) {
      if (method.IsScript() && methods.insert(method.name).second)
        add(*cls, method.name, method.IsStatic() ? "static" : "method");
    }
    if (!cls->constructors.empty()) add(*cls, "new", "new");
    for (const FieldInfo& field : cls->fields) {
      if (field.IsScript() && field.write) add(*cls, field.name, "set");
    }
    for (const PropertyInfo& property : cls->properties) {
      if (property.IsScript() && property.setter) add(*cls, property.name, "set");
    }
  }
  return lines;
}

constexpr std::string_view kWalk = R"(
local members, destroyed, progress = ...
local function resolve(name)
  local value = Host
  for part in name:gmatch('[^.]+') do value = value[part] end
  return value
end
local argumentSets = {
  {}, {nil}, {nil, nil, nil}, {true}, {'text'}, {1.5}, {-1}, {{}}, {{1, 'x'}}, {function() end}, {destroyed},
  {destroyed, destroyed}, {'text', 1, nil, false}
}
-- Engine objects can be destroyed from scripts; the walk then calls them again, destroyed.
local function destroy(instance)
  local ok, engineObject = pcall(resolve, 'Engine.EngineObject')
  return ok and pcall(engineObject.DestroyNow, instance)
end
local calls, failures = 0, 0
local function try(f, ...)
  calls = calls + 1
  local ok, message = pcall(f, ...)
  if not ok then
    failures = failures + 1
    assert(type(message) == 'string', 'a script error is a message, got ' .. type(message))
  end
end
for line in members:gmatch('[^\n]+') do
  local className, name, kind = line:match('([^|]+)|([^|]+)|([^|]+)')
  progress(className .. '.' .. name)
  local okClass, cls = pcall(resolve, className)
  if okClass then
    local okInstance, instance = pcall(cls)
    for _, arguments in ipairs(argumentSets) do
      local n = #arguments + 1
      if kind == 'new' then
        try(cls, table.unpack(arguments, 1, n))
      elseif kind == 'static' then
        try(function(...) return cls[name](...) end, table.unpack(arguments, 1, n))
      elseif kind == 'set' then
        if okInstance then try(function() instance[name] = arguments[1] end) end
        try(function() cls[name] = arguments[1] end)
      elseif okInstance then
        try(function(...) return instance[name](instance, ...) end, table.unpack(arguments, 1, n))
        try(function(...) return instance[name](destroyed, ...) end, table.unpack(arguments, 1, n))
      end
    end
    if okInstance and kind == 'method' and destroy(instance) then
      for _, arguments in ipairs(argumentSets) do
        try(function(...) return instance[name](instance, ...) end, table.unpack(arguments, 1, #arguments + 1))
      end
    end
  end
end
return calls, failures
)";

/// Runs the walk, telling `progress` (a pipe) the name of each member before its calls; returns the calls made.
int Walk(int progress) {
  LuaMachine machine;
  machine.SetPrint([](std::string_view) {});
  Ref<Object> destroyed = New<Destroyed>();
  LuaRef report = machine.Function([progress](LuaStack& stack) {
    std::string line = std::string(stack.ToString(1).value_or("")) + "\n";
    [[maybe_unused]] ssize_t written = write(progress, line.data(), line.size());
    return 0;
  });
  LuaResults results = machine.Compile(kWalk, "@walk").Call<LuaResults>(ListMembers(), destroyed, report);
  return results[0].As<int>();
}

/// The walk's own process: unprivileged when started as root, its exit status whether it made any calls.
[[noreturn]] void RunChild(int progress) {
  int calls = -1;
  try {
    bool dropped = geteuid() != 0 || (setgid(kUnprivilegedUser) == 0 && setuid(kUnprivilegedUser) == 0);
    if (dropped) calls = Walk(progress);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  std::_Exit(calls > 0 ? 0 : 1);
}

TEST(RegistryWalk, EveryMemberTakesBadArgumentsWithoutCrashing) {
  // In a scratch folder, so that whatever a call writes lands there.
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("orrin-walk-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::permissions(scratch, std::filesystem::perms::all);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    RunChild(pipeEnds[1]);
  }
  close(pipeEnds[1]);

  // Follow the walk; one member that takes too long is a failure that names it.
  std::string received;
  std::string current = "(before the first member)";
  bool stalled = false;
  for (;;) {
    pollfd watch{pipeEnds[0], POLLIN, 0};
    int ready = poll(&watch, 1, kStallMilliseconds);
    if (ready == 0) {
      stalled = true;
      kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    ssize_t count = read(pipeEnds[0], buffer, sizeof(buffer));
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
    size_t end = received.rfind('\n');
    if (end == std::string::npos) continue;
    size_t start = received.rfind('\n', end - 1);
    current =
        received.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
    received.erase(0, end + 1);
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(stalled) << current << " did not return within " << kStallMilliseconds << " ms";
  if (!stalled) {
    EXPECT_TRUE(WIFEXITED(status)) << "the walk crashed in " << current << " with signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk failed in " << current;
  }

  std::filesystem::current_path(before);
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace Orrin::Bridge
