// Every script-reachable method, constructor and setter of every linked class, called from Lua with nil, wrong-typed,
// missing and destroyed-object arguments: each call returns or raises a script error, and none crashes. The walk
// reads the registry, so it grows with the system; this program links every module for that.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
const std::set<std::string, std::less<>> kLeftOut = {};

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
local members, destroyed = ...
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

/// Runs the walk; returns how many calls it made.
int Walk() {
  LuaMachine machine;
  machine.SetPrint([](std::string_view) {});
  Ref<Object> destroyed = New<Destroyed>();
  LuaResults results = machine.Compile(kWalk, "@walk").Call<LuaResults>(ListMembers(), destroyed);
  return results[0].As<int>();
}

TEST(RegistryWalk, EveryMemberTakesBadArgumentsWithoutCrashing) {
  // In a scratch folder, so that whatever a call writes lands there.
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("orrin-walk-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch);

  if (geteuid() == 0) {
    std::filesystem::permissions(scratch, std::filesystem::perms::all);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool dropped = setgid(kUnprivilegedUser) == 0 && setuid(kUnprivilegedUser) == 0;
      int calls = -1;
      try {
        if (dropped) calls = Walk();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
      }
      std::_Exit(calls > 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the walk crashed with signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  } else {
    EXPECT_GT(Walk(), 0);
  }

  std::filesystem::current_path(before);
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace Orrin::Bridge
